// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/print_command.h"

#include "export/export_selection.h"
#include "settings/ini_file.h"
#include "windows/controls/progress_window.h"
#include "windows/handler_guard.h"
#include "windows/main/Unit1.h"
#include "windows/main/print_preview_window.h"
#include "windows/shown_films.h"
#include "windows/texts.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QPrinter>

namespace kadrix {

namespace {

QString PrintCaption()
{
    // The title shared by the progress windows of this command.
    return QStringLiteral("Печать");
}

} // namespace

// Only ties the two actions to Print and SavePdf; nothing is read or laid out until one of them is
// triggered.
TPrintCommand::TPrintCommand(TForm1& main, const TShownFilms& shown, const TProgramState& state, TUiServices& ui,
                             QAction* print, QAction* savePdf)
    : m_main(main), m_shown(shown), m_state(state), m_ui(ui)
{
    ConnectHandler(print, &QAction::triggered, &m_main, m_ui, [this] { Print(); });
    ConnectHandler(savePdf, &QAction::triggered, &m_main, m_ui, [this] { SavePdf(); });
}

// The ini file is read on every call, so a printout follows the latest columns chosen in the
// export dialog. When LoadExportSelection leaves columns empty, every column is taken in index
// order, with its caption and the stored colouring.
TExportPage TPrintCommand::PrintedPage() const
{
    // The columns and their order chosen in the export dialog, as its page would hold them; with
    // none chosen yet, every column, as a blank printout would help nobody.
    const TIniFile ini(m_state.IniPath);
    std::vector<int> columns;
    const TExportLists lists = LoadExportSelection(ini, columns);
    if (!columns.empty())
        return TExportPage{lists.Output, columns, lists.Colouring};
    TExportPage every;
    for (int column = 0; column < kColumnCount; ++column) {
        every.HeaderCaptions << ColumnCaption(column);
        every.ExportColumns.push_back(column);
    }
    every.Colouring = lists.Colouring;
    return every;
}

TPrintHeading TPrintCommand::PrintedHeading() const
{
    // Only the file name is kept from the catalogue path: "C:/films/main.dat" is headed
    // "main.dat", beside today's date.
    return TPrintHeading{QFileInfo(m_main.CataloguePath()).fileName(), QDate::currentDate()};
}

void TPrintCommand::Print()
{
    const TPrintHeading heading = PrintedHeading();
    // High resolution, so the preview paints at the printer's dots per inch and the fonts keep
    // their print sizes.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPrintPageLayout());
    printer.setDocName(heading.CatalogueName);
    // The preview lays out only the pages in view; printing from it paints every page on the
    // printer.
    TPrintPreviewWindow preview(printer, PrintedPage(), m_shown, heading, m_ui, &m_main);
    // The preview is not shown when it reports it is not ready.
    if (preview.Ready())
        preview.exec();
}

void TPrintCommand::SavePdf()
{
    // Set on every call, so the dialog offers only PDF files.
    PdfDialog.Filter = QStringLiteral("PDF|*.pdf");
    // A cancelled save dialog ends the command with nothing written.
    if (!m_ui.ExecuteSaveDialog(&m_main, PdfDialog))
        return;
    // The rows and their display order are taken once and passed together, so the PDF keeps the
    // table's order.
    const TShownRows shown = m_shown.Rows();
    const TPrintHeading heading = PrintedHeading();
    TProgressWindow progress(&m_main, PrintCaption(), QStringLiteral("Запись PDF…"));
    const TWriteResult written = WritePdf(PdfDialog.FileName, PrintedPage(), shown.Rows, shown.Order,
                                          heading.CatalogueName, heading.Date,
                                          progress.Callback());
    // A stop asked through the progress window is not reported; any other failure is shown with
    // the path and the reason.
    if (!written && written.Failure() != WriteFailure::Cancelled)
        ShowFailure(m_ui, &m_main, FileNotWritten(written.Path()), written.Reason());
}

} // namespace kadrix
