#include "store/film_filter.h"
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

std::vector<int> Matching(const char* typed)
{
    const TCatalogueRows rows = ThreeFilms();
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
