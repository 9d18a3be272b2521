#pragma once
// The lines of a settings file held in memory: sections and keys are found by the file's matching
// rules and edited there, and every line an edit does not touch stays as it was.
#include <QByteArray>
#include <QList>

#include <optional>

namespace kadrix {

class IniDocument {
public:
    // Lines end with LF or CRLF; a missing final line end is accepted.
    static IniDocument Parse(const QByteArray& bytes);
    // Every line followed by CRLF.
    QByteArray ToBytes() const;

    // The trimmed value of the first matching key of the first matching section.
    std::optional<QByteArray> Value(const QByteArray& section, const QByteArray& key) const;
    // The key names of the first matching section, in file order.
    QList<QByteArray> KeyNames(const QByteArray& section) const;

    // Replaces an existing key's value in place (its name keeps its spelling); a new key goes after
    // its section's last key, a new section at the end. Names and value must be single lines.
    void SetValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    // Removes the first matching section's header and every line up to the next section header.
    void EraseSection(const QByteArray& section);

    bool operator==(const IniDocument& other) const { return m_lines == other.m_lines; }
    bool operator!=(const IniDocument& other) const { return !(*this == other); }

private:
    struct Range {
        int header = -1;  // the section header's line, -1 when the section is missing
        int end = 0;      // one past the section's last line
    };
    Range FindSection(const QByteArray& section) const;

    QList<QByteArray> m_lines;  // without their line ends
};

} // namespace kadrix
