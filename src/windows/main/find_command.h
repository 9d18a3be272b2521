// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Найти…" (Ctrl+F): the quick filter's window "Поиск", made when first asked for, the search it
// puts on the main table, and the person's place in the table as the search comes and goes.
#include "windows/ui_services.h"

#include <QString>

class QAction;

namespace kadrix {

class TCatalogueTableModel;
class TFindWindow;
class TForm1;

class TFindCommand {
public:
    // The command acts on `main`'s table through `model`, when `action` is triggered.
    TFindCommand(TForm1& main, TCatalogueTableModel& model, TUiServices& ui, QAction* action);
    // The window goes with the command.
    ~TFindCommand();
    TFindCommand(const TFindCommand&) = delete;
    TFindCommand& operator=(const TFindCommand&) = delete;

    // Shows the window beside the main window, filters by the text it holds, selects that text
    // and gives it the keyboard.
    void Show();
    // Puts a text in the search, as typing it there would, and gives the keyboard to the first
    // film found.
    void ShowFilmsOf(const QString& text);
    // The words the table is searched for; empty while it shows every film.
    QString SearchText() const;
    // Escape in the table: the search shown ends as Escape in its window ends it; false when none
    // is shown.
    bool EndShownSearch();
    // Ends the search while one is on, the keyboard staying where it is; false when none is on.
    bool EndSearchQuietly();

    // The window; null until it is first asked for.
    TFindWindow* Window() const { return m_window; }

private:
    TFindWindow& WindowMade();
    // The window's Enter, Down or Tab: the keyboard goes to the first film found.
    void GoToFoundFilms();
    // The window closed: the selected film stays current and in view in the full table.
    void KeepPlaceAfterFind();

    TForm1& m_main;
    TCatalogueTableModel& m_model;
    TUiServices& m_ui;
    TFindWindow* m_window = nullptr;
};

} // namespace kadrix
