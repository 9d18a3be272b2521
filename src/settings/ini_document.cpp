#include "settings/ini_document.h"

#include "store/cp1251.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstring>

namespace kadrix {

namespace {

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

struct ParsedLine {
    QByteArrayView name;   // section or key name
    QByteArrayView value;  // a key's value
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView Trimmed(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// "[name]" opens a section, "key=value" holds a value; comments (";") and anything else are kept
// in the file but never read.
bool Holds(QByteArrayView text, char c)
{
    return !text.isEmpty() && std::memchr(text.data(), c, size_t(text.size())) != nullptr;
}

template <typename Kind>
Kind KindOf(QByteArrayView line)
{
    const QByteArrayView text = Trimmed(line);
    if (text.startsWith('['))
        return Holds(text, ']') ? Kind::Section : Kind::Other;
    if (text.startsWith(';') || !Holds(text, '='))
        return Kind::Other;
    return Kind::Key;
}

// The name of a section line, or the name and value of a key line.
ParsedLine SectionName(QByteArrayView line)
{
    const QByteArrayView text = Trimmed(line);
    return {Trimmed(text.sliced(1, text.lastIndexOf(']') - 1)), {}};
}

ParsedLine KeyAndValue(QByteArrayView line)
{
    const QByteArrayView text = Trimmed(line);
    const qsizetype equals = text.indexOf('=');
    return {Trimmed(text.first(equals)), Trimmed(text.sliced(equals + 1))};
}

// The Windows-1251 lower-case table, kept here so that comparing names costs no call per byte.
const std::array<char, 256>& LowerTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> lower{};
        for (int byte = 0; byte < 256; ++byte)
            lower[size_t(byte)] = Cp1251ToLower(char(byte));
        return lower;
    }();
    return table;
}

inline char Lower(char byte)
{
    return LowerTable()[static_cast<unsigned char>(byte)];
}

// A name hashed and compared ignoring letter case, so a lookup needs no lower-case copy.
struct NameView {
    QByteArrayView Text;

    bool operator==(const NameView& other) const
    {
        if (Text.size() != other.Text.size())
            return false;
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (Lower(Text[i]) != Lower(other.Text[i]))
                return false;
        }
        return true;
    }
};

size_t qHash(const NameView& name, size_t seed = 0)
{
    std::uint64_t hash = seed ^ std::uint64_t(name.Text.size());
    for (const char c : name.Text)
        hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 0x100000001b3ULL;
    // Names such as "1" to "8000" differ in their last bytes only: mix every bit into the low
    // ones, which choose the bucket.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return size_t(hash);
}

// Names met so far, each with the place it was first met at: a table with room for `most` names
// that never grows, so finding or adding a name is a hash and a short probe.
class NameTable {
public:
    explicit NameTable(qsizetype most)
    {
        size_t size = 16;
        while (size < 2 * size_t(std::max<qsizetype>(most, 1)))
            size <<= 1;
        m_slots.resize(size);
    }

    struct Found {
        qsizetype Place;
        QByteArrayView Name;   // as first met
    };

    // The first place of a name equal to `name` ignoring case; `place` when the name is new,
    // which is then recorded.
    Found FirstPlace(QByteArrayView name, qsizetype place)
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t at = qHash(NameView{name}) & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.Place < 0) {
                slot = {name, place};
                return {place, name};
            }
            if (NameView{slot.Name} == NameView{name})
                return {slot.Place, slot.Name};
        }
    }

private:
    struct Slot {
        QByteArrayView Name;
        qsizetype Place = -1;
    };
    std::vector<Slot> m_slots;
};

// Names are compared ignoring letter case: the lower-case form is the index key.
QByteArray Folded(QByteArrayView name)
{
    QByteArray folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = Lower(name[i]);
    return folded;
}

} // namespace

struct IniDocument::Index {
    QHash<QByteArray, Range> Sections;            // folded name -> its first occurrence
    QHash<int, QHash<QByteArray, int>> Keys;      // section header line -> KeysOf
    QHash<int, int> Lookups;                      // section header line -> values looked up
    bool NamesRepeat = false;                     // some section name stands in two headers

    // Lines from `line` on moved by `delta`; the key indexes are made again when next needed.
    void Shift(int line, int delta)
    {
        for (Range& range : Sections) {
            if (range.header >= line)
                range.header += delta;
            if (range.end >= line)
                range.end += delta;
        }
        Keys.clear();
        Lookups.clear();
    }
};

IniDocument::IniDocument() = default;
IniDocument::~IniDocument() = default;

IniDocument::IniDocument(const IniDocument& other)
    : m_text(other.m_text)
    , m_lines(other.m_lines)
    , m_byteOrderMark(other.m_byteOrderMark)
    , m_index(other.m_index ? std::make_unique<Index>(*other.m_index) : nullptr)
{
}

