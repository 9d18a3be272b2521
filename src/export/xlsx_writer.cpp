// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/xlsx_writer.h"

#include "export/export_log.h"
#include "store/record/cp1251.h"
#include "store/file/save_file.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <memory>

namespace kadrix {

namespace {

const QString kXlsxExtension = QStringLiteral(".xlsx");

// Column widths, in characters: the longest text of the column, within these bounds.
constexpr int kNarrowest = 6;
constexpr int kWidest = 60;

// The sheet's name, as the tab at the foot of the window shows it.
const char* const kSheetName = "Фильмы";

bool IsHexDigit(char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') || (byte >= 'a' && byte <= 'f');
}

// A text as a cell's XML is to hold it, in UTF-8. A spreadsheet reads "_xHHHH_" in a cell as the
// character HHHH, and the library writes control characters so but leaves such texts as they are;
// so an underscore that begins "_x" and four hex digits is written as "_x005F_", the underscore's
// own escape. It is escaped whatever follows the digits: the library's escape of a control
// character right after them ("_x1234" and U+0001) begins with the underscore that would close
// them. A NUL byte, at which the library's C strings end, is written as a space, as the CSV file
// has it.
QByteArray CellText(std::string_view cp1251)
{
    QByteArray text;
    text.reserve(qsizetype(cp1251.size()));
    for (size_t i = 0; i < cp1251.size(); ++i) {
        const char byte = cp1251[i];
        if (byte == '_' && i + 5 < cp1251.size() && (cp1251[i + 1] == 'x' || cp1251[i + 1] == 'X')
            && IsHexDigit(cp1251[i + 2]) && IsHexDigit(cp1251[i + 3]) && IsHexDigit(cp1251[i + 4])
            && IsHexDigit(cp1251[i + 5])) {
            text += "_x005F_";
            continue;
        }
        text += byte == '\0' ? ' ' : byte;
    }
    return Cp1251ToQString(text).toUtf8();
}

struct WorkbookCloser {
    void operator()(lxw_workbook* workbook) const
    {
        if (workbook)
            workbook_close(workbook);
    }
};

// Reports the films gone through, twice each: once measured for the widths, once written.
class TWorkbookSteps {
public:
    TWorkbookSteps(const TProgress& progress, size_t films) : m_progress(progress), m_total(2 * std::int64_t(films)) {}

    // False, from then on, once the progress said stop.
    bool Step()
    {
        if (m_progress && !m_stopped && m_done % kExportStepFilms == 0)
            m_stopped = !m_progress(m_done, m_total);
        ++m_done;
        return !m_stopped;
    }
    bool Finish()
    {
        if (m_progress && !m_stopped)
            m_stopped = !m_progress(m_total, m_total);
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    const TProgress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    bool m_stopped = false;
};

// The workbook written to `path`, or the library's reason it could not be (none either when
// `steps` was stopped).
QString WriteWorkbook(const QString& path, const QString& temporaryFolder, const TExportPage& page,
                      const TCatalogueRows& rows, const std::vector<int>& order, TWorkbookSteps& steps)
{
    QByteArray folder = QFile::encodeName(temporaryFolder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;   // rows go to the file as written: memory stays small
    options.tmpdir = folder.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new_opt(QFile::encodeName(path).constData(), &options));
    if (!workbook)
        return QStringLiteral("The workbook could not be created");
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), kSheetName);
    lxw_format* text = workbook_add_format(workbook.get());
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(workbook.get());
    format_set_num_format(header, "@");
    format_set_bold(header);
    if (!sheet || !text || !header)
        return QStringLiteral("The workbook could not be created");

