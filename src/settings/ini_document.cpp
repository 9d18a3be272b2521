// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_document.h"

#include "settings/ini_names.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace kadrix {

namespace {

// The UTF-8 byte-order mark, set aside by Parse and written back by ToBytes and Compact.
constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

} // namespace

// Every line number held here refers to m_lines as it stood when the index was built, which is why
// Changed drops it whole.
struct IniDocument::Index {
    QHash<QByteArray, Range> Sections;         // folded name -> its first occurrence
    QHash<int, QHash<QByteArray, int>> Keys;   // section header line -> KeysOf
    QHash<int, int> Lookups;                   // section header line -> values looked up
};

IniDocument::IniDocument() = default;
IniDocument::~IniDocument() = default;

// A copy builds its own index when first asked.
IniDocument::IniDocument(const IniDocument& other)
    : m_text(other.m_text), m_lines(other.m_lines), m_byteOrderMark(other.m_byteOrderMark)
{
}

// The index is dropped rather than copied, since this object's old index describes lines it no
// longer has.
IniDocument& IniDocument::operator=(const IniDocument& other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_lines = other.m_lines;
        m_byteOrderMark = other.m_byteOrderMark;
        m_index.reset();
    }
    return *this;
}

IniDocument::IniDocument(IniDocument&& other) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&& other) noexcept = default;

IniDocument IniDocument::Parse(const QByteArray& bytes)
{
    IniDocument document;
    document.m_text = bytes;
    qsizetype at = 0;
    if (QByteArrayView(bytes).startsWith(kByteOrderMark)) {
        document.m_byteOrderMark = true;
        at = kByteOrderMark.size();
    }
    const qsizetype size = bytes.size();
    const char* const data = bytes.constData();
    // Room for the entries is made at once, so a large file's are not copied again and again as
    // the list grows: there are no more than lines, nor more than two for each byte that is no
    // LF (every line that is not empty holds one, and a run of empty lines follows each).
    const qsizetype lineEnds = std::count(data + at, data + size, '\n');
    document.m_lines.reserve(size_t(std::min(lineEnds + 1, 2 * (size - at - lineEnds) + 1)));
    while (at < size) {
        const void* lineEnd = std::memchr(data + at, '\n', size_t(size - at));
        // Without an LF the line runs to the end of the bytes and the loop stops after it, so a
        // file ending in LF gets no trailing empty line: "a\n" parses to the single line "a".
        qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - data : size;
        const qsizetype next = lineEnd ? end + 1 : size;
        if (end > at && data[end - 1] == '\r')
            --end;
        const IniLineKind kind = KindOfLine(QByteArrayView(data + at, end - at));
        // Consecutive empty lines fold into one entry whose Length counts them: "a\r\n\r\n\nb"
        // gives "a", an empty run of Length 2, then "b".
        if (kind == IniLineKind::Empty && !document.m_lines.empty() && document.m_lines.back().Kind == kind)
            ++document.m_lines.back().Length;
        else
            document.m_lines.push_back({at, kind == IniLineKind::Empty ? 1 : end - at, kind});
        at = next;
    }
    return document;
}

QByteArray IniDocument::ToBytes() const
{
    // A first pass sums the exact output size so the buffer is allocated once: a text line costs
    // its length plus CRLF, an empty run two bytes per line it stands for.
    qsizetype size = m_byteOrderMark ? kByteOrderMark.size() : 0;
    for (const Line& line : m_lines)
        size += line.Kind == IniLineKind::Empty ? 2 * line.Length : line.Length + 2;
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    if (m_byteOrderMark) {
        std::memcpy(out, kByteOrderMark.data(), size_t(kByteOrderMark.size()));
        out += kByteOrderMark.size();
    }
    const char* const text = m_text.constData();
    for (const Line& line : m_lines) {
        if (line.Kind == IniLineKind::Empty) {
            for (qsizetype i = 0; i < line.Length; ++i) {
                *out++ = '\r';
                *out++ = '\n';
            }
            continue;
        }
        std::memcpy(out, text + line.Offset, size_t(line.Length));
        out += line.Length;
        *out++ = '\r';
        *out++ = '\n';
    }
    return bytes;
}

