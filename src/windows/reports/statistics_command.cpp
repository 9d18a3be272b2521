// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/reports/statistics_command.h"

#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"
#include "windows/main/find_command.h"
#include "windows/reports/statistics_window.h"

#include <QAction>

namespace kadrix {

TStatisticsCommand::TStatisticsCommand(TForm1& main, const TShownFilms& shown, TFindCommand& find, TUiServices& ui,
                                       QAction* action)
    : m_main(main), m_shown(shown), m_find(find), m_ui(ui)
{
    // Each time the action is triggered, the window is shown through Show.
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TStatisticsCommand::~TStatisticsCommand()
{
    // The window is created with m_main as its Qt parent; deleting a child widget removes it from
    // its parent, so it is deleted only here.
    delete m_window;
}

void TStatisticsCommand::Show()
{
    // The window is built on the first Show and kept afterwards, so the chosen tab survives
    // between openings and ShowFilms is connected only once.
    if (!m_window) {
        m_window = new TStatisticsWindow(m_ui, m_shown, &m_main);
        ConnectHandler(m_window, &TStatisticsWindow::ShowFilms, &m_main, m_ui,
                       [this](const QString& text) { m_find.ShowFilmsOf(text); });
    }
    // The figures are of the films shown: under the search, when one is on.
    if (m_window->Open(m_find.SearchText()))
        m_window->exec();
}

} // namespace kadrix
