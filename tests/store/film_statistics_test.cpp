// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_statistics.h"
#include "store/record/cp1251.h"
#include "store/reports/film_filter.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <utility>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// A film with the fields the statistics count; the rest as the builder makes them.
struct Counted {
    // Members follow the aggregate order, so a brace list fills genre, country, year and so on
    // from the front, and anything left out stays empty.
    const char* Genre = "";
    const char* Country = "";
    const char* Year = "";
    const char* Format = "";
    const char* Director = "";
    const char* Sound = "";
    const char* Length = "";
    const char* Size = "";
    // Each film counts as one medium unless the test says otherwise.
    std::uint8_t Media = 1;
};

Counted Measured(const char* length, const char* size, std::uint8_t media)
{
    return {"", "", "", "", "", "", length, size, media};
}

Counted YearOf(const char* year)
{
    return {"", "", year};
}

// Titles are numbered "1", "2" and so on, so no film reads as deleted and each has its own title.
// Sound is stored as the sound quality.
TCatalogueRows RowsOf(std::initializer_list<Counted> films)
{
    TCatalogueRows rows;
    int number = 0;
    for (const Counted& counted : films) {
        // Passing counted.Format keeps the format empty unless a test gives one, as the expected
        // format tables rely on.
        TFilmRecord film = Film(QByteArray::number(++number).constData(), "", counted.Format, counted.Media);
        film.Genre = W(counted.Genre);
        film.Country = W(counted.Country);
        film.Year = W(counted.Year);
        film.Director = W(counted.Director);
        film.SQuality = W(counted.Sound);
        film.Length = W(counted.Length);
        film.Size = W(counted.Size);
        rows.Append(film);
    }
    return rows;
}

