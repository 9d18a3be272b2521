// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Печать…" (Ctrl+P) and "Сохранить в PDF…": the films shown, in the order shown, with the export
// dialog's chosen columns, printed through a print preview or written as a PDF file, with a
// progress window that can stop either.
#include "export/print_layout.h"
#include "windows/program_state.h"
#include "windows/ui_services.h"

class QAction;

namespace kadrix {

class TForm1;
class TShownFilms;

class TPrintCommand {
public:
    // Prints `shown`, the films of `main`'s table, when `print` is triggered, and writes them as
    // a PDF file when `savePdf` is.
    TPrintCommand(TForm1& main, const TShownFilms& shown, const TProgramState& state, TUiServices& ui, QAction* print,
                  QAction* savePdf);

    // The print preview, which prints the pages.
    void Print();
    // The same pages as a PDF file, named in a save dialog.
    void SavePdf();

    TFileDialogState PdfDialog;

private:
    // What a printout shows: the export dialog's stored columns, the catalogue's name and today.
    TExportPage PrintedPage() const;
    TPrintHeading PrintedHeading() const;

    TForm1& m_main;
    const TShownFilms& m_shown;
    const TProgramState& m_state;
    TUiServices& m_ui;
};

} // namespace kadrix
