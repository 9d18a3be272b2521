// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/csv_writer.h"

#include "export/chunked_output.h"
#include "export/export_log.h"

#include "store/record/cp1251.h"
#include "store/file/save_file.h"

#include <array>
#include <string_view>

namespace kadrix {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kSeparator = ';';
constexpr char kQuote = '"';
constexpr char kFormulaGuard = '\'';

// The UTF-8 bytes of each Windows-1251 byte.
struct Utf8Table {
    std::array<std::array<char, 4>, 256> Bytes{};
    std::array<unsigned char, 256> Lengths{};

    Utf8Table()
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char single = char(byte);
            const QByteArray utf8 = Cp1251ToQString(std::string_view(&single, 1)).toUtf8();
            Lengths[size_t(byte)] = static_cast<unsigned char>(utf8.size());
            std::copy(utf8.begin(), utf8.end(), Bytes[size_t(byte)].begin());
        }
    }
};

const Utf8Table& Utf8()
{
    static const Utf8Table table;
    return table;
}

bool NeedsQuotes(std::string_view text)
{
    return text.find_first_of(";\"\r\n") != std::string_view::npos;
}

// Whether the field needs the apostrophe that keeps a spreadsheet from running it as a formula:
// it begins with one of the characters OWASP's advice on CSV injection names, or with
// apostrophes and then one of them, so that a reader taking exactly one apostrophe off such a
// field gets every text back as it was.
bool StartsAsFormula(std::string_view text)
{
    constexpr std::string_view kFormulaStarts = "=+-@\t\r";
    const size_t first = text.find_first_not_of(kFormulaGuard);
    return first != std::string_view::npos && kFormulaStarts.find(text[first]) != std::string_view::npos;
}

// One field: its Windows-1251 text as UTF-8, quoted when it must be. A field that would run as a
// formula is quoted behind an apostrophe, which makes it text; a NUL byte, at which some readers
// end a text, is written as a space.
void AppendField(ChunkedOutput& out, std::string_view text)
{
    const bool formula = StartsAsFormula(text);
    const bool quoted = formula || NeedsQuotes(text);
    // A byte takes at most three bytes of UTF-8, or two for a doubled quote; then the quotes and
    // the apostrophe.
    out.Reserve(3 * text.size() + 3);
    if (quoted)
        out.Put(kQuote);
    if (formula)
        out.Put(kFormulaGuard);
    const Utf8Table& utf8 = Utf8();
    for (const char byte : text) {
        const auto index = static_cast<unsigned char>(byte);
        if (index < 0x80) {
            if (byte == kQuote)
                out.Put(kQuote);
            out.Put(byte == '\0' ? ' ' : byte);
        } else {
            out.Put(utf8.Bytes[index].data(), utf8.Lengths[index]);
        }
    }
    if (quoted)
        out.Put(kQuote);
}

void EndLine(ChunkedOutput& out)
{
    out.Append(kLineEnd);
}

// False when `progress` stopped the file part-way.
bool WriteRows(ChunkedOutput& out, const TExportPage& page, const TCatalogueRows& rows, const std::vector<int>& order,
               const TProgress& progress)
{
    out.Append(kByteOrderMark);
    for (qsizetype i = 0; i < page.HeaderCaptions.size(); ++i) {
        if (i > 0)
            out.Append(std::string_view(&kSeparator, 1));
        const QByteArray& caption = page.HeaderCaptions[i];
        AppendField(out, std::string_view(caption.constData(), size_t(caption.size())));
    }
    EndLine(out);

    const auto total = std::int64_t(order.size());
    std::int64_t done = 0;
    for (const int row : order) {
        if (progress && done % kExportStepFilms == 0 && !progress(done, total))
            return false;
        ++done;
        const TRowTexts texts = rows.Texts(row);
        for (size_t i = 0; i < page.ExportColumns.size(); ++i) {
            if (i > 0)
                out.Append(std::string_view(&kSeparator, 1));
            AppendField(out, texts[size_t(page.ExportColumns[i])]);
        }
        EndLine(out);
    }
    return !progress || progress(total, total);
}

} // namespace

QString CsvFileName(const QString& chosenName)
{
    if (chosenName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return chosenName;
    return chosenName + QStringLiteral(".csv");
}

TWriteResult WriteCsvList(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                          const std::vector<int>& order, const TProgress& progress)
{
    const QString fileName = CsvFileName(chosenName);
    bool stopped = false;
    const TWriteResult written = SaveWholeFile(fileName, [&](QIODevice& file) {
        ChunkedOutput out(file);
        stopped = !WriteRows(out, page, rows, order, progress);
        return !stopped && out.Flush();
    });
    return stopped ? CancelledExport(fileName) : LoggedExport(written);
}

bool WriteCsvList(QIODevice& device, const TExportPage& page, const TCatalogueRows& rows,
                  const std::vector<int>& order)
{
    ChunkedOutput out(device);
    WriteRows(out, page, rows, order, {});
    return out.Flush();
}

} // namespace kadrix