    // Widths first: a sheet written row by row takes its column settings before its rows.
    const std::vector<int>& columns = page.ExportColumns;
    std::vector<int> widths(columns.size(), kNarrowest);
    for (size_t c = 0; c < columns.size(); ++c) {
        if (qsizetype(c) < page.HeaderCaptions.size())
            widths[c] = std::max(widths[c], int(page.HeaderCaptions[qsizetype(c)].size()) + 2);
    }
    for (const int row : order) {
        if (!steps.Step())
            return {};
        const TRowTexts texts = rows.Texts(row);
        for (size_t c = 0; c < columns.size(); ++c)
            widths[c] = std::max(widths[c], int(texts[size_t(columns[c])].size()) + 1);
    }
    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::min(widths[c], kWidest), text);
    worksheet_freeze_panes(sheet, 1, 0);

    lxw_error error = LXW_NO_ERROR;
    for (size_t c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
        const QByteArray caption = qsizetype(c) < page.HeaderCaptions.size()
                                       ? CellText(std::string_view(page.HeaderCaptions[qsizetype(c)].constData(),
                                                                   size_t(page.HeaderCaptions[qsizetype(c)].size())))
                                       : QByteArray();
        error = worksheet_write_string(sheet, 0, lxw_col_t(c), caption.constData(), header);
    }
    lxw_row_t sheetRow = 1;
    for (const int row : order) {
        if (!steps.Step())
            break;
        const TRowTexts texts = rows.Texts(row);
        for (size_t c = 0; c < columns.size() && error == LXW_NO_ERROR; ++c) {
            const std::string_view cell = texts[size_t(columns[c])];
            // An empty text is no cell, as a spreadsheet leaves an empty cell.
            if (!cell.empty())
                error = worksheet_write_string(sheet, sheetRow, lxw_col_t(c), CellText(cell).constData(), text);
        }
        if (error != LXW_NO_ERROR)
            break;
        ++sheetRow;
    }
    lxw_workbook* written = workbook.release();
    const lxw_error closed = workbook_close(written);
    if (error != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(error));
    if (closed != LXW_NO_ERROR)
        return QString::fromUtf8(lxw_strerror(closed));
    return {};
}

} // namespace

QString XlsxFileName(const QString& chosenName)
{
    return chosenName.endsWith(kXlsxExtension, Qt::CaseInsensitive) ? chosenName : chosenName + kXlsxExtension;
}

TWriteResult WriteXlsxList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order, const TProgress& progress)
{
    const QString fileName = XlsxFileName(chosenName);
    if (order.size() > size_t(kMostXlsxFilms)) {
        const QString reason = QStringLiteral("A sheet holds at most %1 films").arg(kMostXlsxFilms);
        qCWarning(lcExport).noquote() << "could not write" << fileName << ":" << reason;
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, reason);
    }
    // The library writes a file of its own naming; it is made in a private temporary folder and
    // then put in place whole, as every other export is.
    const QTemporaryDir temporary;
    if (!temporary.isValid()) {
        const QString reason = temporary.errorString();
        qCWarning(lcExport).noquote() << "could not write" << fileName << ":" << reason;
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, reason);
    }
    const QString workbookPath = temporary.filePath(QStringLiteral("workbook.xlsx"));
    TWorkbookSteps steps(progress, order.size());
    const QString notWritten = WriteWorkbook(workbookPath, temporary.path(), page, rows, order, steps);
    // The workbook half made stays in the temporary folder, which goes with it.
    if (steps.Stopped() || !steps.Finish())
        return CancelledExport(fileName);
    if (!notWritten.isEmpty()) {
        qCWarning(lcExport).noquote() << "could not write" << fileName << ":" << notWritten;
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, notWritten);
    }
    QFile workbook(workbookPath);
    if (!workbook.open(QIODevice::ReadOnly)) {
        qCWarning(lcExport).noquote() << "could not write" << fileName << ":" << workbook.errorString();
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, workbook.errorString());
    }
    return SaveWholeFile(fileName, [&workbook](QIODevice& device) {
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = workbook.read(buffer, sizeof buffer);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (device.write(buffer, got) != got)
                return false;
        }
    });
}

} // namespace kadrix
