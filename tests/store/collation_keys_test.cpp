// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_order.h"
#include "store/rows/collation_keys.h"
#include "store/rows/column_sort_keys.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"

#include <QCollatorSortKey>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace kadrix {
namespace {

using test::W;

// The collators the table must follow exactly: the program's own, three named locales, and one
// that compares accents from the end of the text.
struct NamedCollator {
    const char* name;
    // Kept beside the collator so that failure messages can name which one disagreed.
    QCollator collator;
};

std::vector<NamedCollator> Collators()
{
    // The program's own collator comes first; each locale collator is made case insensitive so
    // that it compares the way the program's does.
    std::vector<NamedCollator> collators{{"system", MakeCatalogueCollator()}};
    for (const char* locale : {"ru_RU", "en_US", "de_DE", "fr_CA"}) {
        QCollator collator{QLocale(QString::fromLatin1(locale))};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        collators.push_back({locale, collator});
    }
    return collators;
}

std::string Bytes(const QByteArray& text)
{
    // The length comes from the QByteArray, so embedded zero bytes are kept rather than ending the
    // string.
    return std::string(text.constData(), size_t(text.size()));
}

// Texts that sit close together in collation order.
std::vector<std::string> TrickyTexts()
{
    // Texts of ignorable bytes only (soft hyphen, controls), ahead of the empty text in row order.
    std::vector<std::string> texts = {"\xAD", "\x01", "\x01\x02", "\xAD\x1F\xAD"};
    for (const char* utf8 :
         {"", "Е", "Ё", "е", "ё", "Еж", "Ёж", "ёж", "ЕЖ", "еж", "Ежик", "Ёжик", "ёжик", "Еда", "Ель", "ёлка", "Ёлка",
          "ЕЁ", "ЁЕ", "еЁ", "Ёе", "ЁЁ", "ее", "Йод", "Иод", "йод", "Й", "И", "Ї", "І", "ї", "Ґ", "Г", "ґ", "Ў", "У",
          "Матрица", "матрица", "МАТРИЦА", "Мат", "Матр", "Матрицы", "Матрица 2", "Матрица-2", "Матрица: Перезагрузка",
          "Брат", "брат 2", "Брат-2", "Яблоко", "яблоко", "Я", "я", "Ь", "Ъ", "ъ", "Э", "Ю",
          "a", "A", "b", "B", "z", "Z", "Alpha", "alpha", "ALPHA", "Äpfel", "apple", "Apple", "Zebra", "зебра",
          "0", "1", "10", "2", "9", "87", "1999", "2001", "01", "1 ", " 1", "1.5", "1,5",
          ".", "..", "...", "…", "…a", "a…", "a...", ",", "-", "–", "—", "_", "'", "\"", "«", "»", "«Брат»",
          "!", "?", "(", ")", "[", "]", "#", "№", "№1", "No1", "no 1", "N", "™", "TM", "tm", "©", "®", "°", "±", "§",
          "¶", "€", "‰", "‹", "›", "„", "“", "”", "‘", "’", "•", "µ", "·", "l·l", "L·L", "ll", "l.l", "l·", "L·",
          "a b", "ab", " a", "a ", "a  b", "a\tb", "ch", "CH", "ci", "h", "hz",
          "Matrix Матрица", "Матрица Matrix", "The Matrix", "the matrix", "Ёж и Yozh"}) {
        // Each literal is converted by W and kept as raw bytes, the form MakeKey takes.
        texts.push_back(Bytes(W(utf8)));
    }
    // Bytes that no literal above spells: controls, the unassigned byte, no-break space, soft hyphen.
    for (const std::string& text :
         {std::string("\x01"), std::string("a\x01"), std::string("\x01" "a"), std::string("a\x7F" "b"),
          std::string("\x98"), std::string("a\x98"), std::string("a\xA0" "b"), std::string("\xA0"),
          std::string("a\xAD" "b"), std::string("ab\xAD"), std::string("\x00" "a", 2), std::string("\x09"),
          std::string("\x0A" "a"), std::string("\x1F")}) {
        // These are built with explicit lengths where needed, so the text that starts with a zero
        // byte keeps both of its bytes.
        texts.push_back(text);
    }
    // Texts at the 60-byte capacity, differing only in their last bytes.
    const std::string long59 = Bytes(W("Очень длинное название фильма, которое едва вм"));
    for (const char* tail : {"ещается", "ЕЩАЕТСЯ", "ёщается", "ещаетс.", "ещаетсЯ"}) {
        std::string text = long59 + Bytes(W(tail));
        // Anything past 60 bytes is cut off, so only the leading bytes of each tail that fit
        // within the capacity remain.
        text.resize(std::min<size_t>(text.size(), 60));
        texts.push_back(text);
    }
    return texts;
}

// Random texts over all 256 bytes, and random texts over a small alphabet that makes many near
// neighbours; a fixed seed keeps every run the same.
std::vector<std::string> RandomTexts(unsigned seed, int count)
{
    // std::mt19937 yields the same sequence for a given seed on every standard library, so a
    // failing text can be reproduced.
    std::mt19937 random(seed);
    const std::string alphabet =
        Bytes(W("аАеЕёЁжЖиИйЙяЯьЪ")) + "aAeElLzZ019 .,-" + std::string("\xA0\xAD\x85\xB7\x01", 5);
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
        // Even-indexed texts draw from all 256 bytes and odd ones from the alphabet. Every 50th
        // index is even, so the 60-byte texts are always drawn from all bytes; every other text is
        // 0 to 6 bytes long.
        const bool wide = i % 2 == 0;
        const size_t length = i % 50 == 0 ? 60 : size_t(random() % 7);
        std::string text;
        for (size_t j = 0; j < length; ++j)
            text += wide ? char(random() % 256) : alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    return texts;
}

std::vector<std::string> WideTable()
{
    std::vector<std::string> texts = TrickyTexts();
    // The tricky texts come first, followed by 2000 random ones drawn from a fixed seed.
    const std::vector<std::string> random = RandomTexts(20240611u, 2000);
    texts.insert(texts.end(), random.begin(), random.end());
    return texts;
}

// Rows whose comment column holds the texts, in order.
TCatalogueRows RowsWithComments(const std::vector<std::string>& texts)
{
    TCatalogueRows rows;
    rows.Reserve(int(texts.size()));
    for (const std::string& text : texts) {
        TFilmRecord film = test::Film("Фильм");
        // The raw bytes are set straight into the comment without W, so every byte value reaches
        // the stored record.
        film.Comment = QByteArray(text.data(), qsizetype(text.size()));
        rows.Append(film);
    }
    return rows;
}

// The order the collator's own sort keys give; of texts it finds equal, an empty one first, then
// row order.
std::vector<int> CollatorOrder(const TCatalogueRows& rows, std::vector<int> order, int column, const QCollator& collator)
{
    // The keys are indexed by row number, not by position in `order`, so the comparator can look
    // them up for any subset of rows.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(rows.Count()));
    for (int row = 0; row < rows.Count(); ++row)
        keys.push_back(collator.sortKey(Cp1251ToQString(rows.Text(row, column))));
    // Ties under the collator go to the empty text first and then to the lower row index. This
    // gives a strict total order with one expected result: "" and "\xAD" compare equal, yet ""
    // comes first even from a later row.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        const bool emptyA = rows.Text(a, column).empty();
        const bool emptyB = rows.Text(b, column).empty();
        return c < 0 || (c == 0 && (emptyA != emptyB ? emptyA : a < b));
    });
    return order;
}