std::vector<int> AllRows(const TCatalogueRows& rows)
{
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// A table as "value:count" texts in its order, "()" for films that give none, "(?)" for years
// of no decade, "(+N)" for the N values past the most a table lists, decades as their first year.
std::vector<std::string> Lines(const TCollectionStatistics& statistics, StatisticsTable table)
{
    std::vector<std::string> lines;
    for (const TStatisticsEntry& entry : statistics.Table(table)) {
        std::string value;
        switch (entry.Kind) {
        case EntryKind::Value:
            // Decade entries print their number (e.g. 1980); all other values print their text
            // converted from Windows-1251.
            value = table == StatisticsTable::Decade ? std::to_string(entry.Decade)
                                                     : Cp1251ToQString(entry.Value).toStdString();
            break;
        case EntryKind::NotGiven:
            value = "()";
            break;
        case EntryKind::NoDecade:
            value = "(?)";
            break;
        case EntryKind::Rest:
            // A Rest entry prints how many values it folds together, and its Count is the films
            // behind them.
            value = "(+" + std::to_string(entry.Values) + ")";
            break;
        }
        lines.push_back(value + ":" + std::to_string(entry.Count));
    }
    return lines;
}

using Table = std::vector<std::string>;

TEST(FilmStatistics, TotalsAddUpMediaLengthsAndSizesAndKeepEmptyApartFromUnreadable)
{
    // Totals: media 2 + 1 + 3 + 1 + 10 = 17; lengths 120 + 90 ("1:30" as h:mm) + 120 = 330
    // minutes. Sizes: 700 + 1536 ("1,5 ГБ") + 700 MB.
    const TCatalogueRows rows = RowsOf({
        Measured("120 мин", "700 MB", 2),
        Measured("1:30", "1,5 ГБ", 1),
        Measured("", "два DVD", 3),
        Measured("долго", "  ", 1),
        Measured("120 мин", "700 MB", 10),
    });
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics statistics = CollectStatistics({rows, order});
    EXPECT_EQ(statistics.Films, 5);
    EXPECT_EQ(statistics.Media, 17);
    EXPECT_EQ(statistics.Length.Sum, (120 + 90 + 120) * 60);
    EXPECT_EQ(statistics.Length.Read, 3);
    // Only an empty length is not given; "долго" counts as unreadable, apart from it.
    EXPECT_EQ(statistics.Length.NotGiven, 1);
    EXPECT_EQ(statistics.Length.Unreadable, 1);
    EXPECT_EQ(statistics.Size.Sum, std::int64_t(1400 + 1536) * 1024 * 1024);
    EXPECT_EQ(statistics.Size.Read, 3);
    // Blank text ("  ") counts as not given, while "два DVD" is unreadable.
    EXPECT_EQ(statistics.Size.NotGiven, 1);
    EXPECT_EQ(statistics.Size.Unreadable, 1);
}

TEST(FilmStatistics, ValuesCountTogetherIgnoringCaseYoAndSpacesShownAsSpeltMostOften)
{
    // Ties in the tables: at equal counts, a value lists before "()" (США:1 before ():1), and
    // blank text such as " " joins the "()" line.
    const TCatalogueRows rows = RowsOf({
        {"драма", "Россия", "", "DVD", "Рязанов", "Отличное"},
        {"Драма", " россия ", "", "dvd", "Рязанов", "отличное"},
        {"Драма ", "США", "", "DivX", "Фёдоров", "Отличное"},
        {"ДРАМА", "Россия", "", "DVD", "Федоров", ""},
        {"Комедия", "", "", "DVD", "ФЁДОРОВ", " "},
    });
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics statistics = CollectStatistics({rows, order});
    // Spellings: "Драма" twice (one with a space after it) beats the others once each.
    EXPECT_EQ(Lines(statistics, StatisticsTable::Genre), Table({"Драма:4", "Комедия:1"}));
    // " россия " is trimmed and folded into "Россия", which shows because it is spelled that way
    // twice.
    EXPECT_EQ(Lines(statistics, StatisticsTable::Country), Table({"Россия:3", "США:1", "():1"}));
    EXPECT_EQ(Lines(statistics, StatisticsTable::Format), Table({"DVD:4", "DivX:1"}));
    // Three spellings once each: the first seen is shown.
    EXPECT_EQ(Lines(statistics, StatisticsTable::Director), Table({"Фёдоров:3", "Рязанов:2"}));
    EXPECT_EQ(Lines(statistics, StatisticsTable::SoundQuality), Table({"Отличное:3", "():2"}));
}

TEST(FilmStatistics, AFieldListingSeveralValuesCountsUnderEachOnce)
{
    // ",", "/" and ";" separate values; a repeat within one field, as in "драма,, драма" or "Коэн,
    // Коэн", counts once; and a field of separators alone gives no value.
    const TCatalogueRows rows = RowsOf({
        {"драма, комедия", "Россия, Франция", "", "", "Коэн, Коэн"},
        {"Драма / Комедия", "Франция"},
        {"драма;комедия;ужасы"},
        {"драма,, драма"},
        {" , / "},
        {"научная фантастика"},
    });
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics statistics = CollectStatistics({rows, order});
    // "драма" is spelled in lowercase in three of its four films, hence the shown spelling;
    // "научная фантастика" stays one value with its inner space.
    EXPECT_EQ(Lines(statistics, StatisticsTable::Genre),
              Table({"драма:4", "комедия:3", "научная фантастика:1", "ужасы:1", "():1"}));
    EXPECT_EQ(Lines(statistics, StatisticsTable::Country), Table({"():4", "Франция:2", "Россия:1"}));
    EXPECT_EQ(Lines(statistics, StatisticsTable::Director), Table({"():5", "Коэн:1"}));
}

TEST(FilmStatistics, YearsAndDecadesCountEveryYearTextAndTheDecadeItBeginsWith)
{
    const TCatalogueRows rows = RowsOf({
        YearOf("1985"), YearOf("1985"), YearOf("1989"), YearOf("198?"), YearOf("2001"),
        YearOf("85"),   YearOf("?"),    YearOf(""),     YearOf(" "),    YearOf("0999"),
    });
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics statistics = CollectStatistics({rows, order});
    // Year texts are counted as written, with no check of form, and values of equal count sort
    // bytewise: "198?" follows "1989" because "?" is 0x3F, after "9", and "85" follows "2001".
    EXPECT_EQ(Lines(statistics, StatisticsTable::Year),
              Table({"1985:2", "():2", "0999:1", "1989:1", "198?:1", "2001:1", "85:1", "?:1"}));
    // The decade comes from the text's leading digits: "198?" joins 1980 and "0999" gives 990.
    // "85" and "?" have no decade, and at equal counts "(?)" lists before "()".
    EXPECT_EQ(Lines(statistics, StatisticsTable::Decade), Table({"1980:4", "(?):2", "():2", "990:1", "2000:1"}));
}

TEST(FilmStatistics, OnlyTheShownFilmsCountWhateverTheirOrder)
{
    const TCatalogueRows rows = RowsOf({
        {"драма", "", "", "", "", "", "90", "", 2},
        {"комедия", "", "", "", "", "", "100", "", 3},
        {"драма", "", "", "", "", "", "110", "", 4},
        {"ужасы", "", "", "", "", "", "?", "", 5},
    });
    // Rows 2, 0 and 1 are counted; row 3, with the unreadable "?", is not, so the unreadable count
    // stays 0.
    const std::vector<int> shown = {2, 0, 1};
    const TCollectionStatistics statistics = CollectStatistics({rows, shown});
    EXPECT_EQ(statistics.Films, 3);
    // Media 4 + 2 + 3 = 9 and lengths 110 + 90 + 100 = 300 minutes.
    EXPECT_EQ(statistics.Media, 9);
    EXPECT_EQ(statistics.Length.Sum, 300 * 60);
    EXPECT_EQ(statistics.Length.Unreadable, 0);
    EXPECT_EQ(Lines(statistics, StatisticsTable::Genre), Table({"драма:2", "комедия:1"}));

    const std::vector<int> none;
    // With no films shown, every table is empty: there is no "()" line either.
    const TCollectionStatistics empty = CollectStatistics({rows, none});
    EXPECT_EQ(empty.Films, 0);
    EXPECT_EQ(empty.Media, 0);
    for (const auto& table : empty.Tables)
        EXPECT_TRUE(table.empty());
}

TEST(FilmStatistics, ATableOfMoreValuesThanItListsKeepsTheFirstInOrderAndOneLineForTheRest)
{
    // 1,200 genres "Жанр 0000" to "Жанр 1199" (letter case varying, so only the folded values
    // order them, past their first eight bytes), genre i given by 1 + i % 3 films, in a mixed
    // order; and six films without a genre.
    constexpr int kGenres = 1200;
    std::vector<Counted> films;
    std::vector<std::string> genres;
    for (int turn = 0; turn < kGenres; ++turn) {
        // 7 and 1200 share no factor, so turn * 7 % 1200 reaches every genre from 0 to 1199
        // exactly once, in a scattered order.
        const int genre = turn * 7 % kGenres;
        for (int film = 0; film <= genre % 3; ++film) {
            char text[64];
            // Alternating "Жанр" and "жанр" across a genre's films: a genre of two films has one
            // of each, and the first seen, "Жанр", is shown.
            std::snprintf(text, sizeof text, "%s %04d", film % 2 ? "жанр" : "Жанр", genre);
            genres.emplace_back(text);
        }
    }
    for (const std::string& genre : genres)
        films.push_back({genre.c_str()});
    // Six films whose genre holds only separators give the "():6" line, which lists first as the
    // largest count.
    for (int film = 0; film < 6; ++film)
        films.push_back({" , "});
    TCatalogueRows rows;
    int number = 0;
    for (const Counted& counted : films) {
        TFilmRecord film = Film(QByteArray::number(++number).constData());
        film.Genre = W(counted.Genre);
        rows.Append(film);
    }
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics statistics = CollectStatistics({rows, order});

    // Most films first, then by value: the 400 genres of 3 films, the 400 of 2, then of those of
    // one film the first 200 by value; the 200 others are one line of 200 films, at the end.
    Table expected = {"():6"};
    for (int films = 3; films >= 1; --films) {
        // The loop stops once expected holds kMostTableValues + 1 lines. With 400 + 400 + 200
        // values pushed, the hard-coded "(+200)" line only holds if kMostTableValues is 1000.
        for (int genre = films - 1; genre < kGenres && expected.size() <= size_t(kMostTableValues); genre += 3) {
            char line[64];
            std::snprintf(line, sizeof line, "Жанр %04d:%d", genre, films);
            expected.push_back(line);
        }
    }
    expected.push_back("(+200):200");
    EXPECT_EQ(Lines(statistics, StatisticsTable::Genre), expected);
    const TStatisticsEntry& rest = statistics.Table(StatisticsTable::Genre).back();
    EXPECT_EQ(rest.Kind, EntryKind::Rest);
    // The Rest line stands for many values, so it has no search word.
    EXPECT_TRUE(SearchWordFor(StatisticsTable::Genre, rest).isEmpty());
    // Tables of fewer values have no such line.
    EXPECT_EQ(Lines(statistics, StatisticsTable::Country), Table({"Россия:" + std::to_string(rows.Count())}));
}

TEST(FilmStatistics, ALongCountReportsHowFarItIsAndStopsWhenTold)
{
    TCatalogueRows rows;
    for (int film = 0; film < 5000; ++film) {
        TFilmRecord made = Film(QByteArray::number(film).constData());
        // Years and lengths vary so the tables and sums have real work over 5000 rows.
        made.Year = QByteArray::number(1900 + film % 120);
        made.Length = QByteArray::number(film % 200);
        rows.Append(made);
    }
    const std::vector<int> order = AllRows(rows);
    const TCollectionStatistics whole = CollectStatistics({rows, order});

    std::vector<std::pair<std::int64_t, std::int64_t>> told;
    // The callback receives (done, total) and returns whether to go on; returning true every time
    // must not change the result.
    const TCollectionStatistics reported = CollectStatistics({rows, order}, [&](std::int64_t done, std::int64_t total) {
        told.emplace_back(done, total);
        return true;
    });
    ASSERT_FALSE(told.empty());
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_GT(told[i].first, i ? told[i - 1].first : 0);
        // Progress is strictly increasing and always below a fixed total, so done never equals
        // total here.
        EXPECT_LT(told[i].first, told[i].second);
        EXPECT_EQ(told[i].second, told.front().second);
    }
    EXPECT_FALSE(reported.Cancelled);
    EXPECT_EQ(reported.Films, whole.Films);
    EXPECT_EQ(reported.Length.Sum, whole.Length.Sum);
    for (int table = 0; table < kStatisticsTables; ++table)
        EXPECT_EQ(Lines(reported, StatisticsTable(table)), Lines(whole, StatisticsTable(table)));

    int asked = 0;
    // Returning false stops the count at the first report, and Cancelled marks the result as
    // partial.
    const TCollectionStatistics stopped = CollectStatistics({rows, order}, [&](std::int64_t, std::int64_t) {
        ++asked;
        return false;
    });
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_FALSE(whole.Cancelled);
}

