// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/record/cp1251.h"

#include <QChar>
#include <array>
#include <cstdint>

namespace kadrix {

namespace {

// Code points of the bytes 0x80 to 0xFF; the unassigned byte 0x98 keeps U+0098 so every byte
// survives a round trip.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

struct Tables {
    // The byte of each UTF-16 unit, -1 where the code page has none: one look-up per character.
    std::array<std::int16_t, 0x10000> toByte{};
    // Each byte's lower-case byte. A byte whose lower-case character has no Windows-1251 byte
    // keeps itself.
    std::array<char, 256> lower{};
    // The lower table with small "ё" replaced by small "е". Built from `lower`, so it must be
    // filled after it.
    std::array<char, 256> folded{};
    // True where Qt classes the byte's character as a letter or a digit.
    std::array<bool, 256> wordByte{};

    Tables()
    {
        // Every unit starts at -1, so any UTF-16 unit the loops below never set reads as having no
        // byte.
        toByte.fill(-1);
        for (int i = 0; i < 0x80; ++i)
            toByte[size_t(i)] = std::int16_t(i);
        // Inverts kHighHalf: the code point of byte 0x80+i looks up to 0x80+i again. All its
        // entries are at or above 0x80, so the ASCII identities above stay.
        for (int i = 0; i < 128; ++i)
            toByte[kHighHalf[size_t(i)]] = std::int16_t(0x80 + i);
        for (int b = 0; b < 256; ++b) {
            const char16_t unit = b < 0x80 ? char16_t(b) : kHighHalf[size_t(b - 0x80)];
            // Qt's lower case of the byte's character decides the mapping. The lower-case
            // character is then turned back into a byte through toByte, which is already complete
            // at this point.
            const char16_t lowered = QChar(unit).toLower().unicode();
            lower[size_t(b)] = char(b);
            // Only a character that changes under toLower and whose lower case exists in the code
            // page moves. Any other byte maps to itself.
            if (lowered != unit) {
                if (lowered < 0x80)
                    lower[size_t(b)] = char(lowered);
                else if (toByte[lowered] >= 0)
                    lower[size_t(b)] = char(toByte[lowered]);
            }
            wordByte[size_t(b)] = QChar(unit).isLetterOrNumber();
        }
        constexpr unsigned char kSmallYo = 0xB8;   // "ё"
        constexpr unsigned char kSmallYe = 0xE5;   // "е"
        // Runs after `lower` is complete. A capital "ё" therefore first lowers to small "ё" and
        // then folds to "е" as well.
        for (int b = 0; b < 256; ++b) {
            const unsigned char low = static_cast<unsigned char>(lower[size_t(b)]);
            folded[size_t(b)] = low == kSmallYo ? char(kSmallYe) : char(low);
        }
    }
};

// Function-local static, so the tables are built on the first call and then shared. The C++ rules
// make that first build thread-safe. toByte alone holds 0x10000 two-byte entries, so the tables
// are too large for the stack.
const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

// Needs no tables: one QChar per byte, so the text is exactly as long as the input and no byte is
// ever lost or replaced.
QString Cp1251ToQString(std::string_view bytes)
{
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        *out++ = QChar(b < 0x80 ? char16_t(b) : kHighHalf[b - 0x80]);
    }
    return text;
}

QByteArray QStringToCp1251(const QString& text)
{
    const Tables& t = tables();
    QByteArray bytes;
    bytes.reserve(text.size());
    // Walks UTF-16 units, not code points. ASCII takes the fast path.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            bytes.append(char(unit));
            continue;
        }
        // A character outside the Basic Multilingual Plane is one character, one "?".
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode()))
            ++i;
        // For a surrogate pair, `unit` is the high surrogate, which has no byte, so the pair gives
        // one "?". Example: "A" plus an emoji is three units and becomes "A?". A lone surrogate
        // also becomes "?".
        const std::int16_t byte = t.toByte[unit];
        bytes.append(byte >= 0 ? char(byte) : '?');
    }
    return bytes;
}

std::optional<char> Cp1251Byte(char32_t character)
{
    if (character < 0x80)
        return char(character);
    // A code point above 0xFFFF would index past toByte, and the code page has none.
    if (character > 0xFFFF)
        return std::nullopt;
    const Tables& t = tables();
    const std::int16_t byte = t.toByte[character];
    if (byte < 0)
        return std::nullopt;
    return char(byte);
}

char Cp1251ToLower(char byte)
{
    return tables().lower[static_cast<unsigned char>(byte)];
}

const std::array<char, 256>& Cp1251FoldTable()
{
    return tables().folded;
}

const std::array<bool, 256>& Cp1251WordBytes()
{
    return tables().wordByte;
}

// Works on a copy, byte by byte, so the length never changes.
QByteArray Cp1251ToLower(const QByteArray& bytes)
{
    QByteArray lowered = bytes;
    for (char& c : lowered)
        c = Cp1251ToLower(c);
    return lowered;
}

} // namespace kadrix
