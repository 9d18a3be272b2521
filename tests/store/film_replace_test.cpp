// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_replace.h"

#include "store/record/cp1251.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// Three films: one with a "ё", one with Latin texts, one whose genre lists two values.
TCatalogueRows ThreeFilms()
{
    // The expectations below show what the builder fills in by default: every film's Country is
    // "Россия", and any Comment not set here is "комментарий".
    TFilmRecord hedgehog = Film("Ёжик в тумане", "", "DivX");
    hedgehog.Genre = W("Мультфильм");
    hedgehog.Comment = W("ещё раз, ЕЩЁ раз");
    TFilmRecord alien = Film("Чужой", "Alien", "divx");
    alien.Director = "Ridley Scott";
    alien.Genre = W("ужасы");
    TFilmRecord stalker = Film("Сталкер", "Stalker", "DVD");
    stalker.Genre = W("Драма, фантастика");
    stalker.Director = W("Андрей Тарковский");
    // Rows come out in append order: 0 hedgehog, 1 alien, 2 stalker.
    TCatalogueRows rows;
    for (const TFilmRecord& film : {hedgehog, alien, stalker})
        rows.Append(film);
    return rows;
}

std::vector<int> AllInOrder(const TCatalogueRows& rows)
{
    // Every row index from 0 to Count() - 1 in order, so the plan sees the whole catalogue; an
    // empty catalogue gives an empty order.
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// A query is substring mode unless whole is passed; Find and ReplaceWith are read from UTF-8
// literals.
TReplaceQuery Query(int column, const char* find, const char* with, bool whole = false)
{
    TReplaceQuery query;
    query.Column = column;
    query.Find = QString::fromUtf8(find);
    query.ReplaceWith = QString::fromUtf8(with);
    query.WholeValue = whole;
    return query;
}

// Each change as "row:column:after", with its problem when it has one.
std::vector<std::string> Described(const TReplacePlan& plan)
{
    std::vector<std::string> described;
    for (const TFieldChange& change : plan.Changes) {
        // After holds Windows-1251 bytes, so it is converted before printing; a change with no
        // problem has no " !N" suffix, e.g. "0:5:AVI".
        std::string text = std::to_string(change.Row) + ":" + std::to_string(change.Column) + ":"
                         + Cp1251ToQString(change.After).toStdString();
        if (change.Problem != ReplaceProblem::None)
            text += " !" + std::to_string(int(change.Problem));
        described.push_back(text);
    }
    return described;
}

TEST(PlanReplace, FindsAsTheSearchDoesAndReplacesTheWholeValueOrEveryOccurrence)
{
    const TCatalogueRows rows = ThreeFilms();
    // kAllFields makes the query search every column instead of one.
    const int all = TReplaceQuery::kAllFields;
    const struct {
        const char* What;
        TReplaceQuery Query;
        std::vector<std::string> Changes;
    } cases[] = {
        {"one field, letter case ignored", Query(ColFormat, "DIVX", "AVI"), {"0:5:AVI", "1:5:AVI"}},
        {"a whole value only where it is the whole value", Query(ColGenre, "фантастика", "sci-fi", true), {}},
        {"a whole value, case ignored", Query(ColGenre, "ДРАМА, ФАНТАСТИКА", "Драма", true), {"2:2:Драма"}},
        {"every occurrence inside the text", Query(ColGenre, "фантастика", "sci-fi"), {"2:2:Драма, sci-fi"}},
        {"ё found by е and е by ё, every one of them", Query(ColComment, "еще", "снова"), {"0:16:снова раз, снова раз"}},
        {"е found by ё", Query(ColTitle, "ежик", "Ёж"), {"0:0:Ёж в тумане"}},
        {"Latin case", Query(ColDirector, "ridley", "R."), {"1:8:R. Scott"}},
        {"all fields", Query(all, "а", "А"),
         {"0:0:Ёжик в тумАне", "0:16:ещё рАз, ЕЩЁ рАз", "1:2:ужАсы", "1:16:комментАрий", "2:0:СтАлкер",
          "2:2:ДрАмА, фАнтАстикА", "2:8:Андрей ТАрковский", "2:16:комментАрий"}},
        {"all fields, whole values", Query(all, "россия", "СССР", true), {"0:3:СССР", "1:3:СССР", "2:3:СССР"}},
        {"spaces around a whole value do not count", Query(ColFormat, " dvd ", "DVD-5", true), {"2:5:DVD-5"}},
        {"an empty whole value finds the empty fields", Query(ColOrigTitle, "", "?", true), {"0:1:?"}},
        {"an empty text to find changes nothing", Query(all, "", "x"), {}},
        {"replacing a text by itself changes nothing", Query(ColFormat, "DVD", "DVD"), {}},
        {"letter case alone is a change", Query(ColFormat, "divx", "DivX"), {"1:5:DivX"}},
        {"a text no field can hold is found nowhere", Query(all, "☺", "x"), {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels any failing expectation with the case's description.
        SCOPED_TRACE(c.What);
        // Changes list in plan order, row by row and column by column within a row, as the "all
        // fields" case shows.
        EXPECT_EQ(Described(PlanReplace({rows, AllInOrder(rows)}, c.Query)), c.Changes);
    }
}

TEST(PlanReplace, ActsOnTheShownFilmsInTheOrderShown)
{
    const TCatalogueRows rows = ThreeFilms();
    // Only rows 2 and 0 are shown, in that order, and the plan follows it rather than row order.
    const std::vector<int> shown{2, 0};
    const TReplacePlan plan = PlanReplace({rows, shown}, Query(ColCountry, "Россия", "СССР"));
    EXPECT_EQ(Described(plan), (std::vector<std::string>{"2:3:СССР", "0:3:СССР"}));
    ASSERT_EQ(plan.Films.size(), 2u);
    EXPECT_EQ(plan.Films[0].Row, 2);
    EXPECT_EQ(plan.Films[1].Row, 0);
    // Each film keeps its catalogue position as TCatalogueRows reports it, besides its row index.
    EXPECT_EQ(plan.Films[0].Position, rows.Position(2));
    // With no problem, both planned films count as written even without cutting.
    EXPECT_EQ(plan.WrittenFilms(false), 2);
}

TEST(PlanReplace, ChangesThatCannotBeStoredLeaveTheirFilmsOutAndOnlyCutsMayBeChosen)
{
    TCatalogueRows rows;
    TFilmRecord untitled = Film("", "Only", "DVD");
    // Row 0 has both titles; row 1 has only the original title, which matters for the NoTitle
    // cases.
    rows.Append(Film("Один", "One", "DVD"));
    rows.Append(untitled);
    const std::vector<int> order = AllInOrder(rows);
    const struct {
        const char* What;
        TReplaceQuery Query;
        ReplaceProblem Problem;   // of every film changed
        int Written;              // films written without and with the cut
        // Only a Cut problem is written, and only when WrittenFilms is told to cut. NotCp1251,
        // NotANumber and NoTitle are never written, and all three count as unstorable.
        int WrittenCut;
    } cases[] = {
        {"a year longer than its four bytes", Query(ColYear, "1999", "1999-2000"), ReplaceProblem::Cut, 0, 2},
        {"a title past 60 bytes", Query(ColTitle, "Один", QByteArray(70, 'x').constData()), ReplaceProblem::Cut, 0, 1},
        {"a character Windows-1251 lacks", Query(ColFormat, "DVD", "DVD™★"), ReplaceProblem::NotCp1251, 0, 0},
        {"media that is no number", Query(ColMedia, "1", "один"), ReplaceProblem::NotANumber, 0, 0},
        {"media past 255", Query(ColMedia, "1", "256"), ReplaceProblem::NotANumber, 0, 0},
        {"media as a number", Query(ColMedia, "1", "12"), ReplaceProblem::None, 2, 2},
        {"no title left", Query(ColOrigTitle, "Only", ""), ReplaceProblem::NoTitle, 0, 0},
        {"a title left", Query(ColOrigTitle, "One", ""), ReplaceProblem::None, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TReplacePlan plan = PlanReplace({rows, order}, c.Query);
        ASSERT_FALSE(plan.Films.empty());
        for (const TFilmChanges& film : plan.Films)
            EXPECT_EQ(film.Problem, c.Problem);
        EXPECT_EQ(plan.WrittenFilms(false), c.Written);
        EXPECT_EQ(plan.WrittenFilms(true), c.WrittenCut);
        // CutFilms and UnstorableFilms tally films, not changes: each film here has a single
        // problem, so the counts equal the number of films or zero.
        EXPECT_EQ(plan.CutFilms, c.Problem == ReplaceProblem::Cut ? int(plan.Films.size()) : 0);
        EXPECT_EQ(plan.UnstorableFilms,
                  c.Problem == ReplaceProblem::Cut || c.Problem == ReplaceProblem::None ? 0 : int(plan.Films.size()));
    }
}

TEST(PlanReplace, AFilmWithOneUnstorableChangeIsLeftOutWholeAndItsRecordIsWrittenCut)
{
    TCatalogueRows rows;
    TFilmRecord film = Film("Один", "One", "DVD");
    film.Comment = "a";
    // Latin "a" is put into fields whose limits differ: "abcdef" fits the Comment's 60 bytes but
    // not the Year's 4.
    film.Year = "a";
    // Actors and SFormat are set to "x" so that only the Comment and the Year contain "a", which
    // gives a ChangeCount of 2.
    film.Actors = "x";
    film.SFormat = "x";
    rows.Append(film);
    const std::vector<int> order{0};
    // The year is cut, the comment fits: the film is written only when cutting is chosen.
    const TReplacePlan plan = PlanReplace({rows, order}, Query(TReplaceQuery::kAllFields, "a", "abcdef"));
    ASSERT_EQ(plan.Films.size(), 1u);
    EXPECT_EQ(plan.Films[0].Problem, ReplaceProblem::Cut);
    EXPECT_EQ(plan.Films[0].ChangeCount, 2);
    // RecordAfter applies the planned changes to the film's record; the cut of the year only shows
    // after encoding.
    const TFilmRecord after = plan.RecordAfter(rows, plan.Films[0]);
    EXPECT_EQ(after.Comment, "abcdef");
    const TFilmRecord stored = DecodeFilmRecord(EncodeFilmRecord(after).data());
    // Encoding keeps the first 4 bytes of "abcdef", the Year's capacity.
    EXPECT_EQ(stored.Year, "abcd");
    EXPECT_EQ(stored.Title, W("Один"));
}

} // namespace
} // namespace kadrix
