// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_order.h"
#include "store/rows/kept_order.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// A catalogue as the file holds it: each film's record position and title (UTF-8).
struct StoredFilm {
    // Given to Append as the row's place in the file; the cases below vary it to stand for records
    // rewritten at the end or added where deleted ones stood.
    std::int64_t Position;
    QByteArray Title;   // Windows-1251
};

// Every row starts from the same template film, so rows differ only in title and position, and
// every row carries a position, which Apply needs: the unpositioned rows in
// IsNotUsedWhereItCannotServe are refused.
TCatalogueRows Load(const std::vector<StoredFilm>& films)
{
    TCatalogueRows rows;
    for (const StoredFilm& film : films) {
        TFilmRow row = RecordToRow(Film("Фильм"));
        // The title is set on the row and turned back into a record with RowToRecord, so it is
        // stored as a loaded row would give it back.
        row[ColTitle] = film.Title;
        rows.Append(RowToRecord(row), film.Position);
    }
    return rows;
}

// The reference order is a full sort of the indices 0 to Count-1 by title with the catalogue
// collator; every kept order is checked against it. Three rows, for example, start as {0, 1, 2}
// before the sort.
std::vector<int> SortedByTitle(const TCatalogueRows& rows)
{
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    SortRows(rows, order, ColTitle, MakeCatalogueCollator());
    return order;
}

// Positions follow list order: kTitles gives 20 films at positions 0 to 19, so a film added at 20
// or later lies after all of them.
std::vector<StoredFilm> Films(const std::vector<const char*>& titles)
{
    std::vector<StoredFilm> films;
    for (const char* title : titles)
        films.push_back({std::int64_t(films.size()), W(title)});
    return films;
}

// Texts the collator finds equal or nearly so, an empty one and one of ignorable bytes only.
const std::vector<const char*> kTitles = {
    "Солярис", "солярис", "Alien", "", "\u00AD", "Ёлки", "Елки", "alien", "Сталкер", "Zorro",
    "Сталкер", "", "Brazil", "\x01", "Адмирал", "Солярис", "Яблоко", "ёлки", "Ц", "Brazil",
};

TEST(KeptOrder, AReloadGivesTheOrderOfAFullSortWhateverChangedInTheFile)
{
    struct Case {
        const char* what;
        void (*change)(std::vector<StoredFilm>& films);
    };
    const Case cases[] = {
        {"nothing changed", [](std::vector<StoredFilm>&) {}},
        {"a title changed", [](std::vector<StoredFilm>& films) { films[2].Title = W("Яга"); }},
        {"a title made equal to others", [](std::vector<StoredFilm>& films) { films[9].Title = W("Солярис"); }},
        {"a title emptied", [](std::vector<StoredFilm>& films) { films[0].Title = W(""); }},
        {"an empty title filled", [](std::vector<StoredFilm>& films) { films[3].Title = W("\u00AD"); }},
        {"a film added at the end", [](std::vector<StoredFilm>& films) { films.push_back({20, W("Брат")}); }},
        {"an added film equal to the first",
         [](std::vector<StoredFilm>& films) { films.push_back({25, W("Солярис")}); }},
        {"the first film deleted", [](std::vector<StoredFilm>& films) { films.erase(films.begin()); }},
        {"a middle film deleted", [](std::vector<StoredFilm>& films) { films.erase(films.begin() + 10); }},
        {"a film deleted and another added",
         [](std::vector<StoredFilm>& films) {
             films.erase(films.begin() + 5);
             films.push_back({20, W("Елки")});
         }},
        {"a changed film rewritten at the end",
         [](std::vector<StoredFilm>& films) {
             films.erase(films.begin() + 14);
             films.push_back({30, W("Адмирал")});
         }},
        {"another catalogue at the same positions",
         [](std::vector<StoredFilm>& films) {
             for (StoredFilm& film : films)
                 film.Title = W("Другой");
         }},
    };
    // The kept order is always taken from the unchanged catalogue, and each case changes a fresh
    // copy of it, so no case depends on another.
    const TCatalogueRows before = Load(Films(kTitles));
    const QCollator collator = MakeCatalogueCollator();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<StoredFilm> films = Films(kTitles);
        c.change(films);
        const TCatalogueRows after = Load(films);

        // Built anew for each case from the unchanged rows and their sorted order, so every case
        // starts from the same kept order.
        KeptOrder kept(before, SortedByTitle(before), ColTitle);
        std::vector<int> order;
        // Apply reports whether it could give an order; for each of these changes it must, and its
        // result must equal a fresh full sort of the changed rows.
        ASSERT_TRUE(kept.Apply(after, order, collator));
        EXPECT_EQ(order, SortedByTitle(after));
    }
}

