// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_order.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <numeric>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// Rows whose `column` holds the given texts (UTF-8), in that order.
TCatalogueRows RowsWith(int column, const std::vector<const char*>& texts)
{
    // Each row starts from the same film, is turned into a row so that one column can be
    // overwritten with the W form of the text, and is turned back into a record to append.
    TCatalogueRows rows;
    for (const char* text : texts) {
        TFilmRow row = RecordToRow(Film("Фильм"));
        row[size_t(column)] = W(text);
        rows.Append(RowToRecord(row));
    }
    return rows;
}

std::vector<int> AllRows(const TCatalogueRows& rows)
{
    // The identity order 0, 1, … Count-1, which SortRows then permutes in place; three rows give
    // {0, 1, 2}.
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// The texts of `column` after sorting by it.
std::vector<QByteArray> SortedTexts(int column, const std::vector<const char*>& texts)
{
    const TCatalogueRows rows = RowsWith(column, texts);
    std::vector<int> order = AllRows(rows);
    SortRows(rows, order, column, MakeCatalogueCollator());
    std::vector<QByteArray> sorted;
    for (const int row : order)
        sorted.push_back(QByteArray(rows.Text(row, column).data(), qsizetype(rows.Text(row, column).size())));
    return sorted;
}

std::vector<QByteArray> Texts(const std::vector<const char*>& utf8)
{
    std::vector<QByteArray> texts;
    for (const char* text : utf8)
        texts.push_back(W(text));
    return texts;
}

TEST(SortRows, OrdersEveryColumnAsTextIgnoringLetterCase)
{
    struct Case {
        const char* what;
        int column;
        std::vector<const char*> texts;
        std::vector<const char*> sorted;
    };
    // Years and media compare as text, not numbers: "2001" comes before "87", and "10" before "2".
    // Ё sorts with Е, so "Ёж" falls between "Еда" and "Жук".
    const Case cases[] = {
        {"years as text", ColYear, {"87", "2001", "1999"}, {"1999", "2001", "87"}},
        {"media as text", ColMedia, {"9", "10", "2"}, {"10", "2", "9"}},
        {"empty text first", ColComment, {"b", "", "A"}, {"", "A", "b"}},
        {"Ё with Е", ColTitle, {"Яблоко", "Жук", "Ёж", "Еда"}, {"Еда", "Ёж", "Жук", "Яблоко"}},
        {"lower-case ё before Я", ColTitle, {"Яблоко", "ёж"}, {"ёж", "Яблоко"}},
        {"Latin ignoring case", ColOrigTitle, {"beta", "Gamma", "Alpha"}, {"Alpha", "beta", "Gamma"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedTexts(c.column, c.texts), Texts(c.sorted)) << c.what;
}

TEST(SortRows, PutsTitlesDifferingOnlyInLetterCaseNextToEachOther)
{
    const std::vector<QByteArray> sorted =
        SortedTexts(ColTitle, {"Матрица", "Брат", "МАТРИЦА", "Яблоко", "матрица", "Апельсин"});
    ASSERT_EQ(sorted.size(), 6u);
    EXPECT_EQ(sorted[0], W("Апельсин"));
    EXPECT_EQ(sorted[1], W("Брат"));
    // The three case variants take places 2 to 4 in an order the test leaves open, so each is
    // checked only after decoding and lower-casing.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Cp1251ToQString(sorted[size_t(i)]).toLower(), QString::fromUtf8("матрица")) << i;
    EXPECT_EQ(sorted[5], W("Яблоко"));
}

TEST(SortRows, SortingAgainGivesTheSameOrderForDistinctTexts)
{
    // Sorted as text the media are "1", "12", "255", "3", "7", which are rows 2, 1, 3, 0, 4.
    const TCatalogueRows rows = RowsWith(ColMedia, {"3", "12", "1", "255", "7"});
    const QCollator collator = MakeCatalogueCollator();
    std::vector<int> order = AllRows(rows);
    SortRows(rows, order, ColMedia, collator);
    const std::vector<int> once = order;
    // Every title is the same, so this sort may leave any order; because the media texts are
    // distinct, sorting by media again must still rebuild `once` exactly.
    SortRows(rows, order, ColTitle, collator);
    SortRows(rows, order, ColMedia, collator);
    EXPECT_EQ(order, once);
    EXPECT_EQ(once, (std::vector<int>{2, 1, 3, 0, 4}));
}

TEST(SortRows, AgreesWithCompareRows)
{
    const TCatalogueRows rows =
        RowsWith(ColTitle, {"ёлка", "Ель", "apple", "Äpfel", "", "Zebra", "зебра", "10", "9", "Ёж"});
    const QCollator collator = MakeCatalogueCollator();
    std::vector<int> order = AllRows(rows);
    SortRows(rows, order, ColTitle, collator);
    // Adjacent rows may tie but must never compare greater, so CompareRows and SortRows agree on
    // every neighbouring pair.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_LE(CompareRows(rows, order[i], order[i + 1], ColTitle, collator), 0) << i;
}

TEST(CompareRows, ComparesTheColumnTextsIgnoringLetterCase)
{
    const TCatalogueRows rows = RowsWith(ColGenre, {"драма", "Комедия", "ДРАМА"});
    const QCollator collator = MakeCatalogueCollator();
    EXPECT_LT(CompareRows(rows, 0, 1, ColGenre, collator), 0);
    EXPECT_GT(CompareRows(rows, 1, 0, ColGenre, collator), 0);
    // "драма" and "ДРАМА" differ only in letter case, so they compare equal.
    EXPECT_EQ(CompareRows(rows, 0, 2, ColGenre, collator), 0);
}

TEST(SelectAfterDelete, SelectsTheRowThatTookThePlaceOrTheNewLastRow)
{
    struct Case {
        int deleted;
        int remaining;
        int selected;
    };
    // The row at the deleted index is selected if one is left there, otherwise the new last row
    // (remaining - 1); with no rows left the result is -1.
    const Case cases[] = {
        {3, 4, 3},    // five rows, the fourth deleted
        {4, 4, 3},    // five rows, the last deleted
        {0, 4, 0},    // five rows, the first deleted
        {0, 1, 0},    // first of two
        {1, 1, 0},    // second of two
        {0, 0, -1},   // the only row
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelectAfterDelete(c.deleted, c.remaining), c.selected) << c.deleted << " of " << c.remaining + 1;
}

} // namespace
} // namespace kadrix
