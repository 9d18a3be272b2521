#include "import/list_import.h"

#include "import/import_log.h"

#include <QFile>

#include <algorithm>

namespace kadrix {

namespace {

// The first rows of a large list are read from this much of its start.
constexpr qsizetype kPreviewBytes = qsizetype(1) << 20;

bool IsUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16;
}

} // namespace

QList<int> DefaultMapping(const QStringList& firstRow, bool firstRowIsHeader)
{
    if (firstRowIsHeader)
        return MapColumns(firstRow);
    QList<int> mapping;
    mapping.reserve(firstRow.size());
    for (qsizetype column = 0; column < firstRow.size(); ++column)
        mapping << (column < kColumnCount ? int(column) : kNotLoaded);
    return mapping;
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
        opened.List.m_bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            opened.Reason = file.errorString();
        else
            opened.Ok = true;
    }
    if (!opened.Ok) {
        qCWarning(lcImport).noquote() << "could not read the list" << path << ":" << opened.Reason;
        opened.List.m_bytes.clear();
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

TListReading TListImport::Whole(const TListChoices& choices, const TCatalogueRows& catalogue) const
{
    return Read(choices, catalogue, true);
}

TListReading TListImport::Read(const TListChoices& choices, const TCatalogueRows& catalogue, bool whole) const
{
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
    if (table.Problem != CsvProblem::None) {
        view.Problem = table.Problem;
        view.Line = table.Line;
        return view;
    }
    view.Whole = whole || table.Complete;
    if (table.Rows.isEmpty()) {
        view.Problem = CsvProblem::Empty;
        return view;
    }
    view.FirstRow = table.Rows.front();
    const qsizetype columns = std::max_element(table.Rows.cbegin(), table.Rows.cend(), [](const auto& a, const auto& b) {
                                  return a.size() < b.size();
                              })->size();
    while (view.FirstRow.size() < columns)
        view.FirstRow << QString();
    const qsizetype exampleRow = choices.FirstRowIsHeader ? 1 : 0;
    if (exampleRow < table.Rows.size())
        view.Example = table.Rows[exampleRow];
    while (view.Example.size() < columns)
        view.Example << QString();
    view.Mapping = choices.Mapping.size() == columns ? choices.Mapping
                                                     : DefaultMapping(view.FirstRow, choices.FirstRowIsHeader);
    TImportOptions options;
    options.Mapping = view.Mapping;
    options.FirstRowIsHeader = choices.FirstRowIsHeader;
    options.AddExisting = choices.AddExisting;
    options.Unstorable = choices.Unstorable;
    view.Plan = PlanImport(table.Rows, options, catalogue);
    return view;
}

} // namespace kadrix
