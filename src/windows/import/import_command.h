// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Импорт…" (Ctrl+I): a list of films chosen and shown in "Импорт", then its films appended to
// the catalogue shown, all or none, as one step that Ctrl+Z takes back.
#include "import/list_import.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

class QAction;

namespace kadrix {

class TForm1;
class TImportWindow;
class TShownFilms;

class TImportCommand {
public:
    // Imports into the catalogue of `main`, whose films `shown` are, when `action` is triggered.
    TImportCommand(TForm1& main, const TShownFilms& shown, const TProgramState& state, TUiServices& ui,
                   QAction* action);
    // The window goes with the command.
    ~TImportCommand();
    TImportCommand(const TImportCommand&) = delete;
    TImportCommand& operator=(const TImportCommand&) = delete;

    // A file chosen in an open dialog, read, shown in the window and, when accepted there, its
    // films appended.
    void Import();

    // The window; null until it is first opened.
    TImportWindow* Window() const { return m_window; }

    TFileDialogState ImportDialog;

private:
    // Appends the films of an import to the catalogue shown (after its backup), with a progress
    // window that can cancel it, as one undo step; then reloads with the first of them selected.
    void AppendImportedFilms(const TCatalogueRows& films);

    TForm1& m_main;
    const TShownFilms& m_shown;
    const TProgramState& m_state;
    TUiServices& m_ui;
    TImportWindow* m_window = nullptr;
};

} // namespace kadrix
