// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/reports/duplicates_command.h"

#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"
#include "windows/main/find_command.h"
#include "windows/reports/duplicates_window.h"

#include <QAction>
#include <QTreeView>

namespace kadrix {

TDuplicatesCommand::TDuplicatesCommand(TForm1& main, const TShownFilms& shown, TFindCommand& find, TUiServices& ui,
                                       QAction* action)
    : m_main(main), m_shown(shown), m_find(find), m_ui(ui)
{
    // Each trigger runs Show through ConnectHandler, with the main window as context; the window
    // is built on the first Show only.
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TDuplicatesCommand::~TDuplicatesCommand()
{
    // The window's parent is the main window, but the command deletes it here, so the window goes
    // no later than the command.
    delete m_window;
}

void TDuplicatesCommand::Show()
{
    if (!m_window) {
        m_window = new TDuplicatesWindow(m_ui, m_shown, &m_main);
        m_window->KeepInSight(m_main.ListView1);
        ConnectHandler(m_window, &TDuplicatesWindow::FilmSelected, &m_main, m_ui,
                       [this](qint64 record) { ShowRecordInTable(record); });
        ConnectHandler(m_window, &TDuplicatesWindow::FilmActivated, &m_main, m_ui, [this](qint64 record) {
            if (ShowRecordInTable(record))
                m_main.FocusTable();
        });
        ConnectHandler(m_window, &TDuplicatesWindow::DeleteAsked, &m_main, m_ui,
                       [this](qint64 record) { DeleteDuplicate(record); });
        ConnectHandler(m_window, &TDuplicatesWindow::UndoAsked, &m_main, m_ui, [this] { m_main.UndoLastChange(); });
        // Closing the window stops the table showing its selection while inactive; Show turns that
        // on again at each opening.
        QObject::connect(m_window, &QDialog::finished, &m_main, [this] { m_main.ShowSelectionWhileInactive(false); });
    }
    // While the window is open, a film chosen there is seen in the table.
    m_main.ShowSelectionWhileInactive(true);
    m_window->Open();
}

bool TDuplicatesCommand::ShowRecordInTable(std::int64_t recordIndex)
{
    int place = m_main.ShownPlaceOfRecord(recordIndex);
    // A record that the current search hides is looked up a second time only if that search ends
    // quietly.
    if (place < 0 && m_find.EndSearchQuietly())
        place = m_main.ShownPlaceOfRecord(recordIndex);
    if (place < 0)
        return false;
    m_main.MakeCurrentRow(place);
    // Scrolling the row clear of the window's frame keeps the chosen film from lying under the
    // window when it stands over the table.
    if (m_window && m_window->isVisible())
        m_main.ScrollRowClearOf(place, m_window->frameGeometry());
    return true;
}

void TDuplicatesCommand::DeleteDuplicate(std::int64_t recordIndex)
{
    // A film the table cannot select gets a beep and no delete, since Button3Click deletes the
    // film just made current, as Del does.
    if (!ShowRecordInTable(recordIndex)) {
        m_ui.Beep();
        return;
    }
    m_main.Button3Click();
}

} // namespace kadrix
