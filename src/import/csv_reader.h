// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a list of films that a spreadsheet or another program saved as text: which encoding its
// bytes are in (ICU's converters and detector), what separates its fields, and its rows split as
// RFC 4180 says (quoted fields may hold separators, doubled quotes and line breaks).
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace kadrix {

// The encodings a list can be read in.
enum class TextEncoding {
    Utf8,          // with or without a byte-order mark
    Utf16,         // with a byte-order mark, little- or big-endian
    Windows1251,
    Koi8R,
    Cp866,
};

// What stops a list from being read; the reader never guesses past one.
enum class CsvProblem {
    None,
    Empty,            // no bytes, or only white space and line ends
    Binary,           // bytes no text holds (NUL bytes outside UTF-16, and the like)
    NotUtf8,          // read as UTF-8 but holds bytes that are not UTF-8: another encoding should be chosen
    NotUtf16,         // read as UTF-16 but does not read as text: another encoding should be chosen
    UnbalancedQuote,  // a quoted field is never closed: Line is where it opens
    LineTooLong,      // a row longer than kMaxCsvRowChars: Line is where it begins
    OneColumn,        // no separator splits any row: a list of one column
    TooManyColumns,   // a row has more fields than a list of films may (told by the list's import)
    Damaged,          // a workbook's sheet that cannot be read (told by the list's import)
};

// The most characters one row may hold (a film's seventeen fields take a few hundred).
constexpr qsizetype kMaxCsvRowChars = 1 << 20;

// The detected encoding, as the import window first shows it.
struct TDetectedEncoding {
    TextEncoding Encoding = TextEncoding::Utf8;
    bool ByteOrderMark = false;
};

// A byte-order mark decides; a list whose first lines (up to 4 MiB) are valid UTF-8 is UTF-8
// (so that a large list shows at once); otherwise the beginning of the
// list is read in Windows-1251, KOI8-R and CP866, and the reading that looks most like Russian
// text (common letters, no capitals inside words, no stray symbols), with ICU's detector's
// confidence added, wins; Windows-1251 when none reads as Russian.
TDetectedEncoding DetectEncoding(QByteArrayView bytes);

// The text of the bytes in the encoding, its byte-order mark left out. UTF-16 without a mark is
// read as little-endian. Bytes that are not UTF-8 give NotUtf8 (Line: that of the first bad byte),
// bytes that read in UTF-16 as mostly no alphabet's letters or as broken surrogates NotUtf16,
// a NUL or a text thick with control characters gives Binary, and a text of nothing but white
// space gives Empty; the text is left empty then.
struct TDecodedText {
    CsvProblem Problem = CsvProblem::None;
    qsizetype Line = 0;   // 1-based line of the problem, where it has one
    QString Text;
};
// A piece of a list after its start (`startOfList` false) has no byte-order mark to leave out;
// at the list's end (`endOfList`) the DOS end-of-file marks (Ctrl+Z bytes) it ends with are left
// out, in every encoding but UTF-16.
TDecodedText DecodeText(QByteArrayView bytes, TextEncoding encoding, bool startOfList = true, bool endOfList = true);

// The separator of the list: ";", "," or a tab, whichever splits the first fifty rows (outside
// quotes) most evenly, that is into the same number of fields on the most rows, at least half of
// them; ";" when none does.
QChar DetectSeparator(QStringView text);

// The rows of a list, each its fields; empty lines (and lines of nothing but spaces, tabs, form
// feeds and the DOS end-of-file mark Ctrl+Z) are skipped, and line ends may be CR LF, LF or CR,
// mixed. White space around fields is kept, and a quote inside an unquoted field is taken as
// it is. At most `maxRows` rows are read (all when negative); Complete tells whether the text
// ended there. Line numbers are 1-based lines of the text. On a problem the rows before it are
// kept and Complete is false; a text without rows is Empty, one whose rows all have a single
// field is OneColumn (its rows kept). A quote or a line end as the separator is taken as ";".
// The cells are kept as places in the text they were read from (shared, not copied); only a
// quoted cell that had doubled quotes or text after its closing quote has its own copy.
class TCsvTable {
public:
    CsvProblem Problem = CsvProblem::None;
    qsizetype Line = 0;
    qsizetype RowLine = 0;   // on a problem, the line where the row not read begins
    bool Complete = true;

    qsizetype RowCount() const { return qsizetype(m_rowStart.size()); }
    bool IsEmpty() const { return m_rowStart.empty(); }
    qsizetype CellCount(qsizetype row) const { return RowEnd(row) - m_rowStart[size_t(row)]; }
    // The most cells a row has.
    qsizetype MostCells() const { return m_mostCells; }
    // The text of one cell; empty beyond the row's last cell.
    QStringView Cell(qsizetype row, qsizetype column) const;
    QStringList Row(qsizetype row) const;
    // Every row as lists of texts: for small tables; a large one is read cell by cell.
    QList<QStringList> Rows() const;

    // A table built row by row, as a workbook's sheet is read: a row begun, then its cells.
    void BeginRow();
    void AppendCell(QStringView text);
    // A cell made empty (a cell a merged range hides).
    void EmptyCell(qsizetype row, qsizetype column);

private:
    friend class CsvParser;
    // A cell's place: from Start in the text read, or, when Start is negative, from -Start - 1 in
    // the copies of unescaped cells.
    struct Span {
        qsizetype Start;
        qsizetype Length;
    };
    qsizetype RowEnd(qsizetype row) const
    {
        return size_t(row) + 1 < m_rowStart.size() ? m_rowStart[size_t(row) + 1] : qsizetype(m_cells.size());
    }

    QString m_text;
    QString m_unescaped;
    std::vector<Span> m_cells;
    std::vector<qsizetype> m_rowStart;   // each row's first cell
    qsizetype m_mostCells = 0;
};
TCsvTable ParseCsv(const QString& text, QChar separator, qsizetype maxRows = -1);

} // namespace kadrix
