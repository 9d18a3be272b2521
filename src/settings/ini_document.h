#pragma once
// The lines of a settings file held in memory: sections and keys are found by the file's matching
// rules and edited there, and every line an edit does not touch stays as it was.
// The file's bytes are kept whole and each line is a span of them, so a large file costs little
// more than its own size; a section is found through an index of the headers, a key through an
// index of its section's keys, each built once and kept until the next edit.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include "settings/ini_key_views.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kadrix {

class IniDocument {
public:
    IniDocument();
    ~IniDocument();
    IniDocument(const IniDocument& other);
    IniDocument& operator=(const IniDocument& other);
    IniDocument(IniDocument&& other) noexcept;
    IniDocument& operator=(IniDocument&& other) noexcept;

    // Lines end with LF or CRLF; a missing final line end is accepted. A UTF-8 byte-order mark
    // at the start (as some editors save the file) is no part of the first line; it is kept and
    // written back.
    static IniDocument Parse(const QByteArray& bytes);
    // Every line followed by CRLF.
    QByteArray ToBytes() const;
    // Makes the text the bytes ToBytes gives, each line a span of them, so the text earlier
    // edits left behind is let go; returns those bytes (sharing them with the document).
    QByteArray Compact();

    // The trimmed value of the first matching key of the first matching section.
    std::optional<QByteArray> Value(const QByteArray& section, const QByteArray& key) const;
    // The key names of the first matching section, in file order.
    QList<QByteArray> KeyNames(const QByteArray& section) const;
    // The value Value gives for each of those names, in one pass over the section, stopping
    // before the name that takes the names' bytes (one more for each) past maxNameBytes; spans
    // of the document's text, valid until its next edit.
    std::vector<QByteArrayView> SectionValueViews(const QByteArray& section, qsizetype maxNameBytes) const;

    // Replaces an existing key's value in place (its name keeps its spelling); a new key goes after
    // its section's last key, a new section at the end. Names and value must be single lines.
    void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // SetValue of each pair in order, in one pass over the section.
    void SetValues(const QByteArray& section, const QList<std::pair<QByteArray, QByteArray>>& keys);
    // Removes the first matching section's header and every line up to the next section header.
    void EraseSection(const QByteArray& section);
    // EraseSection followed by SetValues of the pairs, each a span of text the caller keeps for
    // the call (none of it this document's own); the new section's text is made in one piece.
    void ReplaceSection(const QByteArray& section, const IniKeyViews& keys);

    bool operator==(const IniDocument& other) const;
    bool operator!=(const IniDocument& other) const { return !(*this == other); }

private:
    enum class LineKind : std::uint8_t { Other, Section, Key };
    struct Line {
        qsizetype Offset;   // into m_text
        qsizetype Length;   // without the line end
        LineKind Kind;
    };
    struct Range {
        int header = -1;  // the section header's line, -1 when the section is missing
        int end = 0;      // one past the section's last line
    };
    struct Index;

    QByteArrayView LineText(const Line& line) const;   // valid until the next edit
    Line AddLine(const QByteArray& text);
    Line AddKeyLine(QByteArrayView key, QByteArrayView value);
    // Adds the section at the end with the keys, in order, a name written again keeping its
    // first place and spelling; false when the section is already there (a second one of the
    // same name), leaving the document as it was.
    bool AppendSection(const QByteArray& section, const IniKeyViews& keys);
    Range FindSection(const QByteArray& section) const;
    // Folded key name -> line of its first occurrence, for the section at `range`.
    const QHash<QByteArray, int>& KeysOf(const Range& range) const;
    void Changed();

    QByteArray m_text;          // the file's bytes, then the text of every line an edit made
    std::vector<Line> m_lines;
    bool m_byteOrderMark = false;
    mutable std::unique_ptr<Index> m_index;   // built on demand, dropped by every edit
};

} // namespace kadrix
