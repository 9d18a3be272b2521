// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/html_writer.h"

#include "export/chunked_output.h"
#include "export/export_log.h"

#include "store/record/cp1251.h"
#include "store/file/save_file.h"

#include <string_view>

namespace kadrix {

namespace {

// Every line of the page, header and rows alike, ends with CR LF.
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBody = "<body>";
constexpr std::string_view kTable = "<table>";
constexpr std::string_view kHeaderRow = "<tr bgcolor=\"#C6D9C1\">";
constexpr std::string_view kRowOpen = "<tr>";
constexpr std::string_view kRowClose = "</tr>";
constexpr std::string_view kCellOpen = "<td>";
constexpr std::string_view kColouredCellOpen = "<td bgcolor=\"#D6DDED\">";
constexpr std::string_view kCellClose = "</td>";
constexpr std::string_view kPageEnd = "</body></html>";

// No copy is made: the view is valid only while `bytes` lives.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

void AppendLine(ChunkedOutput& out, std::string_view text)
{
    out.Append(text);
    out.Append(kLineEnd);
}

// The extension of a name: from its last "." on, unless a path separator or drive colon follows.
QString Extension(const QString& name)
{
    // With no dot, the name has no extension and HtmlFileName appends ".htm".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A dot inside a directory name does not count: for "list.v2/out" a separator follows the
        // dot, so the extension is empty.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
    }
    return name.mid(dot);
}

// False when `progress` stopped the page part-way.
bool WritePage(ChunkedOutput& out, const TExportPage& page, const TCatalogueRows& rows, const std::vector<int>& order,
               const TProgress& progress)
{
    // Encoded to Windows-1251 once, on the first call, and reused on every later page.
    static const QByteArray kHead = Cp1251("<html><head><title>список фильмов</title></head>");
    static const QByteArray kTotal = Cp1251("</table><br><br>Всего: ");

    AppendLine(out, View(kHead));
    AppendLine(out, kBody);
    AppendLine(out, kTable);
    AppendLine(out, kHeaderRow);
    for (const QByteArray& caption : page.HeaderCaptions) {
        out.Append(kCellOpen);
        out.Append(View(caption));
        AppendLine(out, kCellClose);
    }
    AppendLine(out, kRowClose);

    const size_t columnCount = page.ExportColumns.size();
    const auto total = std::int64_t(order.size());
    std::int64_t done = 0;
    for (const int row : order) {
        // Progress is asked before films 0, 4096, 8192 and so on. With 10000 films it is called at
        // 0, 4096 and 8192, then once more with the total at the end.
        if (progress && done % kExportStepFilms == 0 && !progress(done, total))
            return false;
        ++done;
        AppendLine(out, kRowOpen);
        const TRowTexts texts = rows.Texts(row);
        for (size_t i = 0; i < columnCount; ++i) {
            // With colouring on, display positions 0, 2, 4 and so on get the coloured cell.
            out.Append(page.Colouring && i % 2 == 0 ? kColouredCellOpen : kCellOpen);
            out.Append(texts[size_t(page.ExportColumns[i])]);
            AppendLine(out, kCellClose);
        }
        AppendLine(out, kRowClose);
    }

    out.Append(View(kTotal));
    // The total counts the films listed in `order`, not every row in the catalogue.
    AppendLine(out, View(QByteArray::number(qint64(order.size()))));
    AppendLine(out, kPageEnd);
    // A stop at the final report still counts as cancelled, even though the whole page was built.
    return !progress || progress(total, total);
}

} // namespace

QString HtmlFileName(const QString& chosenName)
{
    // The extension is compared in lower case, so "list.HTML" keeps its name.
    const QByteArray extension = Cp1251ToLower(QStringToCp1251(Extension(chosenName)));
    if (extension == ".htm" || extension == ".html")
        return chosenName;
    return chosenName + QStringLiteral(".htm");
}

TWriteResult WriteHtmlList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order, const TProgress& progress)
{
    const QString fileName = HtmlFileName(chosenName);
    bool stopped = false;
    const TWriteResult written = SaveWholeFile(fileName, [&](QIODevice& file) {
        ChunkedOutput out(file);
        stopped = !WritePage(out, page, rows, order, progress);
        // The output is flushed only when the page was not stopped. Returning false leaves any
        // earlier file in place.
        return !stopped && out.Flush();
    });
    // A stop is reported as Cancelled rather than logged as a failed write, although the save
    // itself was refused.
    return stopped ? CancelledExport(fileName) : LoggedExport(written);
}

bool WriteHtmlList(QIODevice& device, const TExportPage& page, const TCatalogueRows& rows,
                   const std::vector<int>& order)
{
    ChunkedOutput out(device);
    // No progress is passed, so the page always completes and the result can be ignored.
    WritePage(out, page, rows, order, {});
    // The flush result alone tells whether the device took every byte.
    return out.Flush();
}

} // namespace kadrix
