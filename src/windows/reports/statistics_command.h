// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Статистика…" (F9): the statistics window over the films the main table shows, whose values the
// search can show.
#include "windows/ui_services.h"

class QAction;

namespace kadrix {

class TFindCommand;
class TForm1;
class TShownFilms;
class TStatisticsWindow;

class TStatisticsCommand {
public:
    // The window is of `shown` and under the search of `find`, shown when `action` is triggered.
    TStatisticsCommand(TForm1& main, const TShownFilms& shown, TFindCommand& find, TUiServices& ui, QAction* action);
    // The window goes with the command.
    ~TStatisticsCommand();
    TStatisticsCommand(const TStatisticsCommand&) = delete;
    TStatisticsCommand& operator=(const TStatisticsCommand&) = delete;

    // Works out the figures and shows them in the window, modal.
    void Show();

    // The window; null until it is first opened.
    TStatisticsWindow* Window() const { return m_window; }

private:
    TForm1& m_main;
    const TShownFilms& m_shown;
    TFindCommand& m_find;
    TUiServices& m_ui;
    TStatisticsWindow* m_window = nullptr;
};

} // namespace kadrix
