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

TListImport::Opened TListImport::Open(const QString& path)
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
        qint64 got = 0;
        while (got < size) {
            const qint64 read = file.read(memory->Data() + got, size - got);
            if (read <= 0)
                break;
            got += read;
        }
        if (file.error() != QFileDevice::NoError) {
            opened.Reason = file.errorString();
        } else {
            opened.List.m_memory = std::move(memory);
            opened.List.m_bytes = QByteArray::fromRawData(opened.List.m_memory->Data(), qsizetype(got));
            opened.Ok = true;
        }
    }
    if (!opened.Ok) {
        qCWarning(lcImport).noquote() << "could not read the list" << path << ":" << opened.Reason;
        opened.List.m_bytes.clear();
        opened.List.m_memory.reset();
        return opened;
    }
    opened.List.m_path = path;
    opened.List.m_detected = DetectEncoding(opened.List.m_bytes);
    return opened;
}

TDecodedText TListImport::Decode(TextEncoding encoding, bool whole) const
{
    if (whole || m_bytes.size() <= kWholeAtOnceBytes || IsUtf16(encoding))
        return DecodeText(m_bytes, encoding);
    // Up to the last line end within the first bytes: in UTF-8 and the one-byte encodings a line
    // end byte is never part of another character.
    const qsizetype end = m_bytes.lastIndexOf('\n', kPreviewBytes - 1);
    return DecodeText(QByteArrayView(m_bytes).first(end > 0 ? end + 1 : kPreviewBytes), encoding);
}

QChar TListImport::DetectedSeparator(TextEncoding encoding) const
{
    return DetectSeparator(Decode(encoding, false).Text);
}

TListReading TListImport::Preview(const TListChoices& choices, const TCatalogueRows& catalogue) const
{
    return Read(choices, catalogue, m_bytes.size() <= kWholeAtOnceBytes);
}

TListReading TListImport::Whole(const TListChoices& choices, const TCatalogueRows& catalogue,
                                const TReadProgress& progress) const
{
    return Read(choices, catalogue, true, progress);
}

namespace {

// A list is read whole this many bytes at a time (and on to the next line end), so that its text
// and rows never take more memory than a piece's, whatever its size.
constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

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
                               const TReadProgress& progress) const
{
    if (whole && !IsUtf16(choices.Encoding) && m_bytes.size() > kPieceBytes)
        return ReadInPieces(choices, catalogue, progress);
    TListReading view;
    const TDecodedText decoded = Decode(choices.Encoding, whole);
    if (decoded.Problem != CsvProblem::None) {
        view.Problem = decoded.Problem;
        view.Line = decoded.Line;
        return view;
    }
    // A preview reads one row more than it shows, the header row.
    const qsizetype rows = whole ? -1 : kPreviewRows + 1;
    TCsvTable table = ParseCsv(decoded.Text, choices.Separator, rows);
    if (table.Problem == CsvProblem::UnbalancedQuote && !whole && m_bytes.size() > kWholeAtOnceBytes)
        return Read(choices, catalogue, true);   // a quoted field runs past the part read
    // A list of one column is a list of titles.
    if (table.Problem != CsvProblem::None && table.Problem != CsvProblem::OneColumn) {
        view.Problem = table.Problem;
        view.Line = table.Line;
        return view;
    }
    if (TooWide(view, table.MostCells()))
        return view;
    view.Whole = whole || table.Complete;
    if (table.IsEmpty()) {
        view.Problem = CsvProblem::Empty;
        return view;
    }
    ShowFirstRows(view, choices, table, table.MostCells());
    view.Mapping = view.Mapping.first(std::min(view.Mapping.size(), table.MostCells()));
    TImportPlanner planner(OptionsFor(choices, view.Mapping), catalogue);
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
                                       const TReadProgress& progress) const
{
    TListReading view;
    const QByteArrayView bytes(m_bytes);
    std::unique_ptr<TImportPlanner> planner;
    qsizetype rowsBefore = 0;
    qsizetype linesBefore = 0;
    qsizetype mostCells = 0;
    for (qsizetype start = 0; start < bytes.size();) {
        // A piece ends after a line end; one whose last row runs on (a quoted field holding line
        // ends, or a row too long) is read again, longer, until the list ends.
        qsizetype length = kPieceBytes;
        for (;;) {
            qsizetype end = start + length >= bytes.size() ? bytes.size() : m_bytes.indexOf('\n', start + length - 1);
            end = end < 0 ? bytes.size() : std::min(end + 1, bytes.size());
            const QByteArrayView piece = bytes.sliced(start, end - start);
            const bool last = end == bytes.size();
            const TDecodedText decoded = DecodeText(piece, choices.Encoding, start == 0);
            if (decoded.Problem == CsvProblem::Empty) {
                linesBefore += LineEnds(piece);
                start = end;
                break;
            }
            if (decoded.Problem != CsvProblem::None) {
                view.Problem = decoded.Problem;
                view.Line = linesBefore + decoded.Line;
                return view;
            }
            const TCsvTable table = ParseCsv(decoded.Text, choices.Separator);
            const bool runsOn = table.Problem == CsvProblem::UnbalancedQuote || table.Problem == CsvProblem::LineTooLong;
            if (runsOn && !last) {
                length *= 2;
                continue;
            }
            if (table.Problem != CsvProblem::None && table.Problem != CsvProblem::OneColumn) {
                view.Problem = table.Problem;
                view.Line = linesBefore + table.Line;
                return view;
            }
            if (TooWide(view, table.MostCells()))
                return view;
            if (!planner) {
                // The first rows decide the mapping; the further columns of wider rows later on
                // are not loaded (no header names them, no guess saw them).
                ShowFirstRows(view, choices, table, table.MostCells());
                QList<int> mapping = view.Mapping;
                for (qsizetype column = mapping.size(); column < kColumnCount; ++column)
                    mapping << kNotLoaded;
                planner = std::make_unique<TImportPlanner>(OptionsFor(choices, mapping), catalogue);
            }
            planner->Add(table, rowsBefore);
            mostCells = std::max(mostCells, table.MostCells());
            rowsBefore += table.RowCount();
            linesBefore += LineEnds(piece);
            start = end;
            break;
        }
        if (progress && !progress(start, bytes.size())) {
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
