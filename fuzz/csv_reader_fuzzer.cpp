// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as an imported list: the encoding found agrees with the bytes' mark, each
// decoding either gives text or says why not, the separator is one of the three, and the rows
// read hold no more than a row may, stop where asked, and read back the same once written again.
#include "fuzz_support.h"

#include "import/csv_reader.h"

#include <algorithm>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

// Every input is decoded in all five encodings, whatever DetectEncoding reports, so each decoder
// meets every input.
constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::Utf16, TextEncoding::Windows1251,
                                       TextEncoding::Koi8R, TextEncoding::Cp866};

// Counts LF, CR and CR LF each as one line end, plus one for the last line: "a\r\nb\rc\n" has 2
// LF, 2 CR and 1 CR LF, so 2 + 2 − 1 + 1 = 4 lines, the fourth empty.
qsizetype LineCount(QStringView text)
{
    return text.count(QLatin1Char('\n')) + text.count(QLatin1Char('\r')) - text.count(u"\r\n") + 1;
}

// The rows as a list: every field quoted, its quotes doubled, rows ended by CR LF.
QString Written(const QList<QStringList>& rows, QChar separator)
{
    // Quoting every field lets separators, quotes and line breaks inside a field survive the
    // rewrite; a field a"b is written as "a""b".
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += separator;
            text += QLatin1Char('"') + QString(row[i]).replace(QLatin1Char('"'), QLatin1String("\"\""))
                  + QLatin1Char('"');
        }
        text += QLatin1String("\r\n");
    }
    return text;
}

// A maxRows of −1 means no limit; with 0 a list read without a problem may still have no rows.
void CheckTable(const TCsvTable& table, QStringView text, qsizetype maxRows)
{
    const QList<QStringList> rows = table.Rows();
    Check(maxRows < 0 || rows.size() <= maxRows, "no more rows than asked for");
    Check(table.Problem != CsvProblem::None || maxRows == 0 || !rows.isEmpty(),
          "a list read without a problem has a row");
    Check(table.Problem != CsvProblem::Empty || rows.isEmpty(), "an empty list has no rows");
    // Of the problems, only OneColumn still lets a list count as complete; every other problem
    // means reading stopped short.
    Check(table.Problem == CsvProblem::None || table.Problem == CsvProblem::OneColumn || !table.Complete,
          "a list stopped by a problem is not complete");
    bool manyColumns = false;
    for (const QStringList& row : rows) {
        Check(!row.isEmpty(), "a row has a field");
        qsizetype characters = 0;
        for (const QString& field : row)
            characters += field.size();
        Check(characters <= kMaxCsvRowChars, "a row holds no more characters than a row may");
        manyColumns = manyColumns || row.size() > 1;
    }
    // OneColumn is reported exactly when some row was read, no row has two fields, and reading was
    // not stopped by an unbalanced quote or an overlong line.
    Check((table.Problem == CsvProblem::OneColumn) == (!rows.isEmpty() && !manyColumns
                                                       && table.Problem != CsvProblem::UnbalancedQuote
                                                       && table.Problem != CsvProblem::LineTooLong),
          "one column exactly when no row read has two fields");
    // Only the two row problems point at a line, and it must lie within the text; every other
    // outcome leaves Line at 0.
    const bool hasLine = table.Problem == CsvProblem::UnbalancedQuote || table.Problem == CsvProblem::LineTooLong;
    Check(hasLine ? table.Line >= 1 && table.Line <= LineCount(text) : table.Line == 0,
          "a row's problem has a line of the text");
}

