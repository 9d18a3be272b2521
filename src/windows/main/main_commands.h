// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's commands, each one action with its text and its key: the window runs them by
// their keys and the table's context menu lists them with the keys beside them, so each key is
// named in one place.
#include <QList>

class QAction;
class QWidget;

namespace kadrix {

class TMainCommands {
public:
    // The actions belong to `window`. Those whose keys act anywhere in the window (Ctrl+F, Ctrl+Z,
    // Ctrl+H, Ctrl+P, Ctrl+I, F9) are added to it as window shortcuts: they act while the window is the
    // active one and not in the windows it opens, and a text field that takes a key for itself
    // (Ctrl+Z in the path field) keeps it. Ins, Enter and Del act only in the table, through its
    // key handler, which reads them from their actions (IsKeyOf); added to no widget, they are
    // never fired by Qt itself, so Enter still chooses the highlighted item of the open menu.
    explicit TMainCommands(QWidget* window);

    // Whether a key pressed in the table is one of the command's keys; Shift, Ctrl and Alt are
    // not looked at.
    static bool IsKeyOf(const QAction* command, int key);

    // The commands in the order the context menu lists them; nullptr where it draws a separator.
    QList<QAction*> InMenuOrder() const;

    QAction* AddFilm = nullptr;         // "Добавить"                       Ins
    QAction* EditFilm = nullptr;        // "Изменить"                       Enter (and Return)
    QAction* DeleteFilm = nullptr;      // "Удалить"                        Del
    QAction* Find = nullptr;            // "Найти…"                         Ctrl+F
    QAction* Replace = nullptr;         // "Заменить…"                      Ctrl+H
    QAction* Undo = nullptr;            // "Отменить"                       Ctrl+Z
    QAction* Statistics = nullptr;      // "Статистика…"                    F9
    QAction* Duplicates = nullptr;      // "Возможные дубликаты…"
    QAction* SavePage = nullptr;        // "Сохранить в HTML…"
    QAction* SaveCsv = nullptr;         // "Сохранить в CSV…"
    QAction* Print = nullptr;           // "Печать…"                        Ctrl+P
    QAction* SavePdf = nullptr;         // "Сохранить в PDF…"
    QAction* Import = nullptr;          // "Импорт…"                        Ctrl+I
    QAction* Browse = nullptr;          // "Обзор…"
    QAction* Backups = nullptr;         // "Резервные копии…"
    QAction* Convert = nullptr;         // "Конвертировать старую базу…"
    QAction* About = nullptr;           // "О программе"
};

} // namespace kadrix
