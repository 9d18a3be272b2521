// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sort keys of one display column for every loaded row, made once so that a sort compares
// integers and short byte strings instead of asking the collator.
#include "store/rows/catalogue_rows.h"
#include "store/rows/collation_keys.h"

#include <QCollator>
#include <QCollatorSortKey>

#include <cstdint>
#include <vector>

namespace kadrix {

struct SortEntry;

class TColumnSortKeys {
public:
    TColumnSortKeys() = default;
    // The keys of `column` for every row of `rows`, in the collator's order.
    TColumnSortKeys(const TCatalogueRows& rows, int column, const QCollator& collator);

    int Column() const { return m_column; }
    int RowCount() const { return int(m_prefix.size()); }

    // Orders `order` (indices into the rows the keys were made from) ascending by the column as
    // the collator compares it; of rows the collator finds equal, an empty text comes before a
    // non-empty one (such as a text of ignorable bytes only), and otherwise they keep row-index
    // order, so the result depends on nothing but the texts.
    void Sort(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator) const;

private:
    // Keys rows [beginRow, endRow) into part `part`; rows the table cannot key are listed.
    void KeyRows(const TCatalogueRows& rows, const TCollationKeys& table, int part, int beginRow, int endRow,
                 std::vector<int>& collatorKeyed);
    // The number of the row's key bytes past the prefix.
    std::uint32_t TailLength(int row) const;
    const QCollatorSortKey& CollatorKey(int row) const;
    // The eight key bytes of the row from `depth` on (a multiple of eight), big-endian, zero-padded.
    std::uint64_t KeyChunk(int row, std::uint32_t depth) const;
    // Orders [first, last), whose keys agree before `depth`, by key and then row index (they come
    // in row-index order); `scratch` has room for as many entries.
    void SortByKey(SortEntry* first, SortEntry* last, std::uint32_t depth, SortEntry* scratch) const;

    int m_column = 0;
    std::vector<std::uint64_t> m_prefix;       // the key's first eight bytes, big-endian, zero-padded
    std::vector<std::uint32_t> m_tailEnd;      // where the row's key bytes past the eighth end in its part
    std::vector<std::uint8_t> m_collatorKeyed; // 1 for a row keyed by the collator
    std::vector<std::uint8_t> m_emptyText;     // 1 for a row whose text is empty
    int m_splitRow = 0;                        // rows from here on keep their tails in part 1
    std::vector<unsigned char> m_tails[2];
    std::vector<int> m_collatorKeyedRows;      // ascending
    std::vector<QCollatorSortKey> m_collatorKeys;
};

} // namespace kadrix
