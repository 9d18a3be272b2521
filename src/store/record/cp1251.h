// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows-1251 text: every text in the catalogue, settings file and HTML page is held as these
// bytes. Conversion to QString happens only at the window boundary and for collation.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

namespace kadrix {

// Bytes to text through the fixed code page table (the unassigned byte 0x98 maps to U+0098).
QString Cp1251ToQString(std::string_view bytes);
inline QString Cp1251ToQString(const QByteArray& bytes)
{
    return Cp1251ToQString(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// Text to bytes; a character that has no Windows-1251 byte becomes "?".
QByteArray QStringToCp1251(const QString& text);

// The Windows-1251 byte of one character (a code point), none when the code page cannot hold it.
std::optional<char> Cp1251Byte(char32_t character);

// The Windows-1251 lower-case mapping of one byte, and of a whole text.
char Cp1251ToLower(char byte);
QByteArray Cp1251ToLower(const QByteArray& bytes);

// The byte each byte is compared as when case is ignored: lower case, with "ё" as "е".
const std::array<char, 256>& Cp1251FoldTable();
inline char Cp1251Fold(char byte) { return Cp1251FoldTable()[static_cast<unsigned char>(byte)]; }

// True for the bytes of letters (Latin, Cyrillic) and digits: the bytes words are made of.
const std::array<bool, 256>& Cp1251WordBytes();
inline bool IsCp1251WordByte(char byte) { return Cp1251WordBytes()[static_cast<unsigned char>(byte)]; }

// Shorthand for interface texts written as UTF-8 literals in the source.
inline QByteArray Cp1251(const char* utf8) { return QStringToCp1251(QString::fromUtf8(utf8)); }

} // namespace kadrix
