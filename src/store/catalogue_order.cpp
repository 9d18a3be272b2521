/*
 * Sorts catalogue rows by the text of one column as the system locale collates it, ignoring case,
 * and picks the row to select after a deletion. Stored texts are Windows-1251 bytes and are turned
 * into Unicode before they are compared. SortRows builds one collation key per row first, then
 * sorts positions into the order by those keys, so each text is converted once rather than at
 * every comparison.
 */
#include "store/catalogue_order.h"

#include "store/cp1251.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace kadrix {

QCollator MakeCatalogueCollator()
{
    QLocale locale = QLocale::system();
    // The C locale collates by code point; English (United States) is the language-neutral
    // collation, which keeps "Ё" with "Е".
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

int CompareRows(const TCatalogueRows& rows, int a, int b, int column, const QCollator& collator)
{
    return collator.compare(Cp1251ToQString(rows.Text(a, column)), Cp1251ToQString(rows.Text(b, column)));
}

void SortRows(const TCatalogueRows& rows, std::vector<int>& order, int column, const QCollator& collator)
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(order.size());
    for (const int row : order)
        keys.push_back(collator.sortKey(Cp1251ToQString(rows.Text(row, column))));

    std::vector<int> ranks(order.size());
    std::iota(ranks.begin(), ranks.end(), 0);
    std::sort(ranks.begin(), ranks.end(),
              [&keys](int x, int y) { return keys[size_t(x)].compare(keys[size_t(y)]) < 0; });

    std::vector<int> sorted;
    sorted.reserve(order.size());
    for (const int rank : ranks)
        sorted.push_back(order[size_t(rank)]);
    order.swap(sorted);
}

int SelectAfterDelete(int deletedIndex, int remaining)
{
    if (remaining <= 0)
        return -1;
    // The same index now holds the next row, so it stays selected unless the last row went:
    // deleting index 4 of 5 leaves 4 rows and selects 3, and deleting the only row gives -1.
    return deletedIndex < remaining ? deletedIndex : deletedIndex - 1;
}

} // namespace kadrix
