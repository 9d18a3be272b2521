// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's four windows, created in start-up order: the main window (whose creation runs
// the first reload), then the hidden record editor, about dialog and export dialog.
#include "windows/main/Unit1.h"
#include "windows/dialogs/Unit2.h"
#include "windows/dialogs/Unit3.h"
#include "windows/dialogs/Unit4.h"

#include <memory>

namespace kadrix {

struct TProgramWindows {
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;

    ~TProgramWindows();
};

// Creates the windows; `state.ProgramFolder` and `state.DataFolder` must already be set.
std::unique_ptr<TProgramWindows> CreateProgramWindows(TProgramState& state, TUiServices& ui);

} // namespace kadrix