QByteArray IniDocument::Compact()
{
    const QByteArray bytes = ToBytes();
    qsizetype offset = m_byteOrderMark ? kByteOrderMark.size() : 0;
    // Offsets are rebuilt with the same arithmetic ToBytes used for its size, so each text line's
    // span lands on its own bytes in the new text, after the byte-order mark when there is one.
    for (Line& line : m_lines) {
        line.Offset = offset;
        offset += line.Kind == IniLineKind::Empty ? 2 * line.Length : line.Length + 2;
    }
    // Line numbers stay as they were, so the index still holds.
    m_text = bytes;
    return bytes;
}

QByteArrayView IniDocument::LineText(const Line& line) const
{
    return QByteArrayView(m_text.constData() + line.Offset, line.Length);
}

IniDocument::Line IniDocument::AddLine(QByteArrayView text)
{
    // The text is appended to m_text but the line is not placed; the caller puts the returned span
    // into m_lines or overwrites an entry with it.
    const Line line{m_text.size(), text.size(), KindOfLine(text)};
    m_text += text;
    return line;
}

IniDocument::Line IniDocument::AddKeyLine(QByteArrayView key, QByteArrayView value)
{
    const qsizetype offset = m_text.size();
    m_text += key;
    m_text += '=';
    m_text += value;
    const qsizetype length = m_text.size() - offset;
    // The kind is taken from the joined "key=value" text, as Parse would take it from the file.
    return {offset, length, KindOfLine(QByteArrayView(m_text.constData() + offset, length))};
}

std::optional<QByteArray> IniDocument::Value(const QByteArray& section, const QByteArray& key) const
{
    const Range range = FindSection(section);
    if (range.header < 0)
        return std::nullopt;
    // The first look into a section scans it (the key sought is often near its start); from the
    // second on, the section's keys are indexed, so reading every key of a section stays linear.
    if (++m_index->Lookups[range.header] > 1) {
        const QHash<QByteArray, int>& keys = KeysOf(range);
        const auto found = keys.constFind(FoldedName(key));
        if (found == keys.constEnd())
            return std::nullopt;
        // KeysOf keeps the line of a name's first occurrence, so this finds the same key the scan
        // below would.
        return KeyLineParts(LineText(m_lines[size_t(*found)])).Value.toByteArray();
    }
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != IniLineKind::Key)
            continue;
        const IniKeyLine line = KeyLineParts(LineText(m_lines[size_t(i)]));
        if (SameName(line.Name, key))
            return line.Value.toByteArray();
    }
    return std::nullopt;
}

QList<QByteArray> IniDocument::KeyNames(const QByteArray& section) const
{
    QList<QByteArray> names;
    const Range range = FindSection(section);
    // The header check makes a missing section, whose default Range is {-1, 0}, give an empty
    // list.
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind == IniLineKind::Key)
            names.append(KeyLineParts(LineText(m_lines[size_t(i)])).Name.toByteArray());
    }
    return names;
}

QList<QByteArray> IniDocument::SectionValues(const QByteArray& section, qsizetype maxNameBytes) const
{
    QList<QByteArray> values;
    const Range range = FindSection(section);
    // Each listed name takes at least one byte of the list.
    const qsizetype most = range.header < 0 ? 0 : std::min<qsizetype>(range.end - range.header, maxNameBytes);
    NameTable firstOfName(most);   // the place of each name's first value
    values.reserve(most);
    qsizetype used = 0;
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != IniLineKind::Key)
            continue;
        const IniKeyLine line = KeyLineParts(LineText(m_lines[size_t(i)]));
        // With maxNameBytes 10 and names "abc", "defg", "h" the totals are 4, 9 and 11, so only
        // the first two are listed; ReadSection cuts at the same totals, so its names and these
        // values pair up by index.
        used += line.Name.size() + 1;
        if (used > maxNameBytes)
            break;
        const qsizetype first = firstOfName.FirstPlace(line.Name, values.size()).Place;
        // FirstPlace gives the place of an earlier matching name, or the current size for a new
        // one; so names x, y, x with values 1, 2, 3 give 1, 2, 1, as Value would.
        values.append(first == values.size() ? line.Value.toByteArray() : values[first]);
    }
    return values;
}

