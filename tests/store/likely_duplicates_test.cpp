// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/likely_duplicates.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// One film for a test case, as UTF-8 texts: the Russian title, the original title and the year,
// which RowsOf turns into a catalogue row.
struct Titled {
    const char* Title;
    const char* OrigTitle;
    const char* Year;
};

// Rows are appended in vector order, so each film's index in the vector is its row number, and
// expected groups can be written as vector indices.
TCatalogueRows RowsOf(const std::vector<Titled>& films)
{
    TCatalogueRows rows;
    for (const Titled& titled : films) {
        TFilmRecord film = Film(titled.Title, titled.OrigTitle);
        film.Year = W(titled.Year);
        rows.Append(film);
    }
    return rows;
}

// Only each group's row numbers are kept and DifferingColumns is dropped, so a result compares
// directly with a list of index lists. The order says which rows are shown and in what sequence.
std::vector<std::vector<int>> Groups(const TCatalogueRows& rows, const std::vector<int>& order)
{
    std::vector<std::vector<int>> groups;
    for (const TDuplicateGroup& group : FindLikelyDuplicates({rows, order}))
        groups.push_back(group.Rows);
    return groups;
}

// Every film is shown, in row order: std::iota fills the order with 0 to n-1, so three films give
// the order {0, 1, 2}.
std::vector<std::vector<int>> Groups(const std::vector<Titled>& films)
{
    const TCatalogueRows rows = RowsOf(films);
    std::vector<int> order(films.size());
    std::iota(order.begin(), order.end(), 0);
    return Groups(rows, order);
}

using GroupList = std::vector<std::vector<int>>;

// Each case lists the groups it expects by row number, and an empty list means no group at all.
// Some cases test rules that are easy to get wrong. "1+1" matches "1 1" but not "11", because
// punctuation splits words. "Кин" alone is another title. "Matrix The" keeps its article, since it
// is neither in front nor after a final comma. A Russian title never matches an original one.
TEST(LikelyDuplicates, TitlesMatchIgnoringCaseYoPunctuationSpacesAndLeadingArticles)
{
    const struct {
        const char* Name;
        std::vector<Titled> Films;
        GroupList Expected;
    } cases[] = {
        {"case and yo", {{"Ёлки", "", "2010"}, {"ЕЛКИ", "", "2010"}, {"ёлки", "", "2010"}}, {{0, 1, 2}}},
        {"punctuation and spaces",
         {{"Кин-дза-дза!", "", "1986"}, {"кин дза дза", "", "1986"}, {"Кин дза-дза...", "", "1986"},
          {"Кин", "", "1986"}},
         {{0, 1, 2}}},
        {"surrounding and inner spaces", {{"  Брат 2 ", "", "2000"}, {"Брат2", "", "2000"}}, {{0, 1}}},
        {"original title alone",
         {{"Чужой", "Alien", "1979"}, {"Чужие", "alien.", "1979"}, {"Пришелец", "ALIEN", "1979"}},
         {{0, 1, 2}}},
        {"a Russian title is not an original one", {{"Alien", "", "1979"}, {"Чужой", "Alien", "1979"}}, {}},
        {"English, French and German articles",
         {{"", "The Matrix", "1999"}, {"", "Matrix", "1999"}, {"", "L'Avventura", "1960"}, {"", "Avventura", "1960"},
          {"", "Les Miserables", "1998"}, {"", "Miserables", "1998"}, {"", "Das Boot", "1981"}, {"", "Boot", "1981"},
          {"", "An American Werewolf", "1981"}, {"", "american werewolf", "1981"}},
         {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}},
        {"an article alone is the title", {{"", "The", "2000"}, {"", "the", "2000"}, {"", "A", "2000"}},
         {{0, 1}}},
        {"an article is dropped only in front or after a final comma",
         {{"", "Matrix The", "1999"}, {"", "Matrix", "1999"}, {"", "Matrix, The", "1999"}, {"", "the matrix", "1999"},
          {"", "Avventura, L'", "1960"}, {"", "L'Avventura", "1960"}, {"", "Boot, Das.", "1981"}, {"", "Das Boot", "1981"},
          {"", "Werewolf, An American", "1981"}, {"", "american werewolf", "1981"}},
         {{1, 2, 3}, {4, 5}, {6, 7}}},
        {"punctuation separates words and never joins them",
         {{"1+1", "", "2011"}, {"11", "", "2011"}, {"1 1", "", "2011"}, {"Двое: 1 + 1", "", "2011"},
          {"Двое 11", "", "2011"}, {"Брат-2", "", "2000"}, {"брат2", "", "2000"}, {"брат22", "", "2000"}},
         {{0, 2}, {5, 6}}},
        {"empty titles never match",
         {{"", "One", "2000"}, {"", "Two", "2000"}, {"!!!", "", "2000"}, {"???", "", "2000"}, {" ", "", "2000"}},
         {}},
    };
    // The case name goes into the failure message, so a failing expectation names its case.
    for (const auto& c : cases)
        EXPECT_EQ(Groups(c.Films), c.Expected) << c.Name;
}