void CheckRows(const QString& text, QChar separator, qsizetype previewRows)
{
    const TCsvTable whole = ParseCsv(text, separator);
    CheckTable(whole, text, -1);

    // The same text read again with the row limit taken from the input's first byte.
    const TCsvTable preview = ParseCsv(text, separator, previewRows);
    CheckTable(preview, text, previewRows);
    // When the whole list has more rows than the limit, the preview must be its first rows: 10
    // rows with a limit of 3 give rows 1 to 3 and an incomplete preview.
    if (whole.RowCount() > previewRows) {
        Check(preview.Rows() == whole.Rows().first(previewRows), "a preview's rows begin the whole list");
        Check(!preview.Complete, "a preview that stops early is not complete");
    } else if (whole.Complete) {
        Check(preview.Rows() == whole.Rows() && preview.Complete, "a preview of a short list reads it all");
    }

    // Written again, every field quoted: short enough that no row outgrows the limit.
    if ((whole.Problem == CsvProblem::None || whole.Problem == CsvProblem::OneColumn)
        && text.size() < kMaxCsvRowChars / 4) {
        const QString again = Written(whole.Rows(), separator);
        const TCsvTable reread = ParseCsv(again, separator);
        // Rows read, written with every field quoted and read again must come back equal.
        Check(reread.Rows() == whole.Rows(), "rows written as a list read back the same");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);

    const TDetectedEncoding detected = DetectEncoding(bytes);
    const bool utf8Mark = bytes.startsWith("\xEF\xBB\xBF");
    // A UTF-16 mark is accepted in either byte order.
    const bool utf16Mark = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    Check(detected.ByteOrderMark == (utf8Mark || utf16Mark), "a mark is found exactly when there is one");
    Check(!utf8Mark || detected.Encoding == TextEncoding::Utf8, "the UTF-8 mark means UTF-8");
    Check(!utf16Mark || detected.Encoding == TextEncoding::Utf16, "a UTF-16 mark means UTF-16");

    // The preview limit is 0 to 7; an empty input uses 0.
    const qsizetype previewRows = size > 0 ? data[0] % 8 : 0;
    for (const TextEncoding encoding : kEncodings) {
        const TDecodedText decoded = DecodeText(bytes, encoding);
        const bool singleByte = encoding != TextEncoding::Utf8 && encoding != TextEncoding::Utf16;
        Check(decoded.Problem == CsvProblem::None || decoded.Problem == CsvProblem::Empty
                  || decoded.Problem == CsvProblem::Binary || decoded.Problem == CsvProblem::NotUtf8
                  || decoded.Problem == CsvProblem::NotUtf16,
              "decoding tells only of emptiness, binary bytes, bad UTF-8 or no UTF-16");
        Check(decoded.Problem != CsvProblem::NotUtf8 || encoding == TextEncoding::Utf8, "only UTF-8 can be bad UTF-8");
        Check(decoded.Problem != CsvProblem::NotUtf16 || (encoding == TextEncoding::Utf16 && decoded.Line == 0),
              "only UTF-16 can be no UTF-16, which has no line");
        // When detection chose UTF-8 from the bytes alone, without a mark, decoding them as UTF-8
        // must not fail.
        Check(decoded.Problem != CsvProblem::NotUtf8 || detected.Encoding != TextEncoding::Utf8
                  || detected.ByteOrderMark,
              "bytes found to be UTF-8 decode as UTF-8");
        Check(decoded.Problem == CsvProblem::None || decoded.Text.isEmpty(), "a problem leaves no text");
        Check(decoded.Problem != CsvProblem::Empty || decoded.Line == 0, "an empty text has no line");
        Check(decoded.Problem == CsvProblem::Empty || decoded.Problem == CsvProblem::None
                  || decoded.Problem == CsvProblem::NotUtf16 || decoded.Line >= 1,
              "a bad byte has its line");
        if (decoded.Problem != CsvProblem::None)
            continue;
        Check(!decoded.Text.contains(QChar(0)), "a text holds no NUL");
        Check(!decoded.Text.trimmed().isEmpty(), "a text is more than white space");
        // Counts the Ctrl+Z bytes at the very end of the input.
        qsizetype dosEnd = 0;   // the Ctrl+Z bytes the list ends with, which are no text
        while (dosEnd < bytes.size() && bytes[bytes.size() - 1 - dosEnd] == '\x1A')
            ++dosEnd;
        // In a single-byte code page each byte but the trailing Ctrl+Z ones is one character: 10
        // bytes ending in two 0x1A decode to 8 characters.
        Check(!singleByte || decoded.Text.size() == bytes.size() - dosEnd,
              "a single-byte code page makes a character a byte");

        // The separator is chosen from the decoded text, so each encoding's text is split on its
        // own.
        const QChar separator = DetectSeparator(decoded.Text);
        Check(separator == QLatin1Char(';') || separator == QLatin1Char(',') || separator == QLatin1Char('\t'),
              "the separator is one of the three");
        CheckRows(decoded.Text, separator, previewRows);
    }
    return 0;
}
