// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/kept_order.h"

#include "store/rows/catalogue_order.h"

#include <QHashFunctions>

#include <algorithm>

namespace kadrix {

namespace {

// The position of a row the kept order does not hold.
constexpr std::int64_t kNotKept = -2;

std::size_t TextHash(std::string_view text, std::size_t seed)
{
    return qHashBits(text.data(), text.size(), seed);
}

// Placing a changed row costs a binary search by the collator; past this many, sorting every
// row by its key is cheaper.
int MostChangedRows(int rows)
{
    return 64 + rows / 256;
}

// Each row's record position and the hash of its text of `column`, by row index; false when a
// row has no position or the positions do not ascend, as every load gives them.
bool Describe(const TCatalogueRows& rows, int column, std::vector<std::int64_t>& positions,
              std::vector<std::size_t>& textHashes)
{
    positions.resize(size_t(rows.Count()));
    textHashes.resize(size_t(rows.Count()));
    const std::size_t seed = QHashSeed::globalSeed();
    std::int64_t last = -1;
    bool ascending = true;
    rows.ForEachText(column, [&](int row, std::int64_t position, std::string_view text) {
        ascending = ascending && position > last;
        last = position;
        positions[size_t(row)] = position;
        textHashes[size_t(row)] = TextHash(text, seed);
    });
    return ascending;
}

} // namespace

KeptOrder::KeptOrder(const TCatalogueRows& rows, std::vector<int> order, int column)
    : m_column(column)
{
    if (Describe(rows, column, m_positions, m_textHashes))
        Keep(std::move(order));
    else
        *this = KeptOrder();
}

void KeptOrder::Keep(std::vector<int> order)
{
    // A row the order left out (taken off the table) is placed as a changed one if it returns.
    std::vector<char> kept(m_positions.size(), 0);
    for (const int row : order)
        kept[size_t(row)] = 1;
    for (size_t row = 0; row < m_positions.size(); ++row) {
        if (!kept[row])
            m_positions[row] = kNotKept;
    }
    m_order = std::move(order);
}

bool KeptOrder::Apply(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator)
{
    std::vector<std::int64_t> positions;
    std::vector<std::size_t> textHashes;
    if (IsEmpty() || !Describe(rows, m_column, positions, textHashes))
        return false;
    const int count = rows.Count();

    // Both the kept rows and the new ones ascend by record position, so one walk pairs them.
    std::vector<int> newOfKept(m_positions.size(), -1);
    std::vector<int> changed;
    size_t kept = 0;
    for (int row = 0; row < count; ++row) {
        while (kept < m_positions.size() && m_positions[kept] < positions[size_t(row)])
            ++kept;
        if (kept < m_positions.size() && m_positions[kept] == positions[size_t(row)]
            && m_textHashes[kept] == textHashes[size_t(row)]) {
            newOfKept[kept++] = row;
        } else {
            changed.push_back(row);
            if (int(changed.size()) > MostChangedRows(count))
                return false;
        }
    }

    // The order SortRows gives: by the collator, an empty text first, then by row index.
    const auto before = [&](int a, int b) {
        const int compared = CompareRows(rows, a, b, m_column, collator);
        return compared < 0 || (compared == 0 && a < b);
    };
    std::sort(changed.begin(), changed.end(), before);

    std::vector<int> unchanged;
    unchanged.reserve(size_t(count) - changed.size());
    for (const int row : m_order) {
        if (newOfKept[size_t(row)] >= 0)
            unchanged.push_back(newOfKept[size_t(row)]);
    }
    // Row indices keep the order of the positions, so the unchanged rows are still in order.
    std::vector<int> merged;
    merged.reserve(size_t(count));
    auto from = unchanged.cbegin();
    for (const int row : changed) {
        const auto place = std::partition_point(from, unchanged.cend(), [&](int other) { return before(other, row); });
        merged.insert(merged.end(), from, place);
        merged.push_back(row);
        from = place;
    }
    merged.insert(merged.end(), from, unchanged.cend());
    order = std::move(merged);
    m_order.clear();
    m_positions = std::move(positions);
    m_textHashes = std::move(textHashes);
    return true;
}

} // namespace kadrix
