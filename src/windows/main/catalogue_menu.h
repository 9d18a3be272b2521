// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main table's context menu (right-click, the Menu key, Shift+F10): every command of the main
// window with its key beside it, so a person finds them all without reading about them. The
// windows have fixed sizes and no room for a menu bar.
#include <QMenu>

class QAction;

namespace kadrix {

class TCatalogueMenu : public QMenu {
    Q_OBJECT
public:
    explicit TCatalogueMenu(QWidget* parent);

    // Enables the commands that act on the selected film only when there is one, and names what
    // undo would take back: `undoText` is the item's whole text, or empty when there is nothing
    // to take back (the item then reads "Отменить" and is disabled).
    void Update(bool hasSelection, const QString& undoText);

    // An item's caption without the key shown beside it.
    static QString Caption(const QAction* action);

    QAction* AddFilm = nullptr;         // "Добавить"      Ins
    QAction* EditFilm = nullptr;        // "Изменить"      Enter
    QAction* DeleteFilm = nullptr;      // "Удалить"       Del
    QAction* Find = nullptr;            // "Найти…"        Ctrl+F
    QAction* Undo = nullptr;            // "Отменить …"    Ctrl+Z
    QAction* Statistics = nullptr;      // "Статистика…"   F9
    QAction* Duplicates = nullptr;      // "Возможные дубликаты…"
    QAction* SavePage = nullptr;        // "Сохранить в HTML…"
    QAction* SaveCsv = nullptr;         // "Сохранить в CSV…"
    QAction* Print = nullptr;           // "Печать…"       Ctrl+P
    QAction* SavePdf = nullptr;         // "Сохранить в PDF…"
    QAction* Import = nullptr;          // "Импорт…"       Ctrl+I
    QAction* Browse = nullptr;          // "Обзор…"
    QAction* Backups = nullptr;         // "Резервные копии…"
    QAction* Convert = nullptr;         // "Конвертировать старую базу…"
    QAction* About = nullptr;           // "О программе"

private:
    QAction* AddItem(const char* name, const QString& caption, const QKeySequence& keys = {});
};

} // namespace kadrix
