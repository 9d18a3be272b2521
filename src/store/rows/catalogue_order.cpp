// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_order.h"

#include "store/record/cp1251.h"
#include "store/run_aside.h"

#include <QLocale>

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

std::future<void> LearnCollationAhead(const QCollator& collator)
{
    // Once learnt, the table serves every later sort; each reload needs no thread for it.
    if (!TCollationKeys::NeedsLearning(collator))
        return {};
    // A collator of its own: copies share their state, which is not for two threads at once.
    QCollator own(collator.locale());
    own.setCaseSensitivity(collator.caseSensitivity());
    own.setNumericMode(collator.numericMode());
    own.setIgnorePunctuation(collator.ignorePunctuation());
    return RunAside([own = std::move(own)] { TCollationKeys::For(own); });
}

int CompareRows(const TCatalogueRows& rows, int a, int b, int column, const QCollator& collator)
{
    const std::string_view textA = rows.Text(a, column);
    const std::string_view textB = rows.Text(b, column);
    // An empty text sorts before any non-empty one, even one the collator finds equal to it.
    if (textA.empty() != textB.empty())
        return textA.empty() ? -1 : 1;
    return collator.compare(Cp1251ToQString(textA), Cp1251ToQString(textB));
}

void SortRows(const TCatalogueRows& rows, std::vector<int>& order, int column, const QCollator& collator)
{
    SortRows(rows, order, TColumnSortKeys(rows, column, collator), collator);
}

void SortRows(const TCatalogueRows& rows, std::vector<int>& order, const TColumnSortKeys& keys,
              const QCollator& collator)
{
    keys.Sort(rows, order, collator);
}

int SelectAfterDelete(int deletedIndex, int remaining)
{
    if (remaining <= 0)
        return -1;
    return deletedIndex < remaining ? deletedIndex : deletedIndex - 1;
}

} // namespace kadrix