void IniDocument::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    SetValues(section, {{key, value}});
}

void IniDocument::SetValues(const QByteArray& section, const IniKeys& keys)
{
    // With nothing to write the document stays as it was, so no empty section header is added.
    if (keys.isEmpty())
        return;
    Range range = FindSection(section);
    if (range.header < 0) {
        // A missing section gets its header at the end of the file, and its range is that one
        // line, so the new keys follow it.
        m_lines.push_back(AddLine('[' + section + ']'));
        range = {int(m_lines.size()) - 1, int(m_lines.size())};
    }
    const QHash<QByteArray, int> existing = KeysOf(range);
    // New keys go after the last key line, ahead of trailing comments or empty lines: with the
    // header at 4, a key at 5, a comment at 6 and an empty run at 7, they are inserted at 6; with
    // no keys, right after the header.
    int lastKey = range.header;
    for (int i = range.end - 1; i > range.header; --i) {
        if (m_lines[size_t(i)].Kind == IniLineKind::Key) {
            lastKey = i;
            break;
        }
    }

    // New keys go together after the section's last key, in the order first written; a key
    // written again keeps its place and the spelling it was first written with.
    std::vector<Line> added;
    added.reserve(size_t(keys.size()));
    qsizetype bytes = 0;
    for (const auto& [key, value] : keys)
        bytes += key.size() + value.size() + 1;
    m_text.reserve(m_text.size() + bytes);   // the text of the new lines goes in one growth
    NameTable addedNames(keys.size());
    for (const auto& [key, value] : keys) {
        const auto found = existing.isEmpty() ? existing.constEnd() : existing.constFind(FoldedName(key));
        if (found != existing.constEnd()) {
            Line& line = m_lines[size_t(*found)];
            // The rewritten line is new text at the end of m_text; the old span simply stops being
            // referenced until Compact.
            line = AddKeyLine(KeyLineParts(LineText(line)).Name.toByteArray(), value);
            continue;
        }
        const NameTable::Found first = addedNames.FirstPlace(key, qsizetype(added.size()));
        if (first.Place < qsizetype(added.size()))
            added[size_t(first.Place)] = AddKeyLine(first.Name, value);
        else
            added.push_back(AddKeyLine(key, value));
    }
    // Existing keys were changed in place, so only this insertion shifts line numbers, and Changed
    // then drops the index built on the old ones.
    m_lines.insert(m_lines.begin() + lastKey + 1, added.begin(), added.end());
    Changed();
}

void IniDocument::EraseSection(const QByteArray& section)
{
    const Range range = FindSection(section);
    if (range.header < 0)
        return;
    // Comments and empty lines inside the section go too; a later section of the same name stays.
    m_lines.erase(m_lines.begin() + range.header, m_lines.begin() + range.end);
    Changed();
}

void IniDocument::ReplaceSection(const QByteArray& section, const IniKeys& keys)
{
    EraseSection(section);
    // When a later section of the same name survived the erase, AppendSection refuses and the
    // pairs are set into that section instead.
    if (!keys.isEmpty() && !AppendSection(section, keys))
        SetValues(section, keys);
}