// In "no year joins the first year shown only", row 1 has no year. It joins row 0 (2002), the
// first year shown, and so rows 2 and 3 (1972) form a group of their own. In the chain case, row 1
// joins row 0 through its title. Row 2 shares "Solaris" with row 1 but has another year, 2002, so
// it stays out.
TEST(LikelyDuplicates, YearsKeepRemakesApartAndAFilmWithoutAYearNeverJoinsTwoYears)
{
    const struct {
        const char* Name;
        std::vector<Titled> Films;
        GroupList Expected;
    } cases[] = {
        {"a remake is another film", {{"Солярис", "Solaris", "1972"}, {"Солярис", "Solaris", "2002"}}, {}},
        {"years compared without spaces", {{"Солярис", "", "72 "}, {"солярис", "", " 72"}}, {{0, 1}}},
        {"no year matches a year", {{"Солярис", "", "1972"}, {"Солярис", "", ""}}, {{0, 1}}},
        {"no years at all", {{"Солярис", "", ""}, {"Солярис", "", ""}, {"Солярис", "", " "}}, {{0, 1, 2}}},
        {"no year joins the first year shown only",
         {{"Солярис", "", "2002"}, {"Солярис", "", ""}, {"Солярис", "", "1972"}, {"Солярис", "", "1972"}},
         {{0, 1}, {2, 3}}},
        {"no year cannot chain two years through its two titles",
         {{"Солярис", "", "1972"}, {"Солярис", "Solaris", ""}, {"Другой", "Solaris", "2002"}}, {{0, 1}}},
        {"films without a year join each other through a year",
         {{"Сталкер", "", ""}, {"Сталкер", "Stalker", "1979"}, {"Зона", "Stalker", ""}}, {{0, 1, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Groups(c.Films), c.Expected) << c.Name;
}

// Groups come in the order their first member is shown, and members follow the shown order. With
// the order {3, 4, 1, 0, 5}, Сталкер gives {3, 1} and Брат gives {4, 0}. Row 2 is hidden, so it is
// left out, and row 5 has no partner. With {6, 2, 5}, row 2 is alone because its twins are hidden.
// An empty order yields no groups.
TEST(LikelyDuplicates, GroupsFollowTheShownOrderAndLeaveHiddenFilmsOut)
{
    const TCatalogueRows rows = RowsOf({{"Брат", "", "1997"},
                                        {"Сталкер", "", "1979"},
                                        {"брат", "", "1997"},
                                        {"Сталкер", "", "1979"},
                                        {"Брат!", "", "1997"},
                                        {"Ирония судьбы", "", "1975"},
                                        {"Ирония судьбы", "", "1975"}});
    EXPECT_EQ(Groups(rows, {3, 4, 1, 0, 5}), GroupList({{3, 1}, {4, 0}}));
    EXPECT_EQ(Groups(rows, {6, 2, 5}), GroupList({{6, 5}}));
    EXPECT_TRUE(Groups(rows, {}).empty());
}

// Rows 0, 2 and 3 are grouped even though their Ё and Е titles differ, and the title still counts
// as a differing column, because the texts differ. Comment and media differ too. The two identical
// Сталкер rows are grouped with no marked column.
TEST(LikelyDuplicates, TheColumnsWhoseTextsDifferAreMarked)
{
    TFilmRecord first = Film("Ёлки", "", "DVD");
    TFilmRecord second = first;
    second.Title = W("Елки");
    second.Comment = W("другой диск");
    TFilmRecord third = first;
    third.Media = 2;
    TFilmRecord same = Film("Сталкер", "Stalker");
    TCatalogueRows rows;
    for (const TFilmRecord& film : {first, same, second, third, same})
        rows.Append(film);
    // Every row is shown, in row order, so groups[0] is the group whose first member is row 0.
    const std::vector<TDuplicateGroup> groups = FindLikelyDuplicates({rows, {0, 1, 2, 3, 4}});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].Rows, std::vector<int>({0, 2, 3}));
    std::bitset<kColumnCount> differing;
    differing.set(ColTitle).set(ColComment).set(ColMedia);
    EXPECT_EQ(groups[0].DifferingColumns, differing);
    EXPECT_EQ(groups[1].Rows, std::vector<int>({1, 4}));
    EXPECT_TRUE(groups[1].DifferingColumns.none());
}

} // namespace
} // namespace kadrix
