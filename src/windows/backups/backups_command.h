// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Резервные копии…": the window of the generations of the catalogue shown, one of which it writes
// back over the catalogue.
#include "windows/program_state.h"
#include "windows/ui_services.h"

class QAction;

namespace kadrix {

class TBackupsWindow;
class TForm1;

class TBackupsCommand {
public:
    // The window is of the catalogue of `main`, shown when `action` is triggered.
    TBackupsCommand(TForm1& main, const TProgramState& state, TUiServices& ui, QAction* action);
    // The window goes with the command.
    ~TBackupsCommand();
    TBackupsCommand(const TBackupsCommand&) = delete;
    TBackupsCommand& operator=(const TBackupsCommand&) = delete;

    // Lists the generations and shows the window, modal.
    void Show();

    // The window; null until it is first opened.
    TBackupsWindow* Window() const { return m_window; }

private:
    TForm1& m_main;
    const TProgramState& m_state;
    TUiServices& m_ui;
    TBackupsWindow* m_window = nullptr;
};

} // namespace kadrix
