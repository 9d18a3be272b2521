#pragma once
// The order of the last sort, kept across a reload of the catalogue: each sorted row's record
// position and a hash of its text in the sorted column, in the order they were shown. Every add,
// change and delete reloads the whole catalogue and sorts it again; with the order kept, such a
// reload places only the rows that changed, by the collator, instead of sorting every row anew.
#include "store/catalogue_rows.h"

#include <QCollator>

#include <cstdint>
#include <vector>

namespace kadrix {

class KeptOrder {
public:
    KeptOrder() = default;
    // Keeps `order`, rows of `rows` sorted ascending by `column` (as SortRows orders them).
    KeptOrder(const TCatalogueRows& rows, std::vector<int> order, int column);

    bool IsEmpty() const { return m_order.empty(); }
    int Column() const { return m_column; }

    // Keeps `order` as the order of the rows last described (by the constructor or by Apply).
    void Keep(std::vector<int> order);

    // Puts every row of `rows` (a reload of the kept rows' catalogue) into `order`, sorted by
    // the kept column exactly as SortRows would sort them: the rows whose record and text are
    // unchanged keep their kept order, and the others are placed among them by the collator.
    // It then describes `rows`, with no order kept, so that after the next reload only Keep
    // is needed. Returns false, changing nothing, when the kept order cannot serve: rows
    // without a record position, or more changed rows than placing them one by one is worth.
    bool Apply(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator);

private:
    int m_column = -1;
    std::vector<int> m_order;                   // the kept rows' indices, in sorted order
    std::vector<std::int64_t> m_positions;      // per row index: its record position
    std::vector<std::size_t> m_textHashes;      // per row index: the hash of its text
};

} // namespace kadrix
