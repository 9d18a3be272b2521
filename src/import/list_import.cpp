// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/list_import.h"

#include "import/import_log.h"

#include <QFile>

#include <algorithm>
#include <memory>

namespace kadrix {

namespace {

// The memory a list is read into comes in multiples of this (a huge page).
constexpr size_t kMemoryRound = size_t(2) << 20;

// The first rows of a large list are read from this much of its start.
constexpr qsizetype kPreviewBytes = qsizetype(1) << 20;

// A list's file is read this much at a time, telling its progress in between.
constexpr qint64 kOpenRunBytes = qint64(32) << 20;

bool IsUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16;
}

} // namespace

QList<int> DefaultMapping(const TCsvTable& table, bool firstRowIsHeader, qsizetype columns)
{
    if (!firstRowIsHeader)
        return GuessColumns(table, columns);
    QStringList header = table.IsEmpty() ? QStringList() : table.Row(0);
    while (header.size() < columns)
        header << QString();
    return MapColumns(header.first(columns));
}

TListImport::Opened TListImport::Open(const QString& path, const TProgress& progress)
{
    Opened opened;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        opened.Reason = file.errorString();
    } else if (file.size() > kMostBytes) {
        opened.Reason = QStringLiteral("The file is larger than %1 MiB").arg(kMostBytes >> 20);
    } else {
        // The bytes go to memory of huge pages where the system has them: a large list is then
        // read into it with a page fault per 2 MiB rather than per 4 KiB.
        const qint64 size = file.size();
        const size_t rounded = (size_t(size) + kMemoryRound - 1) / kMemoryRound * kMemoryRound;
        auto memory = std::make_shared<ArenaBlock>(size_t(size) < kMemoryRound ? size_t(size) + 1 : rounded);
        // Up to the size the file had when opened, whatever another program adds meanwhile.
        qint64 got = 0;
        while (got < size && !opened.Cancelled) {
            const qint64 read = file.read(memory->Data() + got, std::min(size - got, kOpenRunBytes));
            if (read <= 0)
                break;
            got += read;
            opened.Cancelled = progress && !progress(got, size);
        }
        if (opened.Cancelled) {
            opened.Reason.clear();
        } else if (file.error() != QFileDevice::NoError) {
            opened.Reason = file.errorString();
        } else {
            opened.List.m_memory = std::move(memory);
            opened.List.m_bytes = QByteArray::fromRawData(opened.List.m_memory->Data(), qsizetype(got));
            opened.Ok = true;
        }
    }
    if (!opened.Ok) {
        if (!opened.Cancelled)
            qCWarning(lcImport).noquote() << "could not read the list" << path << ":" << opened.Reason;
        opened.List.m_bytes.clear();
        opened.List.m_memory.reset();
        return opened;
    }
    opened.List.m_path = path;
    const WorkbookFormat format = WorkbookFormatOf(path, opened.List.m_bytes);
    if (format != WorkbookFormat::None) {
        TWorkbook::Opened book = TWorkbook::Open(path, opened.List.m_bytes, opened.List.m_memory, format, progress);
        if (!book.Ok) {
            opened.Ok = false;
            opened.Cancelled = book.Cancelled;
            opened.Damaged = !book.Cancelled;
            opened.Reason = book.Reason;
            opened.List = TListImport();
            return opened;
        }
        opened.List.m_workbook = std::move(book.Book);
        return opened;
    }
    opened.List.m_detected = DetectEncoding(opened.List.m_bytes);
    return opened;
}

QStringList TListImport::SheetNames() const
{
    return m_workbook ? m_workbook->SheetNames() : QStringList();
}

int TListImport::FirstSheetWithData() const
{
    return m_workbook ? m_workbook->FirstSheetWithData() : -1;
}

TDecodedText TListImport::Decode(TextEncoding encoding, bool whole) const
{
    if (whole || m_bytes.size() <= kWholeAtOnceBytes)
        return DecodeText(m_bytes, encoding);
    // Up to the last line end within the first bytes: in UTF-8 and the one-byte encodings a line
    // end byte is never part of another character. UTF-16 is cut after a whole unit.
    if (IsUtf16(encoding))
        return DecodeText(QByteArrayView(m_bytes).first(kPreviewBytes), encoding);
    const qsizetype end = m_bytes.lastIndexOf('\n', kPreviewBytes - 1);
    return DecodeText(QByteArrayView(m_bytes).first(end > 0 ? end + 1 : kPreviewBytes), encoding);
}