IniDocument& IniDocument::operator=(const IniDocument& other)
{
    if (this != &other) {
        m_text = other.m_text;
        m_lines = other.m_lines;
        m_byteOrderMark = other.m_byteOrderMark;
        m_index = other.m_index ? std::make_unique<Index>(*other.m_index) : nullptr;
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
    // Counting the lines first makes room for them at once: a large file's lines are then not
    // copied again and again as the list grows.
    document.m_lines.reserve(size_t(std::count(data + at, data + size, '\n')) + 1);
    while (at < size) {
        const void* lineEnd = std::memchr(data + at, '\n', size_t(size - at));
        qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - data : size;
        const qsizetype next = lineEnd ? end + 1 : size;
        if (end > at && data[end - 1] == '\r')
            --end;
        const QByteArrayView text(data + at, end - at);
        document.m_lines.push_back({at, end - at, KindOf<LineKind>(text)});
        at = next;
    }
    return document;
}

QByteArray IniDocument::ToBytes() const
{
    qsizetype size = m_byteOrderMark ? kByteOrderMark.size() : 0;
    for (const Line& line : m_lines)
        size += line.Length + 2;
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    if (m_byteOrderMark) {
        std::memcpy(out, kByteOrderMark.data(), size_t(kByteOrderMark.size()));
        out += kByteOrderMark.size();
    }
    const char* const text = m_text.constData();
    for (const Line& line : m_lines) {
        if (line.Length > 0)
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
    for (Line& line : m_lines) {
        line.Offset = offset;
        offset += line.Length + 2;
    }
    // Line numbers stay as they were, so the index still holds.
    m_text = bytes;
    return bytes;
}

QByteArrayView IniDocument::LineText(const Line& line) const
{
    return QByteArrayView(m_text.constData() + line.Offset, line.Length);
}

IniDocument::Line IniDocument::AddLine(const QByteArray& text)
{
    const Line line{m_text.size(), text.size(), KindOf<LineKind>(text)};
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
    return {offset, length, KindOf<LineKind>(QByteArrayView(m_text.constData() + offset, length))};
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
        const auto found = keys.constFind(Folded(key));
        if (found == keys.constEnd())
            return std::nullopt;
        return KeyAndValue(LineText(m_lines[size_t(*found)])).value.toByteArray();
    }
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != LineKind::Key)
            continue;
        const ParsedLine line = KeyAndValue(LineText(m_lines[size_t(i)]));
        if (NameView{line.name} == NameView{key})
            return line.value.toByteArray();
    }
    return std::nullopt;
}

std::vector<QByteArrayView> IniDocument::SectionValueViews(const QByteArray& section, qsizetype maxNameBytes) const
{
    std::vector<QByteArrayView> values;
    const Range range = FindSection(section);
    // Each listed name takes at least one byte of the list.
    const qsizetype most = range.header < 0 ? 0 : std::min<qsizetype>(range.end - range.header, maxNameBytes);
    NameTable firstOfName(most);   // the place of each name's first value
    values.reserve(size_t(most));
    qsizetype used = 0;
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != LineKind::Key)
            continue;
        const ParsedLine line = KeyAndValue(LineText(m_lines[size_t(i)]));
        used += line.name.size() + 1;
        if (used > maxNameBytes)
            break;
        const qsizetype first = firstOfName.FirstPlace(line.name, qsizetype(values.size())).Place;
        values.push_back(first == qsizetype(values.size()) ? line.value : values[size_t(first)]);
    }
    return values;
}

QList<QByteArray> IniDocument::KeyNames(const QByteArray& section) const
{
    QList<QByteArray> names;
    const Range range = FindSection(section);
    for (int i = range.header + 1; range.header >= 0 && i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind == LineKind::Key)
            names.append(KeyAndValue(LineText(m_lines[size_t(i)])).name.toByteArray());
    }
    return names;
}

void IniDocument::SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    SetValues(section, {{key, value}});
}

