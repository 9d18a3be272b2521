// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/backups/backups_command.h"

#include "windows/backups/backups_window.h"
#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"

#include <QAction>

namespace kadrix {

TBackupsCommand::TBackupsCommand(TForm1& main, const TProgramState& state, TUiServices& ui, QAction* action)
    : m_main(main), m_state(state), m_ui(ui)
{
    // Every trigger of the action calls Show; nothing is built until the first trigger.
    ConnectHandler(action, &QAction::triggered, &m_main, m_ui, [this] { Show(); });
}

TBackupsCommand::~TBackupsCommand()
{
    // The window built in Show belongs to the command; before the first Show the pointer is null
    // and nothing is deleted.
    delete m_window;
}

void TBackupsCommand::Show()
{
    if (!m_window) {
        // Built on the first Show and reused afterwards; its restore signal is passed on, with
        // both values, to the main window's CatalogueRestored.
        m_window = new TBackupsWindow(m_state, m_ui, m_main.ChangeBackups(), &m_main);
        QObject::connect(m_window, &TBackupsWindow::CatalogueReplaced, &m_main,
                         [this](const QString& before, const QDateTime& restored) {
                             m_main.CatalogueRestored(before, restored);
                         });
    }
    // Open rereads the generations of the catalogue shown now; false means "Отмена" stopped the
    // comparisons, and the window stays hidden.
    if (m_window->Open(m_main.CataloguePath()))
        m_window->exec();
}

} // namespace kadrix
