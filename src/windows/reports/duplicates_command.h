// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Возможные дубликаты…": the window of the shown films probably entered twice, whose films are
// found, changed and deleted in the main table.
#include "windows/ui_services.h"

#include <cstdint>

class QAction;

namespace kadrix {

class TDuplicatesWindow;
class TFindCommand;
class TForm1;
class TShownFilms;

class TDuplicatesCommand {
public:
    // The window is of `shown`, shown beside `main` when `action` is triggered; a film chosen in
    // it that the search of `find` hides ends that search.
    TDuplicatesCommand(TForm1& main, const TShownFilms& shown, TFindCommand& find, TUiServices& ui, QAction* action);
    // The window goes with the command.
    ~TDuplicatesCommand();
    TDuplicatesCommand(const TDuplicatesCommand&) = delete;
    TDuplicatesCommand& operator=(const TDuplicatesCommand&) = delete;

    // Finds the groups and shows the window, not modal.
    void Show();
    // Selects the film of a record in the table and scrolls to it (clear of this window), ending
    // a search that hides it first; false when the table does not hold it.
    bool ShowRecordInTable(std::int64_t recordIndex);

    // The window; null until it is first opened.
    TDuplicatesWindow* Window() const { return m_window; }

private:
    // The window's "Удалить": the film is selected in the table and deleted as Del does.
    void DeleteDuplicate(std::int64_t recordIndex);

    TForm1& m_main;
    const TShownFilms& m_shown;
    TFindCommand& m_find;
    TUiServices& m_ui;
    TDuplicatesWindow* m_window = nullptr;
};

} // namespace kadrix
