// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's printing: the films shown, in the order shown, with the export dialog's
// chosen columns, printed through a print preview ("Печать…", Ctrl+P) or written as a PDF file
// ("Сохранить в PDF…"), with a progress window that can stop either.
#include "windows/Unit1.h"

#include "export/export_selection.h"
#include "export/print_layout.h"
#include "settings/ini_file.h"
#include "windows/texts.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace kadrix {

namespace {

// Printing that takes longer than this shows its progress and can be stopped.
constexpr int kProgressAfterMs = 500;
constexpr int kProgressSteps = 1000;

QString PrintCaption()
{
    return QStringLiteral("Печать");
}

// The progress window of one printing: a TPrintProgress that shows how far it is and stops when
// "Отмена" is pressed.
class PrintProgressWindow {
public:
    PrintProgressWindow(QWidget* parent, const QString& text)
        : m_dialog(text, QStringLiteral("Отмена"), 0, kProgressSteps, parent)
    {
        m_dialog.setWindowTitle(PrintCaption());
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setMinimumDuration(kProgressAfterMs);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }
    ~PrintProgressWindow() { m_dialog.close(); }

    TPrintProgress Progress()
    {
        return [this](int done, int total) {
            m_dialog.setValue(total > 0 ? int(qint64(done) * kProgressSteps / total) : 0);
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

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
    const TExportPage page = PrintedPage();
    const TPrintHeading heading = PrintedHeading();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPrintPageLayout());
    printer.setDocName(heading.CatalogueName);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(PrintCaption());
    // The preview paints its pages, and printing from it paints them again on the printer.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this, &page, &heading](QPrinter* device) {
        PrintProgressWindow progress(this, QStringLiteral("Подготовка страниц…"));
        const TWriteResult printed = PrintTo(*device, page, ShownRows(), heading, progress.Progress());
        if (printed.Failure() == WriteFailure::Cancelled)
            device->abort();
        else if (!printed)
            m_ui.ShowError(this, QStringLiteral("Не удалось напечатать: ") + printed.Reason());
    });
    preview.exec();
}

void TForm1::SavePdfClick()
{
    PdfDialog.Filter = QStringLiteral("PDF|*.pdf");
    if (!m_ui.ExecuteSaveDialog(this, PdfDialog))
        return;
    const TShownRows shown = ShownRows();
    const TPrintHeading heading = PrintedHeading();
    PrintProgressWindow progress(this, QStringLiteral("Запись PDF…"));
    const TWriteResult written = WritePdf(PdfDialog.FileName, PrintedPage(), shown.Rows, shown.Order,
                                          heading.CatalogueName, heading.Date, progress.Progress());
    if (!written && written.Failure() != WriteFailure::Cancelled)
        ShowFailure(m_ui, this, FileNotWritten(written.Path()), written.Reason());
}

} // namespace kadrix
