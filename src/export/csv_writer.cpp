#include "export/csv_writer.h"

#include "store/cp1251.h"
#include "store/save_file.h"

#include <array>
#include <string_view>

namespace kadrix {

namespace {

constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr char kSeparator = ';';
constexpr char kQuote = '"';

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

// The file's bytes gathered in one buffer and handed to the file a chunk at a time; after the
// first failed write nothing more is written.
class CsvOutput {
public:
    explicit CsvOutput(QIODevice& file) : m_file(file) { m_buffer.reserve(kChunkBytes + 4096); }

    void AppendRaw(std::string_view bytes) { m_buffer.append(bytes.data(), qsizetype(bytes.size())); }

    // One field: its Windows-1251 text as UTF-8, quoted when it must be.
    void AppendField(std::string_view text)
    {
        const bool quoted = NeedsQuotes(text);
        if (quoted)
            m_buffer.append(kQuote);
        const Utf8Table& utf8 = Utf8();
        for (const char byte : text) {
            const auto index = static_cast<unsigned char>(byte);
            if (index < 0x80) {
                if (byte == kQuote)
                    m_buffer.append(kQuote);
                m_buffer.append(byte);
            } else {
                m_buffer.append(utf8.Bytes[index].data(), utf8.Lengths[index]);
            }
        }
        if (quoted)
            m_buffer.append(kQuote);
    }

    void EndLine()
    {
        AppendRaw(kLineEnd);
        if (m_buffer.size() >= kChunkBytes)
            Flush();
    }

    // Writes what is gathered; true when every byte so far reached the file.
    bool Flush()
    {
        if (m_ok && !m_buffer.isEmpty())
            m_ok = m_file.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return m_ok;
    }

private:
    QIODevice& m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

void WriteRows(CsvOutput& out, const THtmlPage& page, const TCatalogueRows& rows, const std::vector<int>& order)
{
    out.AppendRaw(kByteOrderMark);
    for (qsizetype i = 0; i < page.HeaderCaptions.size(); ++i) {
        if (i > 0)
            out.AppendRaw(std::string_view(&kSeparator, 1));
        const QByteArray& caption = page.HeaderCaptions[i];
        out.AppendField(std::string_view(caption.constData(), size_t(caption.size())));
    }
    out.EndLine();

    for (const int row : order) {
        for (size_t i = 0; i < page.ExportColumns.size(); ++i) {
            if (i > 0)
                out.AppendRaw(std::string_view(&kSeparator, 1));
            out.AppendField(rows.Text(row, page.ExportColumns[i]));
        }
        out.EndLine();
    }
}

} // namespace

QString CsvFileName(const QString& chosenName)
{
    if (chosenName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return chosenName;
    return chosenName + QStringLiteral(".csv");
}

TWriteResult WriteCsvList(const QString& chosenName, const THtmlPage& page, const TCatalogueRows& rows,
                          const std::vector<int>& order)
{
    return SaveWholeFile(CsvFileName(chosenName),
                         [&](QIODevice& file) { return WriteCsvList(file, page, rows, order); });
}

bool WriteCsvList(QIODevice& device, const THtmlPage& page, const TCatalogueRows& rows,
                  const std::vector<int>& order)
{
    CsvOutput out(device);
    WriteRows(out, page, rows, order);
    return out.Flush();
}

} // namespace kadrix