TEST(FilmStatistics, EachEntrysSearchWordShowsExactlyTheFilmsItCounts)
{
    // Every text fits its field. Values inside others, values with spaces, quotes, separators and a closing "*", years of
    // no decade; the last film is not shown.
    const TCatalogueRows rows = RowsOf({
        {"драма", "Россия", "1985", "DVD", "Рязанов", "Dolby Digital 5.1"},
        {"военная драма", "Россия, Франция", "198?", "DVD-5", "Эльдар Рязанов", "Dolby"},
        {"мелодрама / драма", "Франция", "1989", "DVD 5", "Рязанов, Брагинский", "dolby digital"},
        {"Научная фантастика", "США", "85", "\"VHS\"", "", "5*"},
        {"научная  фантастика", "", "?", "A:B", "Коэн", "5"},
        {"", "СССР", "", "DVD*", "коэн", ""},
        {"драма; ДРАМА", "россия", "2001", "=DVD", "Федоров", "Отличное"},
        {"ёлки", "ссср", "2001", "", "Фёдоров", "хорошее"},
        {"драма", "Россия", "1985", "DVD", "Рязанов", "5"},
    });
    // Row 8 repeats row 0's values but is not shown, so neither the counts nor the filter check
    // below include it.
    const std::vector<int> order = {7, 6, 5, 4, 3, 2, 1, 0};
    const TCollectionStatistics statistics = CollectStatistics({rows, order});
    for (int table = 0; table < kStatisticsTables; ++table) {
        const StatisticsTable which = StatisticsTable(table);
        ASSERT_FALSE(statistics.Table(which).empty());
        for (const TStatisticsEntry& entry : statistics.Table(which)) {
            const QString word = SearchWordFor(which, entry);
            // A year with no decade cannot be searched, so its word must be empty.
            if (entry.Kind == EntryKind::NoDecade) {
                EXPECT_TRUE(word.isEmpty());
                continue;
            }
            const TFilmFilter filter(word);
            int matching = 0;
            // The search word must select exactly the counted films among those shown, so values
            // inside others (such as "драма" inside "военная драма"), quotes, ":" and a closing
            // "*" must not widen or narrow it.
            for (const int row : order)
                matching += filter.Matches(rows, row) ? 1 : 0;
            EXPECT_EQ(matching, entry.Count) << "table " << table << ": " << word.toStdString();
        }
    }
    // The largest decade, 1980, is searched as a whole value with a prefix; the last sound entry
    // is the "()" line, searched as "=" with no value.
    EXPECT_EQ(SearchWordFor(StatisticsTable::Decade, statistics.Table(StatisticsTable::Decade).front()),
              QStringLiteral("год:=198*"));
    EXPECT_EQ(SearchWordFor(StatisticsTable::SoundQuality, statistics.Table(StatisticsTable::SoundQuality).back()),
              QStringLiteral("качество_звука:="));
}

} // namespace
} // namespace kadrix