std::vector<int> AllRows(const TCatalogueRows& rows)
{
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

int Sign(int value)
{
    // This maps any compare result to -1, 0 or 1, because both compare functions promise only the
    // sign.
    return (value > 0) - (value < 0);
}

TEST(CollationKeys, OrderEveryPairOfKeyedTextsAsTheCollatorDoes)
{
    const std::vector<std::string> texts = WideTable();
    for (const NamedCollator& named : Collators()) {
        const TCollationKeys table(named.collator);
        std::vector<std::string> keys;
        std::vector<QCollatorSortKey> collatorKeys;
        for (const std::string& text : texts) {
            // The buffer is sized by KeyCapacity for this text's length. A negative length means
            // the table leaves the text to the collator, and such texts are skipped along with
            // their collator keys, so both vectors stay in step.
            std::vector<unsigned char> key(TCollationKeys::KeyCapacity(text.size()));
            const int length = table.MakeKey(text, key.data());
            if (length < 0)
                continue;
            // Keeping the key in std::string makes compare() byte-wise lexicographic with bytes
            // taken as unsigned, which is the order the table's keys must have.
            keys.emplace_back(reinterpret_cast<const char*>(key.data()), size_t(length));
            collatorKeys.push_back(named.collator.sortKey(Cp1251ToQString(text)));
        }
        // At least three quarters of the texts must get a table key, so the check cannot pass by
        // declining most of them.
        ASSERT_GT(keys.size(), texts.size() * 3 / 4) << named.name;
        int disagreements = 0;
        // Every pair is compared, which is over a million pairs per collator; any single mismatch
        // in sign counts.
        for (size_t a = 0; a < keys.size(); ++a) {
            for (size_t b = a + 1; b < keys.size(); ++b) {
                if (Sign(keys[a].compare(keys[b])) != Sign(collatorKeys[a].compare(collatorKeys[b])))
                    ++disagreements;
            }
        }
        EXPECT_EQ(disagreements, 0) << named.name;
    }
}

TEST(CollationKeys, KeyTheLettersDigitsAndPunctuationOfTitlesWithoutTheCollator)
{
    const std::string everyday = Bytes(W("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя"))
        + "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,:;!?-'\"()&" + Bytes(W("«»–—№…"));
    for (const NamedCollator& named : Collators()) {
        if (std::string(named.name) == "fr_CA")
            continue;   // accents compared from the end leave Ё and ё to the collator
        const TCollationKeys table(named.collator);
        // Each byte is cast to unsigned char so that bytes above 0x7F are reported and checked as
        // 128 to 255, not as negative values.
        for (const char c : everyday)
            EXPECT_TRUE(table.IsModelled(static_cast<unsigned char>(c))) << named.name << " byte " << int(static_cast<unsigned char>(c));
    }
}

TEST(CollationKeys, LeaveTextsTheTableCannotOrderToTheCollator)
{
    const QCollator system = MakeCatalogueCollator();
    const TCollationKeys table(system);
    std::vector<unsigned char> key(TCollationKeys::KeyCapacity(8));
    // "l·" is one letter to the collator (Catalan), not "l" and a middle dot.
    EXPECT_EQ(table.MakeKey(Bytes(W("Col·lecció")), key.data()), -1);
    // The same word without the middle dot is ordered by the table.
    EXPECT_GE(table.MakeKey(Bytes(W("Collecció")), key.data()), 0);

    QCollator canadian{QLocale(QStringLiteral("fr_CA"))};
    canadian.setCaseSensitivity(Qt::CaseInsensitive);
    const TCollationKeys backwards(canadian);
    // The table built for this collator declines a text with Ё but still keys the same text with
    // Е.
    EXPECT_EQ(backwards.MakeKey(Bytes(W("Ёж")), key.data()), -1);
    EXPECT_GE(backwards.MakeKey(Bytes(W("Еж")), key.data()), 0);
}

TEST(CollationKeys, KeyIgnorableBytesAsNothing)
{
    const TCollationKeys table(MakeCatalogueCollator());
    std::vector<unsigned char> with(TCollationKeys::KeyCapacity(8));
    std::vector<unsigned char> without(TCollationKeys::KeyCapacity(8));
    // The explicit length keeps every raw byte. Dropping the ignorable ones must leave a key with
    // the same length and the same bytes as the key of "Abc".
    const int withLength = table.MakeKey(std::string("Ab\x01\xAD" "c\x98", 6), with.data());
    const int withoutLength = table.MakeKey("Abc", without.data());
    ASSERT_EQ(withLength, withoutLength);
    EXPECT_TRUE(std::equal(with.begin(), with.begin() + withLength, without.begin()));
    // The empty text and a text of ignorable bytes only both give a zero-length key.
    EXPECT_EQ(table.MakeKey("", with.data()), 0);
    EXPECT_EQ(table.MakeKey("\x01\x02", with.data()), 0);
}

TEST(SortRowsByKeys, GivesTheCollatorsOrderOnEveryColumnKind)
{
    const std::vector<std::string> texts = WideTable();
    const TCatalogueRows rows = RowsWithComments(texts);
    // The year (4 bytes) and media (one number byte) columns of the same rows hold cut and
    // numeric texts.
    TCatalogueRows shortRows;
    for (size_t i = 0; i < texts.size(); ++i) {
        TFilmRecord film = test::Film("Фильм");
        // The year keeps at most the first 4 bytes of each text, so the year column holds cut
        // texts.
        film.Year = QByteArray(texts[i].data(), qsizetype(std::min<size_t>(texts[i].size(), 4)));
        // The media byte is the text's first byte, or the row index modulo 256 when the text is
        // empty.
        film.Media = std::uint8_t(texts[i].empty() ? i % 256 : static_cast<unsigned char>(texts[i][0]));
        shortRows.Append(film);
    }
    for (const NamedCollator& named : Collators()) {
        struct Case {
            const TCatalogueRows& rows;
            int column;
        };
        for (const Case& c : {Case{rows, ColComment}, Case{shortRows, ColYear}, Case{shortRows, ColMedia}}) {
            std::vector<int> order = AllRows(c.rows);
            // Starting from the reversed order makes sure the result cannot come from the input
            // order, and ties must still end up in row order.
            std::reverse(order.begin(), order.end());
            SortRows(c.rows, order, c.column, named.collator);
            // The expected order starts from the identity, since CollatorOrder breaks ties by row
            // index and not by starting position.
            EXPECT_EQ(order, CollatorOrder(c.rows, AllRows(c.rows), c.column, named.collator))
                << named.name << " column " << c.column;
        }
    }
}

// The collator finds a text of ignorable bytes equal to the empty text; the empty text still
// comes first, whatever the rows' order, and both before every other text.
TEST(SortRowsByKeys, PutsEmptyTextsBeforeTextsOfIgnorableBytesOnly)
{
    const std::vector<std::string> texts = {"\xAD", "b", "\x01", "", "\x01\x02\xAD", "", "a"};
    const TCatalogueRows rows = RowsWithComments(texts);
    for (const NamedCollator& named : Collators()) {
        std::vector<int> order = AllRows(rows);
        SortRows(rows, order, ColComment, named.collator);
        ASSERT_EQ(order.size(), texts.size());
        // Rows 3 and 5 are the two empty texts, in row order. The last two are "a" (row 6) and "b"
        // (row 1), so the ignorable-only rows 0, 2 and 4 lie between them.
        EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 2), (std::vector<int>{3, 5})) << named.name;
        EXPECT_EQ(std::vector<int>(order.end() - 2, order.end()), (std::vector<int>{6, 1})) << named.name;
        // CompareRows applies the same rule as SortRows: an empty text comes before an
        // ignorable-only one even though the collator finds them equal.
        EXPECT_LT(CompareRows(rows, 3, 0, ColComment, named.collator), 0) << named.name;
        EXPECT_GT(CompareRows(rows, 2, 5, ColComment, named.collator), 0) << named.name;
    }
}

