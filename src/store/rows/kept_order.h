// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order of the last sort, kept across a reload of the catalogue. Every add, change and delete
// reloads the whole catalogue and sorts it again; with the order kept, such a reload places only
// the rows that changed, by the collator, instead of sorting every row anew.
//
// The protocol, as TCatalogueTableModel follows it:
//  1. Before a reload hands the old rows over to be refilled (TakeRows), the order they are shown
//     in is kept: a new KeptOrder(rows, order, column) describes each row by its record position
//     and a hash of its text in the sorted column; when Apply placed these very rows, the kept
//     order describes them already and Keep(order) is all it needs.
//  2. After the reload, the first sort by the same column calls Apply, which places the new rows
//     and then describes them, with no order kept. When it returns false, the caller sorts every
//     row (SortRows); any sort other than Apply's leaves the kept order empty.
//  3. A row left out of the order given to the constructor or Keep (taken off the table) counts
//     as changed should it come back.
//
//     KeptOrder kept(rows, order, ColTitle);              // before the reload
//     LoadResult loaded = LoadCatalogue(path, std::move(rows));
//     std::vector<int> order(loaded.Rows.Count());
//     std::iota(order.begin(), order.end(), 0);            // file order
//     if (!kept.Apply(loaded.Rows, order, collator))       // the sort after it
//         SortRows(loaded.Rows, order, ColTitle, collator);
//     ...
//     kept.Keep(order);                                   // before the next reload
#include "store/rows/catalogue_rows.h"

#include <QCollator>

#include <cstdint>
#include <vector>

namespace kadrix {

class KeptOrder {
public:
    KeptOrder() = default;
    // Describes `rows` and keeps `order`, rows of `rows` sorted ascending by `column` (as SortRows
    // orders them).
    KeptOrder(const TCatalogueRows& rows, std::vector<int> order, int column);

    bool IsEmpty() const { return m_order.empty(); }
    int Column() const { return m_column; }

    // Keeps `order` as the order of the rows last described (by the constructor or by Apply).
    void Keep(std::vector<int> order);

    // Puts every row of `rows` (a reload of the kept rows' catalogue) into `order`, sorted by
    // the kept column exactly as SortRows would sort them: the rows whose record position and
    // text are unchanged keep their kept order, and the others are placed among them by the
    // collator. It then describes `rows`, with no order kept. Returns false, changing nothing,
    // when the kept order cannot serve: none kept, rows without a record position, or more
    // changed rows than placing them one by one is worth (64, and one in 256 rows more).
    bool Apply(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator);

private:
    int m_column = -1;
    std::vector<int> m_order;                   // the kept rows' indices, in sorted order
    std::vector<std::int64_t> m_positions;      // per row index: its record position
    std::vector<std::size_t> m_textHashes;      // per row index: the hash of its text
};

} // namespace kadrix
