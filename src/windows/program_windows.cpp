// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/program_windows.h"

namespace kadrix {

TProgramWindows::~TProgramWindows()
{
    // The dialogs work on the main window's catalogue, so they go first.
    Form4.reset();
    Form3.reset();
    Form2.reset();
    Form1.reset();
}

std::unique_ptr<TProgramWindows> CreateProgramWindows(TProgramState& state, TUiServices& ui)
{
    auto windows = std::make_unique<TProgramWindows>();
    windows->Form1 = std::make_unique<TForm1>(state, ui);
    // The dialogs belong to the main window, so the window manager keeps them with it (in front of
    // it, minimised and restored together).
    TForm1* owner = windows->Form1.get();
    windows->Form2 = std::make_unique<TForm2>(state, ui, *owner, owner);
    windows->Form3 = std::make_unique<TForm3>(ui, owner);
    windows->Form4 = std::make_unique<TForm4>(state, ui, *owner, owner);
    windows->Form1->SetDialogs(windows->Form2.get(), windows->Form3.get(), windows->Form4.get());
    return windows;
}

} // namespace kadrix
