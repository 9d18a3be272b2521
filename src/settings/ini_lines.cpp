// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_lines.h"

#include <cstring>

namespace kadrix {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Drops spaces and tabs at both ends; text of blanks only gives an empty view, as begin meets end.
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

bool Holds(QByteArrayView text, char c)
{
    return !text.isEmpty() && std::memchr(text.data(), c, size_t(text.size())) != nullptr;
}

} // namespace

// Only a line of no bytes is Empty; one of blanks alone is Other. A ';' line is Other even when it
// holds '=', as is '[' without ']'.
IniLineKind KindOfLine(QByteArrayView line)
{
    if (line.isEmpty())
        return IniLineKind::Empty;
    const QByteArrayView text = Trimmed(line);
    if (text.startsWith('['))
        return Holds(text, ']') ? IniLineKind::Section : IniLineKind::Other;
    if (text.startsWith(';') || !Holds(text, '='))
        return IniLineKind::Other;
    return IniLineKind::Key;
}

QByteArrayView SectionNameOf(QByteArrayView line)
{
    const QByteArrayView text = Trimmed(line);
    // Takes what lies between the first byte and the last ']', so "[ a ]x]" names "a ]x"; meant
    // only for a Section line.
    return Trimmed(text.sliced(1, text.lastIndexOf(']') - 1));
}

IniKeyLine KeyLineParts(QByteArrayView line)
{
    const QByteArrayView text = Trimmed(line);
    const qsizetype equals = text.indexOf('=');
    // Splits at the first '=', so "a = b=c" gives name "a" and value "b=c"; meant only for a Key
    // line.
    return {Trimmed(text.first(equals)), Trimmed(text.sliced(equals + 1))};
}

} // namespace kadrix
