// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's printing: the films shown, in the order shown, with the export dialog's
// chosen columns, printed through a print preview ("Печать…", Ctrl+P) or written as a PDF file
// ("Сохранить в PDF…"), with a progress window that can stop either.
#include "windows/main/Unit1.h"

#include "export/export_selection.h"
#include "export/print_layout.h"
#include "settings/ini_file.h"
#include "windows/main/print_preview_window.h"
#include "windows/controls/progress_window.h"
#include "windows/texts.h"

#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>

namespace kadrix {

namespace {

QString PrintCaption()
{
    return QStringLiteral("Печать");
}

} // namespace

TExportPage TForm1::PrintedPage() const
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

TPrintHeading TForm1::PrintedHeading() const
{
    return TPrintHeading{QFileInfo(Edit1->text()).fileName(), QDate::currentDate()};
}

void TForm1::PrintClick()
{
    const TPrintHeading heading = PrintedHeading();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPrintPageLayout());
    printer.setDocName(heading.CatalogueName);
    // The preview lays out only the pages in view; printing from it paints every page on the
    // printer.
    TPrintPreviewWindow preview(printer, PrintedPage(), ShownRows(), heading, m_ui, this);
    if (preview.Ready())
        preview.exec();
}

void TForm1::SavePdfClick()
{
    PdfDialog.Filter = QStringLiteral("PDF|*.pdf");
    if (!m_ui.ExecuteSaveDialog(this, PdfDialog))
        return;
    const TShownRows shown = ShownRows();
    const TPrintHeading heading = PrintedHeading();
    TProgressWindow progress(this, PrintCaption(), QStringLiteral("Запись PDF…"));
    const TWriteResult written = WritePdf(PdfDialog.FileName, PrintedPage(), shown.Rows, shown.Order,
                                          heading.CatalogueName, heading.Date,
                                          progress.Callback());
    if (!written && written.Failure() != WriteFailure::Cancelled)
        ShowFailure(m_ui, this, FileNotWritten(written.Path()), written.Reason());
}

} // namespace kadrix