TEST(SortRowsByKeys, SortsTheShownRowsOnlyWithKeysMadeOnce)
{
    const TCatalogueRows rows = RowsWithComments(WideTable());
    const QCollator collator = MakeCatalogueCollator();
    // The keys are made once for the whole column, covering every row, and are then reused for
    // each sort of a subset.
    const TColumnSortKeys keys(rows, ColComment, collator);
    std::vector<int> shown;
    // Every third row is taken, counting down from the last, so the shown rows are a subset that
    // starts in reverse order.
    for (int row = rows.Count() - 1; row >= 0; row -= 3)
        shown.push_back(row);
    std::vector<int> order = shown;
    SortRows(rows, order, keys, collator);
    EXPECT_EQ(order, CollatorOrder(rows, shown, ColComment, collator));
    // Sorting again with the same keys, from an order that is already sorted, must give the same
    // result.
    SortRows(rows, order, keys, collator);
    EXPECT_EQ(order, CollatorOrder(rows, shown, ColComment, collator));
}

TEST(SortRowsByKeys, GivesTheCollatorsOrderForACatalogueLargeEnoughToShareOutTheWork)
{
    // Enough rows that keys are made and sorted on two threads, with some the collator keys.
    std::vector<std::string> texts = RandomTexts(7u, 40000);
    const std::vector<std::string> tricky = TrickyTexts();
    // Every 97th text is replaced by a tricky one, and every 1013th from index 5 gets a prefix the
    // program's table declines.
    for (size_t i = 0; i < texts.size(); i += 97)
        texts[i] = tricky[i % tricky.size()];
    for (size_t i = 5; i < texts.size(); i += 1013)
        texts[i] = Bytes(W("Col·lecció ")) + texts[i];
    const TCatalogueRows rows = RowsWithComments(texts);
    for (const NamedCollator& named : Collators()) {
        // Some of the texts are beyond the byte table, so the collator's own keys take part.
        const std::shared_ptr<const TCollationKeys> table = TCollationKeys::For(named.collator);
        // This guards the test's purpose: at least one text must be declined by the table, so that
        // the collator's own keys are mixed in with the table's.
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&table](const std::string& text) {
            std::vector<unsigned char> key(TCollationKeys::KeyCapacity(text.size()));
            return table->MakeKey(text, key.data()) < 0;
        })) << named.name;
        const TColumnSortKeys keys(rows, ColComment, named.collator);
        std::vector<int> order = AllRows(rows);
        SortRows(rows, order, keys, named.collator);
        EXPECT_EQ(order, CollatorOrder(rows, AllRows(rows), ColComment, named.collator)) << named.name;
    }
}

} // namespace
} // namespace kadrix
