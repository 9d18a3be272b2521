// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_measures.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::W;

// Hands the bytes W gives for the literal to ReadFilmLength as a string_view of exactly their
// size, so no terminator is relied on; the local QByteArray outlives the call that reads the view.
std::optional<std::int64_t> Length(const char* utf8)
{
    const QByteArray text = W(utf8);
    return ReadFilmLength(std::string_view(text.constData(), size_t(text.size())));
}

// Same bridge as Length, for ReadFilmSize.
std::optional<std::int64_t> Size(const char* utf8)
{
    const QByteArray text = W(utf8);
    return ReadFilmSize(std::string_view(text.constData(), size_t(text.size())));
}

// Lengths are compared in seconds, so each case is written with these factors: for example, "2 ч
// 10 мин" is 2 * 3600 + 10 * 60 = 7800.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
// Sizes are binary: kMb is 1,048,576 bytes and kGb is 1024 of those, so "1 TB" is expected as 1024
// * kGb.
constexpr std::int64_t kMb = 1024 * 1024;
constexpr std::int64_t kGb = 1024 * kMb;

TEST(FilmMeasures, LengthsAsPeopleTypeThemReadInSeconds)
{
    // Decimal fractions scale by their unit: "95,5" is 95 minutes plus 0.5 * 60 = 30 seconds, and
    // "1,5 ч" is 1.5 * 3600 = 5400 seconds, the same as 90 minutes.
    const struct {
        const char* Text;
        std::int64_t Seconds;
    } cases[] = {
        // A bare number is minutes.
        {"120", 120 * kMinute},
        {" 95 ", 95 * kMinute},
        {"95,5", 95 * kMinute + 30},
        // Units, Russian and English, abbreviated, with a dot, with and without spaces.
        {"120 мин", 120 * kMinute},
        {"95 мин.", 95 * kMinute},
        {"108 МИН.", 108 * kMinute},
        {"115 min", 115 * kMinute},
        {"2 ч 10 мин", 2 * kHour + 10 * kMinute},
        {"1ч55м", kHour + 55 * kMinute},
        {"1h 55m", kHour + 55 * kMinute},
        {"1 час 30 минут", kHour + 30 * kMinute},
        {"2 часа 5 минут 30 секунд", 2 * kHour + 5 * kMinute + 30},
        {"3 ч", 3 * kHour},
        {"1,5 ч", 90 * kMinute},
        {"1 ч 30", 90 * kMinute},
        {"90 мин 15 сек", 90 * kMinute + 15},
        // Clock forms: h:mm:ss, and a:b as h:mm below ten, m:ss from ten.
        {"1:55:00", kHour + 55 * kMinute},
        {"2:15:00", 2 * kHour + 15 * kMinute},
        {"01:55", kHour + 55 * kMinute},
        {"1:45", kHour + 45 * kMinute},
        {"95:30", 95 * kMinute + 30},
    };
    // Each expectation is wrapped in an optional, so a nullopt result fails the comparison, and
    // the streamed text names the failing case.
    for (const auto& c : cases)
        EXPECT_EQ(Length(c.Text), std::optional<std::int64_t>(c.Seconds)) << c.Text;
}

TEST(FilmMeasures, SizesAsPeopleTypeThemReadInBytes)
{
    // Fractional sizes are expected rounded to the nearest byte: adding 0.5 before truncating to
    // int64 turns 4.7 * 1,048,576 = 4,928,307.2 into 4,928,307.
    const struct {
        const char* Text;
        std::int64_t Bytes;
    } cases[] = {
        // A bare number is megabytes.
        {"700", 700 * kMb},
        {"4.7", std::int64_t(4.7 * kMb + 0.5)},
        // Units in either alphabet and case, decimal comma or point, with or without a space.
        {"700 MB", 700 * kMb},
        {"700 Мб", 700 * kMb},
        {"700мб", 700 * kMb},
        {"650 Mb", 650 * kMb},
        {"700 МБ.", 700 * kMb},
        {"4,37 Гб", std::int64_t(4.37 * kGb + 0.5)},
        {"1.4 GB", std::int64_t(1.4 * kGb + 0.5)},
        {"1,4 ГБ", std::int64_t(1.4 * kGb + 0.5)},
        {"4.7G", std::int64_t(4.7 * kGb + 0.5)},
        {"1 TB", 1024 * kGb},
        {"512 КБ", 512 * 1024},
        {"2048 байт", 2048},
        // A count of discs first.
        {"2x700", 1400 * kMb},
        {"2 х 700 МБ", 1400 * kMb},
        {"3*4,7 GB", std::int64_t(3 * 4.7 * kGb + 0.5)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Size(c.Text), std::optional<std::int64_t>(c.Bytes)) << c.Text;
}

// Any text that is not wholly a measure must give nullopt, never a partial read.
TEST(FilmMeasures, TextsThatAreNotMeasuresReadAsNothing)
{
    // Refused here are two-field clock forms whose second part is not two digits below 60 ("1:5",
    // "1:60"), units out of order or repeated ("30 мин 1 ч", "1 ч 2 ч"), and a bare number after
    // minutes ("90 мин 30"), although one after hours is read as minutes.
    const char* const lengths[] = {
        "", "   ", "?", "два часа", "около 90 мин", "90 мин?", "мин 90", "1:5", "1:60", "1:55:60", "1:2:3",
        "30 мин 1 ч", "1 ч 2 ч", "90 мин 30", "90 DVD", "1.2.3", "-90", "1234567890", "90,", ",5",
    };
    for (const char* text : lengths)
        EXPECT_EQ(Length(text), std::nullopt) << text;
    // Refused sizes include a unit with no number, extra text after the unit ("700 MB 2", "700
    // MBs"), a disc count with no leading number ("x700") and a number with two decimal
    // separators.
    const char* const sizes[] = {
        "", "?", "два DVD", "2 DVD", "700 MB 2", "MB", "1 2 MB", "x700", "700 MBs", "1,4,4 GB", "4.7 ГБ ГБ",
        "12345678901 MB",
    };
    for (const char* text : sizes)
        EXPECT_EQ(Size(text), std::nullopt) << text;
}

} // namespace
} // namespace kadrix