bool IniDocument::AppendSection(const QByteArray& section, const IniKeys& keys)
{
    if (FindSection(section).header >= 0)
        return false;
    // A name written again keeps its first place and spelling and takes the later value.
    std::vector<std::pair<QByteArrayView, QByteArrayView>> unique;
    unique.reserve(size_t(keys.size()));
    NameTable names(keys.size());
    for (const auto& [key, value] : keys) {
        const NameTable::Found first = names.FirstPlace(key, qsizetype(unique.size()));
        if (first.Place < qsizetype(unique.size()))
            unique[size_t(first.Place)].second = value;
        else
            unique.emplace_back(key, value);
    }

    // The header and the key lines go into the text in one growth, each copied once.
    qsizetype bytes = section.size() + 2;
    for (const auto& [key, value] : unique)
        bytes += key.size() + value.size() + 1;
    qsizetype at = m_text.size();
    m_text.resize(at + bytes);
    // The pointer is taken after the single resize, so it stays valid while every line is written.
    char* const text = m_text.data();
    const auto put = [&](QByteArrayView part) {
        // An empty part is skipped because its data pointer may be null, which memcpy must not be
        // given even for zero bytes.
        if (!part.isEmpty())
            std::memcpy(text + at, part.data(), size_t(part.size()));
        at += part.size();
    };
    const auto lineFrom = [&](qsizetype offset) {
        const QByteArrayView line(text + offset, at - offset);
        return Line{offset, line.size(), KindOfLine(line)};
    };
    m_lines.reserve(m_lines.size() + unique.size() + 1);
    qsizetype start = at;
    put("[");
    put(section);
    put("]");
    m_lines.push_back(lineFrom(start));
    for (const auto& [key, value] : unique) {
        start = at;
        put(key);
        put("=");
        put(value);
        m_lines.push_back(lineFrom(start));
    }
    Changed();
    return true;
}

bool IniDocument::operator==(const IniDocument& other) const
{
    // Documents compare by their lines, not by how m_text lays them out, so a copy edited back to
    // the same lines is equal; empty runs compare by their counts.
    if (m_byteOrderMark != other.m_byteOrderMark || m_lines.size() != other.m_lines.size())
        return false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& a = m_lines[i];
        const Line& b = other.m_lines[i];
        if (a.Kind != b.Kind)
            return false;
        if (a.Kind == IniLineKind::Empty ? a.Length != b.Length : LineText(a) != other.LineText(b))
            return false;
    }
    return true;
}

// The first call scans all headers once; a section ends at the next header of any name, and a name
// seen before is not indexed again: headers A at 0, B at 3 and A at 6 in nine lines give A {0, 3}
// and B {3, 6}.
IniDocument::Range IniDocument::FindSection(const QByteArray& section) const
{
    if (!m_index) {
        m_index = std::make_unique<Index>();
        int open = -1;   // the header whose section is still open, when it is a first occurrence
        QByteArray openName;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].Kind != IniLineKind::Section)
                continue;
            if (open >= 0)
                m_index->Sections.insert(openName, {open, int(i)});
            openName = FoldedName(SectionNameOf(LineText(m_lines[i])));
            open = m_index->Sections.contains(openName) ? -1 : int(i);
        }
        if (open >= 0)
            m_index->Sections.insert(openName, {open, int(m_lines.size())});
    }
    // An unknown name gives the default Range, header -1.
    return m_index->Sections.value(FoldedName(section));
}

const QHash<QByteArray, int>& IniDocument::KeysOf(const Range& range) const
{
    if (!m_index)
        FindSection({});
    // Cached per header line, so later lookups into the same section reuse it until the next edit.
    if (const auto built = m_index->Keys.constFind(range.header); built != m_index->Keys.constEnd())
        return *built;
    QHash<QByteArray, int>& keys = m_index->Keys[range.header];
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != IniLineKind::Key)
            continue;
        const QByteArray name = FoldedName(KeyLineParts(LineText(m_lines[size_t(i)])).Name);
        // A repeated name keeps the line of its first occurrence, matching the scan in Value.
        if (!keys.contains(name))
            keys.insert(name, i);
    }
    return keys;
}

void IniDocument::Changed()
{
    m_index.reset();
}

} // namespace kadrix
