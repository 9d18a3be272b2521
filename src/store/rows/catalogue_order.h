// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order of the rows shown and the selection after a delete. The rows are never moved: an
// order is a list of row indices into a TCatalogueRows.
#include "store/rows/catalogue_rows.h"
#include "store/rows/column_sort_keys.h"

#include <QCollator>
#include <future>
#include <vector>

namespace kadrix {

// The comparison for sorting: the system locale, ignoring letter case. Where the system names
// no locale (C or POSIX) it is the language-neutral collation, never code-point order.
QCollator MakeCatalogueCollator();

// Learns the collator's key table (which the first sort by a collator needs) on another thread,
// so that it can be learnt while other work goes on; the future is ready when it is learnt. It
// is empty when the table is learnt already or being learnt. Without a thread to be had, the
// table is learnt before this returns.
std::future<void> LearnCollationAhead(const QCollator& collator);

// Compares the texts of `column` in rows a and b: negative, zero or positive.
int CompareRows(const TCatalogueRows& rows, int a, int b, int column, const QCollator& collator);

// Reorders `order` (indices into rows) ascending by `column`; rows whose texts compare equal
// keep row-index order.
void SortRows(const TCatalogueRows& rows, std::vector<int>& order, int column, const QCollator& collator);
// The same with keys made earlier for `rows` (and the same collator), so repeated sorts by one
// column key the rows once.
void SortRows(const TCatalogueRows& rows, std::vector<int>& order, const TColumnSortKeys& keys,
              const QCollator& collator);

// The index to select after the row at `deletedIndex` was removed, leaving `remaining` rows;
// -1 for no selection.
int SelectAfterDelete(int deletedIndex, int remaining);

} // namespace kadrix
