// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Заменить…" (Ctrl+H): a text replaced in the films the main table shows, every change seen first
// in "Замена", then written in place in one pass, all or none, as one step that Ctrl+Z takes back.
#include "windows/ui_services.h"

class QAction;

namespace kadrix {

class TForm1;
class TReplaceWindow;
class TShownFilms;
struct TReplacePlan;

class TReplaceCommand {
public:
    // Replaces in the films `shown` of the catalogue of `main`, when `action` is triggered.
    TReplaceCommand(TForm1& main, const TShownFilms& shown, TUiServices& ui, QAction* action);
    // The window goes with the command.
    ~TReplaceCommand();
    TReplaceCommand(const TReplaceCommand&) = delete;
    TReplaceCommand& operator=(const TReplaceCommand&) = delete;

    // Shows the window, modal, over the films shown; when accepted there, writes its plan.
    void Show();

    // The window; null until it is first opened.
    TReplaceWindow* Window() const { return m_window; }

private:
    // Writes the films of a replace planned over the shown rows in place, as one step.
    void WriteReplacedFilms(const TReplacePlan& plan, bool cut);

    TForm1& m_main;
    const TShownFilms& m_shown;
    TUiServices& m_ui;
    TReplaceWindow* m_window = nullptr;
};

} // namespace kadrix
