// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/catalogue_menu.h"

#include "windows/controls/form_style.h"

#include <QAction>
#include <QKeySequence>

namespace kadrix {

namespace {

const QString kUndoCaption = QStringLiteral("Отменить");
const QKeySequence kUndoKeys(Qt::CTRL | Qt::Key_Z);

// The key written after a tab is shown in the menu's key column without becoming a shortcut of
// the item: the keys act through the main window, and Enter must still choose the highlighted item.
QString WithKeys(const QString& caption, const QKeySequence& keys)
{
    return keys.isEmpty() ? caption : caption + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText);
}

} // namespace

TCatalogueMenu::TCatalogueMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("TableMenu"));
    setFont(FormFont());
    AddFilm = AddItem("AddFilm", QStringLiteral("Добавить"), QKeySequence(Qt::Key_Insert));
    EditFilm = AddItem("EditFilm", QStringLiteral("Изменить"), QKeySequence(Qt::Key_Enter));
    DeleteFilm = AddItem("DeleteFilm", QStringLiteral("Удалить"), QKeySequence(Qt::Key_Delete));
    addSeparator();
    Find = AddItem("Find", QStringLiteral("Найти…"), QKeySequence(Qt::CTRL | Qt::Key_F));
    Undo = AddItem("Undo", kUndoCaption, kUndoKeys);
    addSeparator();
    Statistics = AddItem("Statistics", QStringLiteral("Статистика…"), QKeySequence(Qt::Key_F9));
    Duplicates = AddItem("Duplicates", QStringLiteral("Возможные дубликаты…"));
    addSeparator();
    SavePage = AddItem("SavePage", QStringLiteral("Сохранить в HTML…"));
    SaveCsv = AddItem("SaveCsv", QStringLiteral("Сохранить в CSV…"));
    Print = AddItem("Print", QStringLiteral("Печать…"), QKeySequence(Qt::CTRL | Qt::Key_P));
    SavePdf = AddItem("SavePdf", QStringLiteral("Сохранить в PDF…"));
    Import = AddItem("Import", QStringLiteral("Импорт…"), QKeySequence(Qt::CTRL | Qt::Key_I));
    Browse = AddItem("Browse", QStringLiteral("Обзор…"));
    Backups = AddItem("Backups", QStringLiteral("Резервные копии…"));
    Convert = AddItem("Convert", QStringLiteral("Конвертировать старую базу…"));
    addSeparator();
    About = AddItem("About", QStringLiteral("О программе"));
}

QAction* TCatalogueMenu::AddItem(const char* name, const QString& caption, const QKeySequence& keys)
{
    QAction* action = addAction(WithKeys(caption, keys));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

void TCatalogueMenu::Update(bool hasSelection, const QString& undoText)
{
    EditFilm->setEnabled(hasSelection);
    DeleteFilm->setEnabled(hasSelection);
    Undo->setText(WithKeys(undoText.isEmpty() ? kUndoCaption : undoText, kUndoKeys));
    Undo->setEnabled(!undoText.isEmpty());
}

QString TCatalogueMenu::Caption(const QAction* action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

} // namespace kadrix