TEST(KeptOrder, ManyRandomChangesInALargeCatalogueGiveTheOrderOfAFullSort)
{
    std::mt19937 random(2026);
    const char* words[] = {"Ёж", "ель", "Ель", "Alien", "alien", "", "\u00AD", "Сад", "сад", "Z", "Я", "Ясли"};
    const auto title = [&] {
        QByteArray text;
        // n counts down from random() % 3 to 0, so a title joins one to three words: n = 2 gives
        // three words, n = 0 gives one.
        for (int n = int(random() % 3); n >= 0; --n)
            text += W(words[random() % std::size(words)]);
        return text;
    };
    std::vector<StoredFilm> films;
    for (int i = 0; i < 5000; ++i)
        films.push_back({std::int64_t(i) * 2, title()});
    const TCatalogueRows before = Load(films);
    KeptOrder kept(before, SortedByTitle(before), ColTitle);

    for (int i = 0; i < 30; ++i)
        films[random() % films.size()].Title = title();
    for (int i = 0; i < 10; ++i)
        films.erase(films.begin() + std::ptrdiff_t(random() % films.size()));
    for (int i = 0; i < 10; ++i) {   // added where deleted records stood, and at the end
        // Positions 1, 1995, 3989, up to 17947: odd, so none equals a stored one, and those from
        // 11965 on lie past the last stored film at 9998. Inserting before the first greater
        // position keeps the list in position order.
        const StoredFilm added{std::int64_t(1994 * i) + 1, title()};
        const auto place = std::find_if(films.begin(), films.end(),
                                        [&](const StoredFilm& film) { return film.Position > added.Position; });
        films.insert(place, added);
    }
    // A last film at 20000, beyond every other, as a plain append.
    films.push_back({20000, title()});
    const TCatalogueRows after = Load(films);

    std::vector<int> order;
    // The kept order was taken before all of these changes, yet Apply must still match a full sort
    // of the 5,001 rows now loaded.
    ASSERT_TRUE(kept.Apply(after, order, MakeCatalogueCollator()));
    EXPECT_EQ(order, SortedByTitle(after));
}

TEST(KeptOrder, EachReloadAfterTheFirstKeepsTheOrderTheReloadBeforeGave)
{
    const QCollator collator = MakeCatalogueCollator();
    std::vector<StoredFilm> films = Films(kTitles);
    const TCatalogueRows first = Load(films);
    KeptOrder kept(first, SortedByTitle(first), ColTitle);
    // Each reload checks Apply against a full sort, then passes the new order to Keep, so the next
    // Apply starts from this reload's order rather than the first one.
    const auto reload = [&](const TCatalogueRows& rows) {
        std::vector<int> order;
        EXPECT_TRUE(kept.Apply(rows, order, collator));
        EXPECT_EQ(order, SortedByTitle(rows));
        kept.Keep(order);
    };

    const QByteArray original = films[4].Title;
    films[4].Title = W("Аист");
    reload(Load(films));
    // The text is that of the first Keep, but the order kept now comes from the reload that saw
    // the other title.
    films[4].Title = original;   // back to the text it had when the order was first kept
    films.push_back({40, W("Солярис")});
    reload(Load(films));
    films.erase(films.begin());
    films[8].Title = W("");
    reload(Load(films));

    // A row taken off the table, as a delete does, then back after the reload (its delete undone).
    const TCatalogueRows rows = Load(films);
    std::vector<int> shown = SortedByTitle(rows);
    // Sorted place 3 is dropped, as a delete takes a row off the table; the same rows are then
    // reloaded, and Apply must put that row back where a full sort does.
    shown.erase(shown.begin() + 3);
    kept.Keep(shown);
    reload(rows);
}

TEST(KeptOrder, ARowLeftOutOfTheKeptOrderIsPlacedAsAChangedOne)
{
    // As after a delete that took the row off the table but not out of the file.
    const TCatalogueRows rows = Load(Films(kTitles));
    std::vector<int> shown = SortedByTitle(rows);
    // The kept order then has 19 entries for 20 rows, yet Apply must still give all 20 in
    // full-sort order.
    shown.erase(shown.begin() + 7);
    KeptOrder kept(rows, shown, ColTitle);

    std::vector<int> order;
    ASSERT_TRUE(kept.Apply(rows, order, MakeCatalogueCollator()));
    EXPECT_EQ(order, SortedByTitle(rows));
}

TEST(KeptOrder, IsNotUsedWhereItCannotServe)
{
    const QCollator collator = MakeCatalogueCollator();
    const TCatalogueRows rows = Load(Films(kTitles));
    KeptOrder kept(rows, SortedByTitle(rows), ColTitle);
    // Holds a value no real order gives, so the last check can show a refused Apply leaves its
    // output as it was.
    std::vector<int> untouched = {42};

    TCatalogueRows unpositioned;
    // Appended with no position, unlike the rows Load builds.
    unpositioned.Append(Film("Солярис"));
    EXPECT_FALSE(kept.Apply(unpositioned, untouched, collator)) << "rows not loaded from a file";
    EXPECT_TRUE(KeptOrder(unpositioned, {0}, ColTitle).IsEmpty());

    std::vector<StoredFilm> many = Films(kTitles);
    // 100 films at positions 100 to 199, all after the 20 stored ones and all with the same title,
    // added to the catalogue at once.
    for (int i = 0; i < 100; ++i)
        many.push_back({100 + i, W("Новый")});
    EXPECT_FALSE(kept.Apply(Load(many), untouched, collator)) << "more changed rows than placing them is worth";
    EXPECT_EQ(untouched, std::vector<int>{42});
}

} // namespace
} // namespace kadrix
