// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_filter.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// Three films: a Russian one, a Latin one, and one whose title holds "ё".
TCatalogueRows ThreeFilms()
{
    TFilmRecord stalker = Film("Сталкер", "Stalker", "DVD");
    stalker.Director = W("Андрей Тарковский");
    stalker.Year = "1979";
    TFilmRecord alien = Film("Чужой", "Alien", "VHS");
    alien.Director = "Ridley Scott";
    alien.Year = "1979";
    TFilmRecord hedgehog = Film("Ёжик в тумане", "", "DivX");
    hedgehog.Comment = W("мультфильм, ещё раз");
    hedgehog.Year = "1975";

    TCatalogueRows rows;
    for (const TFilmRecord& film : {stalker, alien, hedgehog})
        rows.Append(film);
    return rows;
}

std::vector<int> Matching(const TCatalogueRows& rows, const char* typed)
{
    const TFilmFilter filter(QString::fromUtf8(typed));
    std::vector<int> matching;
    std::vector<char> flags;
    for (int row = 0; row < rows.Count(); ++row) {
        flags.push_back(filter.Matches(rows, row) ? 1 : 0);
        if (flags.back())
            matching.push_back(row);
    }
    EXPECT_EQ(filter.MatchEachRow(rows), flags) << typed;
    return matching;
}

std::vector<int> Matching(const char* typed)
{
    return Matching(ThreeFilms(), typed);
}

// Four films whose genres, countries and sound list values in several ways.
TCatalogueRows FourFilms()
{
    TFilmRecord stalker = Film("Сталкер", "Stalker", "DVD");
    stalker.Genre = W("Драма, фантастика");
    stalker.Year = "1979";
    stalker.Director = W("Андрей Тарковский");
    stalker.SQuality = "Dolby Digital";
    TFilmRecord alien = Film("Чужой", "Alien", "VHS");
    alien.Genre = W("научная фантастика");
    alien.Country = W("США, Франция");
    alien.Year = "1979";
    alien.Director = "Ridley Scott";
    TFilmRecord hedgehog = Film("Ёжик в тумане", "", "DivX");
    hedgehog.Genre = W("мультфильм");
    hedgehog.Country = W("СССР");
    hedgehog.Year = "1975";
    hedgehog.Comment = W("мультфильм, см:диск");
    TFilmRecord romance = Film("Жестокий романс", "", "DVD-5");
    romance.Genre = W("Мелодрама");
    romance.Country = "";
    romance.Year = "1984";
    romance.Director = W("Рязанов");

    TCatalogueRows rows;
    for (const TFilmRecord& film : {stalker, alien, hedgehog, romance})
        rows.Append(film);
    return rows;
}

TEST(FilmFilter, EveryWordMustOccurInSomeFieldIgnoringCaseAndYo)
{
    const struct {
        const char* Typed;
        std::vector<int> Rows;
    } cases[] = {
        // Words across fields, in any order.
        {"Тарковский", {0}},
        {"1979 DVD", {0}},
        {"dvd 1979 сталкер", {0}},
        {"1979", {0, 1}},
        {"1979 Scott", {1}},
        // Case ignored for Cyrillic and Latin, parts of words found.
        {"ТАРКОВСК", {0}},
        {"aLIEN", {1}},
        {"чужОЙ vhs", {1}},
        // "ё" and "е" match each other, in either case.
        {"ежик", {2}},
        {"ЕЖИК", {2}},
        {"ёжик", {2}},
        {"ещe", {}},   // the last letter is a Latin "e"
        {"еще раз", {2}},
        {"Ёщё", {2}},
        // Spaces only separate; an empty text matches every film.
        {"", {0, 1, 2}},
        {"   ", {0, 1, 2}},
        {"  1979   alien  ", {1}},
        // No match: one word missing, or a word spanning two fields.
        {"1979 DivX", {}},
        {"Тарковскии", {}},
        {"сталкерstalker", {}},
        {"xyz", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matching(c.Typed), c.Rows) << c.Typed;
}

TEST(FilmFilter, AKeyedWordLooksInOneFieldForWholeWordsPrefixesOrWholeValues)
{
    const struct {
        const char* Typed;
        std::vector<int> Rows;
    } cases[] = {
        // Whole words of one field, keys and texts folded; the key may be a caption's first word.
        {"жанр:драма", {0}},
        {"ЖАНР:ДРАМА", {0}},
        {"жанр:фантастика", {0, 1}},
        {"жанр:драм", {}},
        {"жанр:рама", {}},
        {"год:1979", {0, 1}},
        {"год:19", {}},
        {"страна:франция", {1}},
        {"режиссёр:scott", {1}},
        {"режиссер:тарковский", {0}},
        {"русское:ежик", {2}},
        {"русское_название:ёжик", {2}},
        {"оригинальное:alien", {1}},
        {"формат:dvd", {0, 3}},
        {"формат:5", {3}},
        {"качество_звука:dolby", {0}},
        {"формат_звука:ac3", {0, 1, 2, 3}},
        // Only that field is searched.
        {"жанр:1979", {}},
        {"год:драма", {}},
        {"жанр:мультфильм", {2}},
        {"комментарий:мультфильм", {2}},
        {"жанр:сталкер", {}},
        // A closing "*" lets the last word go on.
        {"жанр:драм*", {0}},
        {"жанр:мелодрам*", {3}},
        {"год:197*", {0, 1, 2}},
        {"год:198*", {3}},
        // Quotes keep spaces in one word.
        {"жанр:\"научная фантастика\"", {1}},
        {"жанр:\"фантастика научная\"", {}},
        {"\"в тумане\"", {2}},
        {"\"тумане в\"", {}},
        // "=": a whole value, one of those listed, spaces around ignored; "=" alone: no value.
        {"жанр:=драма", {0}},
        {"жанр:=научная", {}},
        {"жанр:=\"научная фантастика\"", {1}},
        {"жанр:=\" Мультфильм \"", {2}},
        {"страна:=", {3}},
        {"страна:=сш*", {1}},
        {"год:=198*", {3}},
        {"формат:=dvd", {0}},
        // With ordinary words, all must match.
        {"жанр:драма сталкер", {0}},
        {"жанр:драма чужой", {}},
        // A key that names no column, or no text after the colon: an ordinary word.
        {"см:диск", {2}},
        {"качество:dolby", {}},
        {"год:", {}},
    };
    const TCatalogueRows rows = FourFilms();
    for (const auto& c : cases)
        EXPECT_EQ(Matching(rows, c.Typed), c.Rows) << c.Typed;
}

TEST(FilmFilter, WordsAreFoldedOnceAndAnEmptyFilterMatchesEveryRow)
{
    const TFilmFilter folded(QString::fromUtf8("ЁЛКА Tree"));
    EXPECT_EQ(folded.Words(), std::vector<QByteArray>({W("елка"), "tree"}));
    EXPECT_TRUE(TFilmFilter(QStringLiteral(" ")).IsEmpty());
    EXPECT_EQ(TFilmFilter().MatchEachRow(ThreeFilms()), std::vector<char>({1, 1, 1}));
    EXPECT_TRUE(TFilmFilter().MatchEachRow(TCatalogueRows()).empty());
}

} // namespace
} // namespace kadrix