void IniDocument::SetValues(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys)
{
    if (keys.isEmpty())
        return;
    Range range = FindSection(section);
    if (range.header < 0) {
        m_lines.push_back(AddLine('[' + section + ']'));
        range = {int(m_lines.size()) - 1, int(m_lines.size())};
        if (m_lines.back().Kind == LineKind::Section)
            m_index->Sections.insert(Folded(section), range);
        else
            Changed();
    }
    const QHash<QByteArray, int> existing = KeysOf(range);
    int lastKey = range.header;
    for (int i = range.end - 1; i > range.header; --i) {
        if (m_lines[size_t(i)].Kind == LineKind::Key) {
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
    // A written line that reads back as something else than a key (a name like "[T]") changes
    // the sections the file holds.
    bool onlyKeys = true;
    for (const auto& [key, value] : keys) {
        const auto found = existing.isEmpty() ? existing.constEnd() : existing.constFind(Folded(key));
        if (found != existing.constEnd()) {
            Line& line = m_lines[size_t(*found)];
            line = AddKeyLine(KeyAndValue(LineText(line)).name.toByteArray(), value);
            onlyKeys = onlyKeys && line.Kind == LineKind::Key;
            continue;
        }
        const NameTable::Found first = addedNames.FirstPlace(key, qsizetype(added.size()));
        if (first.Place < qsizetype(added.size()))
            added[size_t(first.Place)] = AddKeyLine(first.Name, value);
        else
            added.push_back(AddKeyLine(key, value));
    }
    for (const Line& line : added)
        onlyKeys = onlyKeys && line.Kind == LineKind::Key;
    m_lines.insert(m_lines.begin() + lastKey + 1, added.begin(), added.end());
    // The section grows by the added lines; every later line moves down by as many.
    if (!onlyKeys)
        Changed();
    else if (m_index)
        m_index->Shift(lastKey + 1, int(added.size()));
}

void IniDocument::EraseSection(const QByteArray& section)
{
    const Range range = FindSection(section);
    if (range.header < 0)
        return;
    m_lines.erase(m_lines.begin() + range.header, m_lines.begin() + range.end);
    // Another section of the same name would now be the first: only then is the index made anew.
    if (m_index->NamesRepeat) {
        Changed();
        return;
    }
    m_index->Sections.remove(Folded(section));
    m_index->Shift(range.end, range.header - range.end);
}

void IniDocument::ReplaceSection(const QByteArray& section, const IniKeyViews& keys)
{
    EraseSection(section);
    if (keys.empty() || AppendSection(section, keys))
        return;
    QList<std::pair<QByteArray, QByteArray>> copies;
    copies.reserve(qsizetype(keys.size()));
    for (const auto& [key, value] : keys)
        copies.append({key.toByteArray(), value.toByteArray()});
    SetValues(section, copies);
}

bool IniDocument::AppendSection(const QByteArray& section, const IniKeyViews& keys)
{
    if (FindSection(section).header >= 0)
        return false;
    // A name written again keeps its first place and spelling and takes the later value.
    IniKeyViews unique;
    unique.reserve(keys.size());
    NameTable names(qsizetype(keys.size()));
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
    char* const text = m_text.data();
    const auto put = [&](QByteArrayView part) {
        if (!part.isEmpty())
            std::memcpy(text + at, part.data(), size_t(part.size()));
        at += part.size();
    };
    const auto lineFrom = [&](qsizetype offset) {
        const QByteArrayView line(text + offset, at - offset);
        return Line{offset, line.size(), KindOf<LineKind>(line)};
    };
    m_lines.reserve(m_lines.size() + unique.size() + 1);
    const int header = int(m_lines.size());
    qsizetype start = at;
    put("[");
    put(section);
    put("]");
    m_lines.push_back(lineFrom(start));
    bool keysOnly = m_lines.back().Kind == LineKind::Section;
    for (const auto& [key, value] : unique) {
        start = at;
        put(key);
        put("=");
        put(value);
        m_lines.push_back(lineFrom(start));
        keysOnly = keysOnly && m_lines.back().Kind == LineKind::Key;
    }
    // A key line that reads as a header starts a section of its own: the index is then made anew.
    if (keysOnly && m_index)
        m_index->Sections.insert(Folded(section), {header, int(m_lines.size())});
    else
        Changed();
    return true;
}

bool IniDocument::operator==(const IniDocument& other) const
{
    if (m_byteOrderMark != other.m_byteOrderMark || m_lines.size() != other.m_lines.size())
        return false;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& a = m_lines[i];
        const Line& b = other.m_lines[i];
        if (LineText(a) != other.LineText(b))
            return false;
    }
    return true;
}

IniDocument::Range IniDocument::FindSection(const QByteArray& section) const
{
    if (!m_index) {
        m_index = std::make_unique<Index>();
        int open = -1;   // the header whose section is still open, when it is a first occurrence
        QByteArray openName;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].Kind != LineKind::Section)
                continue;
            if (open >= 0)
                m_index->Sections.insert(openName, {open, int(i)});
            openName = Folded(SectionName(LineText(m_lines[i])).name);
            open = m_index->Sections.contains(openName) ? -1 : int(i);
            m_index->NamesRepeat = m_index->NamesRepeat || open < 0;
        }
        if (open >= 0)
            m_index->Sections.insert(openName, {open, int(m_lines.size())});
    }
    return m_index->Sections.value(Folded(section));
}

const QHash<QByteArray, int>& IniDocument::KeysOf(const Range& range) const
{
    if (!m_index)
        FindSection({});
    if (const auto built = m_index->Keys.constFind(range.header); built != m_index->Keys.constEnd())
        return *built;
    QHash<QByteArray, int>& keys = m_index->Keys[range.header];
    for (int i = range.header + 1; i < range.end; ++i) {
        if (m_lines[size_t(i)].Kind != LineKind::Key)
            continue;
        const QByteArray name = Folded(KeyAndValue(LineText(m_lines[size_t(i)])).name);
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
