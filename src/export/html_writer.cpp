#include "export/html_writer.h"

#include "store/cp1251.h"
#include "store/save_file.h"

#include <string_view>

namespace kadrix {

namespace {

constexpr qsizetype kChunkBytes = qsizetype(1) << 20;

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

std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// The page's bytes gathered in one buffer and handed to the file a chunk at a time; after the
// first failed write nothing more is written.
class PageOutput {
public:
    explicit PageOutput(QIODevice& file) : m_file(file) { m_buffer.reserve(kChunkBytes + 4096); }

    void Append(std::string_view text)
    {
        m_buffer.append(text.data(), qsizetype(text.size()));
        if (m_buffer.size() >= kChunkBytes)
            Flush();
    }

    void AppendLine(std::string_view text)
    {
        Append(text);
        Append(kLineEnd);
    }

    // Writes what is gathered; true when every byte so far reached the file.
    bool Flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_file.write(m_buffer) == m_buffer.size();
        // Emptied, not cleared: the buffer keeps its memory for the next chunk.
        m_buffer.resize(0);
        return m_ok;
    }

private:
    QIODevice& m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

// The extension of a name: from its last "." on, unless a path separator or drive colon follows.
QString Extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return {};
    }
    return name.mid(dot);
}

void WritePage(PageOutput& out, const THtmlPage& page, const TCatalogueRows& rows, const std::vector<int>& order)
{
    static const QByteArray kHead = Cp1251("<html><head><title>список фильмов</title></head>");
    static const QByteArray kTotal = Cp1251("</table><br><br>Всего: ");

    out.AppendLine(View(kHead));
    out.AppendLine(kBody);
    out.AppendLine(kTable);
    out.AppendLine(kHeaderRow);
    for (const QByteArray& caption : page.HeaderCaptions) {
        out.Append(kCellOpen);
        out.Append(View(caption));
        out.AppendLine(kCellClose);
    }
    out.AppendLine(kRowClose);

    const size_t columnCount = page.ExportColumns.size();
    for (const int row : order) {
        out.AppendLine(kRowOpen);
        for (size_t i = 0; i < columnCount; ++i) {
            out.Append(page.Colouring && i % 2 == 0 ? kColouredCellOpen : kCellOpen);
            out.Append(rows.Text(row, page.ExportColumns[i]));
            out.AppendLine(kCellClose);
        }
        out.AppendLine(kRowClose);
    }

    out.Append(View(kTotal));
    out.AppendLine(View(QByteArray::number(qint64(order.size()))));
    out.AppendLine(kPageEnd);
}

} // namespace

QString HtmlFileName(const QString& chosenName)
{
    const QByteArray extension = Cp1251ToLower(QStringToCp1251(Extension(chosenName)));
    if (extension == ".htm" || extension == ".html")
        return chosenName;
    return chosenName + QStringLiteral(".htm");
}

TWriteResult WriteHtmlList(const QString& chosenName, const THtmlPage& page, const TCatalogueRows& rows,
                           const std::vector<int>& order)
{
    return SaveWholeFile(HtmlFileName(chosenName),
                         [&](QIODevice& file) { return WriteHtmlList(file, page, rows, order); });
}

bool WriteHtmlList(QIODevice& device, const THtmlPage& page, const TCatalogueRows& rows,
                   const std::vector<int>& order)
{
    PageOutput out(device);
    WritePage(out, page, rows, order);
    return out.Flush();
}

} // namespace kadrix