QChar TListImport::DetectedSeparator(TextEncoding encoding) const
{
    return DetectSeparator(Decode(encoding, false).Text);
}

TListReading TListImport::Preview(const TListChoices& choices, const TCatalogueRows& catalogue,
                                  const TProgress& progress) const
{
    return Read(choices, catalogue, m_bytes.size() <= kWholeAtOnceBytes, progress);
}

TListReading TListImport::Whole(const TListChoices& choices, const TCatalogueRows& catalogue,
                                const TProgress& progress) const
{
    return Read(choices, catalogue, true, progress);
}

namespace {

// A list is read whole this many bytes at a time (and on to the next line end), so that its text
// and rows never take more memory than a piece's, whatever its size.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;
// No row the reader takes spans more bytes than this: a character of UTF-8 or of a one-byte
// encoding takes at most 4 bytes and gives at least one UTF-16 unit per 3 bytes, so these bytes
// hold more characters than a row may.
constexpr qsizetype kMostRowBytes = 4 * (kMaxCsvRowChars + 1);

bool IsLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The line ends in the bytes of a one-byte encoding or UTF-8, counted as the reader counts them:
// CR LF, LF or CR.
qsizetype LineEnds(QByteArrayView bytes)
{
    qsizetype lines = 0;
    const char* const end = bytes.data() + bytes.size();
    for (const char* p = bytes.data(); p < end; ++p) {
        if (*p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n')))
            ++lines;
    }
    return lines;
}

// Whether a table's rows are wider than a list may be; the view says so then.
bool TooWide(TListReading& view, qsizetype columns)
{
    if (columns <= TListImport::kMostColumns)
        return false;
    view.Problem = CsvProblem::TooManyColumns;
    view.Columns = columns;
    return true;
}

// Where the 1-based `line` of the bytes begins, its line ends counted as LineEnds counts them.
qsizetype LineStart(QByteArrayView bytes, qsizetype line)
{
    qsizetype at = 0;
    for (qsizetype passed = 1; passed < line && at < bytes.size(); ++at) {
        if (bytes[at] == '\n' || (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n')))
            ++passed;
    }
    return at;
}

// Where a piece of the list that begins at `start` and holds at least `length` bytes ends: after
// the first line end from there on, or at the end of the list. A line that runs on further than
// any row may reach ends the piece inside it, at the start of a character: the reader finds the
// row holding it too long before it reaches the piece's end.
qsizetype PieceEnd(QByteArrayView bytes, qsizetype start, qsizetype length, TextEncoding encoding)
{
    if (bytes.size() - start <= length)
        return bytes.size();
    const qsizetype from = start + length - 1;
    const qsizetype reach = std::min(bytes.size(), from + kMostRowBytes);
    const char* const begin = bytes.data();
    const char* const found = std::find_if(begin + from, begin + reach, IsLineEnd);
    if (found != begin + reach) {
        qsizetype end = found - begin + 1;
        if (*found == '\r' && end < bytes.size() && bytes[end] == '\n')
            ++end;
        return end;
    }
    if (reach == bytes.size())
        return reach;
    qsizetype end = reach;
    if (encoding == TextEncoding::Utf8) {
        while (end > from && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
    }
    return end;
}

// The options of an import under the choices for a list whose first row and widest row are
// known: the chosen mapping, or the default one, with every column it does not name unloaded.
TImportOptions OptionsFor(const TListChoices& choices, const QList<int>& mapping)
{
    TImportOptions options;
    options.Mapping = mapping;
    options.FirstRowIsHeader = choices.FirstRowIsHeader;
    options.AddExisting = choices.AddExisting;
    options.Unstorable = choices.Unstorable;
    return options;
}

} // namespace

TListReading TListImport::Read(const TListChoices& choices, const TCatalogueRows& catalogue, bool whole,
                               const TProgress& progress) const
{
    if (m_workbook) {
        // A sheet is read whole, once: its rows are all in memory as soon as it is shown.
        TListReading view;
        const TSheetReading sheet = m_workbook->ReadSheet(choices.Sheet, progress);
        if (sheet.Cancelled) {
            view.Cancelled = true;
        } else if (!sheet.Ok) {
            view.Problem = CsvProblem::Damaged;
        } else if (sheet.Rows->IsEmpty()) {
            view.Problem = CsvProblem::Empty;
        } else if (!TooWide(view, sheet.Rows->MostCells())) {
            view = ViewOf(choices, catalogue, *sheet.Rows, true);
        }
        return view;
    }
    // A preview reads one row more than it shows, the header row.
    const qsizetype rows = whole ? -1 : kPreviewRows + 1;
    if (!IsUtf16(choices.Encoding) && m_bytes.size() > kPieceBytes)
        return ReadInPieces(choices, catalogue, rows, progress);
    TListReading view;
    const TDecodedText decoded = Decode(choices.Encoding, true);
    if (decoded.Problem != CsvProblem::None) {
        view.Problem = decoded.Problem;
        view.Line = decoded.Line;
        return view;
    }
    TCsvTable table = ParseCsv(decoded.Text, choices.Separator, rows);
    // A list of one column is a list of titles.
    if (table.Problem != CsvProblem::None && table.Problem != CsvProblem::OneColumn) {
        view.Problem = table.Problem;
        view.Line = table.Line;
        return view;
    }
    if (TooWide(view, table.MostCells()))
        return view;
    // The text is the whole list: the rows read are all of them when the reading reached its end.
    view.Whole = whole || table.Complete;
    if (table.IsEmpty()) {
        view.Problem = CsvProblem::Empty;
        return view;
    }
    const bool complete = view.Whole;
    view = ViewOf(choices, catalogue, table, false);
    view.Whole = complete;
    return view;
}

TListReading TListImport::ViewOf(const TListChoices& choices, const TCatalogueRows& catalogue, const TCsvTable& table,
                                 bool workbook)
{
    TListReading view;
    ShowFirstRows(view, choices, table, table.MostCells());
    view.Mapping = view.Mapping.first(std::min(view.Mapping.size(), table.MostCells()));
    TImportOptions options = OptionsFor(choices, view.Mapping);
    options.Guarded = !workbook;
    TImportPlanner planner(options, catalogue);
    planner.Add(table, 0);
    view.Plan = planner.Take();
    return view;
}

void TListImport::ShowFirstRows(TListReading& view, const TListChoices& choices, const TCsvTable& table,
                                qsizetype columns)
{
    view.FirstRow = table.Row(0);
    while (view.FirstRow.size() < columns)
        view.FirstRow << QString();
    const qsizetype exampleRow = choices.FirstRowIsHeader ? 1 : 0;
    if (exampleRow < table.RowCount())
        view.Example = table.Row(exampleRow);
    while (view.Example.size() < columns)
        view.Example << QString();
    // The chosen mapping may name columns beyond those of the first rows read, which a list read
    // in pieces meets later; columns it does not name are not loaded.
    view.Guessed = choices.Mapping.isEmpty() && !choices.FirstRowIsHeader;
    view.Columns = columns;
    view.Mapping = choices.Mapping.isEmpty() ? DefaultMapping(table, choices.FirstRowIsHeader, columns) : choices.Mapping;
    while (view.Mapping.size() < columns)
        view.Mapping << kNotLoaded;
}

TListReading TListImport::ReadInPieces(const TListChoices& choices, const TCatalogueRows& catalogue,
                                       qsizetype mostRows, const TProgress& progress) const
{
    TListReading view;
    const QByteArrayView bytes(m_bytes);
    std::unique_ptr<TImportPlanner> planner;
    qsizetype rowsBefore = 0;
    qsizetype linesBefore = 0;
    qsizetype mostCells = 0;
    qsizetype reached = 0;   // the furthest byte read, as progress tells it
    bool exampleShown = false;
    qsizetype start = 0;
    for (qsizetype length = kPieceBytes; start < bytes.size();) {
        // A piece ends after a line end. When its last row runs on past it (a quoted field holding
        // line ends, or a long row), the rows before are taken and the next piece starts at that
        // row; a row that begins a piece and runs on past kMostRowBytes is too long for the reader,
        // which says so, so that no piece grows beyond a few of those.
        const qsizetype end = PieceEnd(bytes, start, length, choices.Encoding);
        const QByteArrayView piece = bytes.sliced(start, end - start);
        const bool last = end == bytes.size();
        const TDecodedText decoded = DecodeText(piece, choices.Encoding, start == 0, last);
        qsizetype next = end;
        if (decoded.Problem == CsvProblem::Empty) {
            linesBefore += LineEnds(piece);
        } else if (decoded.Problem != CsvProblem::None) {
            view.Problem = decoded.Problem;
            view.Line = linesBefore + decoded.Line;
            return view;
        } else {
            const TCsvTable table = ParseCsv(decoded.Text, choices.Separator, mostRows < 0 ? -1 : mostRows - rowsBefore);
            const bool runsOn = table.Problem == CsvProblem::UnbalancedQuote || table.Problem == CsvProblem::LineTooLong;
            if (runsOn && !last) {
                const qsizetype rowStart = LineStart(piece, table.RowLine);
                if (rowStart == 0 && end - start >= kMostRowBytes) {
                    // A quote that the piece leaves open and the list closes further on makes
                    // a row too long, as the reader tells it in a piece that holds the quote.
                    const bool closed = table.Problem == CsvProblem::UnbalancedQuote && m_bytes.indexOf('"', end) >= 0;
                    view.Problem = closed ? CsvProblem::LineTooLong : table.Problem;
                    view.Line = linesBefore + (closed ? table.RowLine : table.Line);
                    return view;
                }
                next = start + rowStart;
            } else if (table.Problem != CsvProblem::None && table.Problem != CsvProblem::OneColumn
                       && table.Problem != CsvProblem::Empty) {
                view.Problem = table.Problem;
                view.Line = linesBefore + table.Line;
                return view;
            }
            if (TooWide(view, table.MostCells()))
                return view;
            if (table.RowCount() > 0) {
                if (!planner) {
                    // The first rows decide the mapping; the further columns of wider rows later
                    // on are not loaded (no header names them, no guess saw them).
                    ShowFirstRows(view, choices, table, table.MostCells());
                    QList<int> mapping = view.Mapping;
                    for (qsizetype column = mapping.size(); column < kColumnCount; ++column)
                        mapping << kNotLoaded;
                    planner = std::make_unique<TImportPlanner>(OptionsFor(choices, mapping), catalogue);
                    exampleShown = table.RowCount() > (choices.FirstRowIsHeader ? 1 : 0);
                } else if (!exampleShown) {
                    view.Example = table.Row(0);
                    exampleShown = true;
                }
                planner->Add(table, rowsBefore);
                mostCells = std::max(mostCells, table.MostCells());
                rowsBefore += table.RowCount();
            }
            linesBefore += next == end ? LineEnds(piece) : table.RowLine - 1;
            if (mostRows >= 0 && rowsBefore >= mostRows) {
                start = next;
                view.Whole = last && next == end && table.Complete;
                break;
            }
        }
        // A piece that gave no whole row reads on further; otherwise the next begins where this
        // one's rows end.
        length = next == start ? std::min(2 * length, kMostRowBytes) : kPieceBytes;
        start = next;
        reached = std::max(reached, end);
        if (progress && !progress(reached, bytes.size())) {
            TListReading cancelled;
            cancelled.Cancelled = true;
            return cancelled;
        }
    }
    if (!planner) {
        view.Problem = CsvProblem::Empty;
        return view;
    }
    while (view.FirstRow.size() < mostCells)
        view.FirstRow << QString();
    while (view.Example.size() < mostCells)
        view.Example << QString();
    while (view.Mapping.size() < mostCells)
        view.Mapping << kNotLoaded;
    view.Mapping = view.Mapping.first(mostCells);
    view.Columns = mostCells;
    view.Plan = planner->Take();
    return view;
}

} // namespace kadrix
