#include "settings/ini_document.h"

#include "store/cp1251.h"

namespace kadrix {

namespace {

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;   // section or key name
    QByteArray value;  // a key's value
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray Trimmed(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// "[name]" opens a section, "key=value" holds a value; comments (";") and anything else are kept
// in the file but never read.
ParsedLine ParseLine(const QByteArray& line)
{
    const QByteArray text = Trimmed(line);
    if (text.startsWith('[')) {
        const qsizetype close = text.lastIndexOf(']');
        if (close < 0)
            return {};
        return {LineKind::Section, Trimmed(text.mid(1, close - 1)), {}};
    }
    if (text.startsWith(';'))
        return {};
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return {};
    return {LineKind::Key, Trimmed(text.left(equals)), Trimmed(text.mid(equals + 1))};
}

bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && Cp1251ToLower(a) == Cp1251ToLower(b);
}

} // namespace

IniDocument IniDocument::Parse(const QByteArray& bytes)
{
    IniDocument document;
    if (bytes.isEmpty())
        return document;
    document.m_lines = bytes.split('\n');
    if (bytes.endsWith('\n'))
        document.m_lines.removeLast();
    for (QByteArray& line : document.m_lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return document;
}

QByteArray IniDocument::ToBytes() const
{
    QByteArray bytes;
    for (const QByteArray& line : m_lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

std::optional<QByteArray> IniDocument::Value(const QByteArray& section, const QByteArray& key) const
{
    const Range range = FindSection(section);
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const ParsedLine line = ParseLine(m_lines[i]);
        if (line.kind == LineKind::Key && SameName(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

QList<QByteArray> IniDocument::KeyNames(const QByteArray& section) const
{
    QList<QByteArray> names;
    const Range range = FindSection(section);
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        const ParsedLine line = ParseLine(m_lines[i]);
        if (line.kind == LineKind::Key)
            names.append(line.name);
    }
    return names;
}

void IniDocument::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const Range range = FindSection(section);
    if (range.header < 0) {
        m_lines.append('[' + section + ']');
        m_lines.append(key + '=' + value);
        return;
    }
    int lastKey = range.header;
    for (int i = range.header + 1; i < range.end; ++i) {
        const ParsedLine line = ParseLine(m_lines[i]);
        if (line.kind != LineKind::Key)
            continue;
        if (SameName(line.name, key)) {
            m_lines[i] = line.name + '=' + value;
            return;
        }
        lastKey = i;
    }
    m_lines.insert(lastKey + 1, key + '=' + value);
}

void IniDocument::EraseSection(const QByteArray& section)
{
    const Range range = FindSection(section);
    if (range.header >= 0)
        m_lines.remove(range.header, range.end - range.header);
}

IniDocument::Range IniDocument::FindSection(const QByteArray& section) const
{
    Range range;
    for (int i = 0; i < m_lines.size(); ++i) {
        const ParsedLine line = ParseLine(m_lines[i]);
        if (line.kind != LineKind::Section)
            continue;
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (SameName(line.name, section))
            range.header = i;
    }
    range.end = int(m_lines.size());
    return range;
}

} // namespace kadrix
