// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/main_commands.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace kadrix {

namespace {

// Where a command's keys act.
enum class KeysAct {
    Nowhere,    // a command without a key
    InTable,    // read by the table's key handler
    InWindow,   // a shortcut of the whole window
};

// The action belongs to `window`. Keys default to none and placement defaults to Nowhere, so
// commands without keys pass only a name and a text.
QAction* MakeCommand(QWidget* window, const char* name, const QString& text, const QList<QKeySequence>& keys = {},
                     KeysAct where = KeysAct::Nowhere)
{
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    // The first key is the one the menu shows beside the text.
    action->setShortcuts(keys);
    // Only actions added to the window ever fire through Qt. The InTable actions still carry their
    // keys, so the menu can show them and IsKeyOf can read them.
    action->setShortcutContext(Qt::WindowShortcut);
    // Qt's default may leave shortcuts out of context menus; this makes the table's menu always
    // list them.
    action->setShortcutVisibleInContextMenu(true);
    // Nowhere and InTable are treated alike here: neither is added to any widget.
    if (where == KeysAct::InWindow)
        window->addAction(action);
    return action;
}

} // namespace

TMainCommands::TMainCommands(QWidget* window)
{
    constexpr KeysAct inTable = KeysAct::InTable;
    constexpr KeysAct inWindow = KeysAct::InWindow;
    AddFilm = MakeCommand(window, "AddFilm", QStringLiteral("Добавить"), {QKeySequence(Qt::Key_Insert)}, inTable);
    // Enter is the keypad key and Return the main one. Enter comes first, so the menu shows Enter.
    EditFilm = MakeCommand(window, "EditFilm", QStringLiteral("Изменить"),
                           {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)}, inTable);
    DeleteFilm = MakeCommand(window, "DeleteFilm", QStringLiteral("Удалить"), {QKeySequence(Qt::Key_Delete)}, inTable);
    Find = MakeCommand(window, "Find", QStringLiteral("Найти…"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, inWindow);
    Replace = MakeCommand(window, "Replace", QStringLiteral("Заменить…"), {QKeySequence(Qt::CTRL | Qt::Key_H)}, inWindow);
    Undo = MakeCommand(window, "Undo", QStringLiteral("Отменить"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, inWindow);
    Statistics = MakeCommand(window, "Statistics", QStringLiteral("Статистика…"), {QKeySequence(Qt::Key_F9)}, inWindow);
    Duplicates = MakeCommand(window, "Duplicates", QStringLiteral("Возможные дубликаты…"));
    SavePage = MakeCommand(window, "SavePage", QStringLiteral("Сохранить в HTML…"));
    SaveCsv = MakeCommand(window, "SaveCsv", QStringLiteral("Сохранить в CSV…"));
    Print = MakeCommand(window, "Print", QStringLiteral("Печать…"), {QKeySequence(Qt::CTRL | Qt::Key_P)}, inWindow);
    SavePdf = MakeCommand(window, "SavePdf", QStringLiteral("Сохранить в PDF…"));
    Import = MakeCommand(window, "Import", QStringLiteral("Импорт…"), {QKeySequence(Qt::CTRL | Qt::Key_I)}, inWindow);
    Browse = MakeCommand(window, "Browse", QStringLiteral("Обзор…"));
    Backups = MakeCommand(window, "Backups", QStringLiteral("Резервные копии…"));
    Convert = MakeCommand(window, "Convert", QStringLiteral("Конвертировать старую базу…"));
    About = MakeCommand(window, "About", QStringLiteral("О программе"));
}

bool TMainCommands::IsKeyOf(const QAction* command, int key)
{
    // Modifier bits are cleared, keypad included. Keypad Enter (Key_Enter | KeypadModifier)
    // becomes Key_Enter and matches EditFilm. A command stored with Ctrl, such as Find, can never
    // match here.
    const QKeySequence pressed(key & ~int(Qt::KeyboardModifierMask));
    for (const QKeySequence& keys : command->shortcuts()) {
        // Each stored sequence has one key, so this compares that key against the pressed one.
        if (keys == pressed)
            return true;
    }
    return false;
}

QList<QAction*> TMainCommands::InMenuOrder() const
{
    // There are 21 entries: 17 commands and 4 null separators. Each command appears once.
    return {AddFilm, EditFilm, DeleteFilm, nullptr, Find, Replace, Undo, nullptr, Statistics, Duplicates, nullptr,
            SavePage, SaveCsv, Print, SavePdf, Import, Browse, Backups, Convert, nullptr, About};
}

} // namespace kadrix
