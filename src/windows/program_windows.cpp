#include "windows/program_windows.h"

namespace kadrix {

ProgramWindows::~ProgramWindows()
{
    // The dialogs refer to the main window, so they go first.
    Form4.reset();
    Form3.reset();
    Form2.reset();
    Form1.reset();
}

std::unique_ptr<ProgramWindows> CreateProgramWindows(ProgramState& state, UiServices& ui)
{
    auto windows = std::make_unique<ProgramWindows>();
    windows->Form1 = std::make_unique<TForm1>(state, ui);
    windows->Form2 = std::make_unique<TForm2>(state, ui, *windows->Form1);
    windows->Form3 = std::make_unique<TForm3>(ui);
    windows->Form4 = std::make_unique<TForm4>(state, ui, *windows->Form1);
    windows->Form1->SetDialogs(windows->Form2.get(), windows->Form3.get(), windows->Form4.get());
    return windows;
}

} // namespace kadrix
