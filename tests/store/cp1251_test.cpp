// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/record/cp1251.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

QByteArray Byte(int value)
{
    // char(value) stores values from 128 to 255 as the same single byte.
    return QByteArray(1, char(value));
}

TEST(Cp1251, EveryAssignedByteSurvivesTheRoundTripThroughText)
{
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;   // unassigned in the code page
        const QString text = Cp1251ToQString(Byte(b));
        // Each byte must decode to exactly one UTF-16 unit before it is encoded back.
        ASSERT_EQ(text.size(), 1) << "byte " << b;
        EXPECT_EQ(QStringToCp1251(text), Byte(b)) << "byte " << b;
    }
}

TEST(Cp1251, CharactersMapToTheirCodePageBytes)
{
    struct Case {
        const char* utf8;
        int byte;
    };
    const Case cases[] = {
        {"A", 0x41}, {"А", 0xC0}, {"Я", 0xDF}, {"а", 0xE0}, {"я", 0xFF},
        {"Ё", 0xA8}, {"ё", 0xB8}, {"€", 0x88}, {"№", 0xB9}, {"—", 0x97},
    };
    for (const Case& c : cases) {
        // Each case is checked in both directions: from the character to its byte, and from the
        // byte back to the character.
        EXPECT_EQ(Cp1251(c.utf8), Byte(c.byte)) << c.utf8;
        EXPECT_EQ(Cp1251ToQString(Byte(c.byte)), QString::fromUtf8(c.utf8)) << c.utf8;
    }
}

TEST(Cp1251, CharacterWithoutACodePageByteBecomesOneQuestionMark)
{
    EXPECT_EQ(Cp1251("a中b"), QByteArray("a?b"));
    // A character outside the BMP takes two UTF-16 units but still becomes a single '?'.
    EXPECT_EQ(Cp1251("x😀y"), QByteArray("x?y"));
}

TEST(Cp1251, TellsWhichCharactersTheCodePageHolds)
{
    const struct {
        char32_t character;
        int byte;   // -1: the code page has none
    } cases[] = {
        {U'A', 0x41}, {U'\0', 0x00}, {U'Я', 0xDF}, {U'ё', 0xB8}, {U'€', 0x88}, {U'№', 0xB9}, {U'\u00A0', 0xA0},
        {U'\u0098', 0x98}, {U'\u0080', -1}, {U'é', -1}, {U'α', -1}, {U'中', -1}, {U'😀', -1},
        {char32_t(0xD83D), -1},   // half of a surrogate pair on its own
    };
    for (const auto& c : cases) {
        const std::optional<char> byte = Cp1251Byte(c.character);
        EXPECT_EQ(byte.has_value(), c.byte >= 0) << std::hex << std::uint32_t(c.character);
        // The byte's value is compared only when one was both expected and returned.
        if (byte && c.byte >= 0) {
            // The cast to unsigned char makes bytes above 0x7F compare as 128 to 255 against the
            // int.
            EXPECT_EQ(static_cast<unsigned char>(*byte), c.byte) << std::hex << std::uint32_t(c.character);
        }
    }
}

TEST(Cp1251, LowerCasesLatinAndCyrillicLetters)
{
    struct Case {
        const char* upper;
        const char* lower;
    };
    const Case cases[] = {
        {"A", "a"}, {"Z", "z"}, {"А", "а"}, {"Я", "я"}, {"Ё", "ё"},
        {"а", "а"}, {"ё", "ё"}, {"1", "1"}, {".", "."}, {"№", "№"},
    };
    // Digits, punctuation and letters that are already lower case must come back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(Cp1251ToLower(Cp1251(c.upper).at(0)), Cp1251(c.lower).at(0)) << c.upper;

    // The string overload lower-cases Latin and Cyrillic letters together in one text.
    EXPECT_EQ(Cp1251ToLower(Cp1251("СПИСОК Фильмов.HTML")), Cp1251("список фильмов.html"));
}

} // namespace
} // namespace kadrix
