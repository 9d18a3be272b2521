// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one line of a settings file is: "[name]" opens a section, "name=value" holds a value, and
// every other line (a comment after ";", an empty line, anything else) is kept but never read.
// Names and values are read with the blanks (spaces and tabs) at their ends trimmed.
#include <QByteArrayView>

#include <cstdint>

namespace kadrix {

enum class IniLineKind : std::uint8_t {
    Empty,     // no bytes at all
    Other,     // kept, never read
    Section,   // "[name]"
    Key,       // "name=value"
};

// The line without its line end.
IniLineKind KindOfLine(QByteArrayView line);

// The name of a Section line.
QByteArrayView SectionNameOf(QByteArrayView line);

struct IniKeyLine {
    QByteArrayView Name;
    QByteArrayView Value;
};

// The name and value of a Key line.
IniKeyLine KeyLineParts(QByteArrayView line);

} // namespace kadrix
