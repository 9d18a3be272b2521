// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a settings file held in memory: sections and keys are found by the file's matching
// rules and edited there, and every line an edit does not touch stays as it was.
// The file's bytes are kept whole and each line is a span of them; a run of empty lines is one
// entry, so a file costs little more than its own size however its lines fall. Sections are
// found through an index of the headers, the keys of a section read more than once through an
// index of them; both are built when needed and dropped by every edit.
#include <QByteArray>
#include <QHash>
#include <QList>

#include "settings/ini_lines.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kadrix {

using IniKeys = QList<std::pair<QByteArray, QByteArray>>;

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
    // The entries the lines take: one per line that is not empty and one per run of empty lines.
    size_t EntryCount() const { return m_lines.size(); }

    // The trimmed value of the first matching key of the first matching section.
    std::optional<QByteArray> Value(const QByteArray& section, const QByteArray& key) const;
    // The key names of the first matching section, in file order.
    QList<QByteArray> KeyNames(const QByteArray& section) const;
    // The value Value gives for each of those names, in one pass over the section, stopping
    // before the name that takes the names' bytes (one more for each) past maxNameBytes.
    QList<QByteArray> SectionValues(const QByteArray& section, qsizetype maxNameBytes) const;

    // Replaces an existing key's value in place (its name keeps its spelling); a new key goes after
    // its section's last key, a new section at the end. Names and value must be single lines.
    void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // SetValue of each pair in order, in one pass over the section.
    void SetValues(const QByteArray& section, const IniKeys& keys);
    // Removes the first matching section's header and every line up to the next section header.
    void EraseSection(const QByteArray& section);
    // EraseSection followed by SetValues of the pairs; the new section's text is made in one
    // piece, so a long list is written in time linear in its length.
    void ReplaceSection(const QByteArray& section, const IniKeys& keys);

    bool operator==(const IniDocument& other) const;
    bool operator!=(const IniDocument& other) const { return !(*this == other); }

private:
    struct Line {
        qsizetype Offset;   // into m_text
        qsizetype Length;   // without the line end; for a run of empty lines, how many they are
        IniLineKind Kind;
    };
    struct Range {
        int header = -1;  // the section header's line, -1 when the section is missing
        int end = 0;      // one past the section's last line
    };
    struct Index;

    QByteArrayView LineText(const Line& line) const;   // valid until the next edit
    Line AddLine(QByteArrayView text);
    Line AddKeyLine(QByteArrayView key, QByteArrayView value);
    // Adds the section at the end with the keys, in order, a name written again keeping its
    // first place and spelling; false when the section is already there (a second one of the
    // same name), leaving the document as it was.
    bool AppendSection(const QByteArray& section, const IniKeys& keys);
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
