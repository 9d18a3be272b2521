/*
 * Sorts the row indices of one catalogue column in collator order. The constructor turns each
 * row's text into a byte key from a shared TCollationKeys table: an 8-byte prefix per row and the
 * remaining bytes packed into one tail buffer per half. Rows the table cannot key keep a
 * QCollatorSortKey instead. Sort orders the byte-keyed rows by prefix, then tail, then row, and
 * orders the others by the collator. It then places each collator-keyed row among the byte-keyed
 * ones by binary search.
 */
#include "store/column_sort_keys.h"

#include "store/cp1251.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

namespace kadrix {

namespace {

// Below this many rows a second thread costs more than it saves.
constexpr size_t kParallelRows = 32768;
constexpr int kPrefixBytes = 8;

struct Entry {
    std::uint64_t Prefix;
    int Row;
};

// Short keys are padded with zero bytes, so the prefixes compare as integers the way memcmp
// compares the first 8 key bytes: the key bytes 0x41 0x42 give 0x4142000000000000.
std::uint64_t BigEndianPrefix(const unsigned char* key, int length)
{
    std::uint64_t prefix = 0;
    for (int i = 0; i < kPrefixBytes; ++i)
        prefix = (prefix << 8) | (i < length ? key[i] : 0u);
    return prefix;
}

QCollatorSortKey TextKey(const QCollator& collator, const TCatalogueRows& rows, int row, int column)
{
    return collator.sortKey(Cp1251ToQString(rows.Text(row, column)));
}

} // namespace

TColumnSortKeys::TColumnSortKeys(const TCatalogueRows& rows, int column, const QCollator& collator)
    : m_column(column)
{
    const std::shared_ptr<const TCollationKeys> table = TCollationKeys::For(collator);
    const int count = rows.Count();
    m_prefix.resize(size_t(count));
    m_tailEnd.resize(size_t(count));
    m_collatorKeyed.assign(size_t(count), 0);
    m_emptyText.resize(size_t(count));
    // 40000 rows split at row 20000 and are keyed on two threads; 1000 rows give a split equal to
    // the count, so no second thread starts.
    m_splitRow = size_t(count) >= kParallelRows ? count / 2 : count;

    std::vector<int> collatorKeyed[2];
    if (m_splitRow < count) {
        std::thread second([&] { KeyRows(rows, *table, 1, m_splitRow, count, collatorKeyed[1]); });
        KeyRows(rows, *table, 0, 0, m_splitRow, collatorKeyed[0]);
        second.join();
    } else {
        KeyRows(rows, *table, 0, 0, count, collatorKeyed[0]);
    }

    // Every row of part 0 lies below m_splitRow, so appending part 1's list keeps the rows
    // ascending, as the lower_bound in CollatorKey needs.
    m_collatorKeyedRows = std::move(collatorKeyed[0]);
    m_collatorKeyedRows.insert(m_collatorKeyedRows.end(), collatorKeyed[1].begin(), collatorKeyed[1].end());
    m_collatorKeys.reserve(m_collatorKeyedRows.size());
    // These keys are made on this thread after the join, in the same order as m_collatorKeyedRows,
    // so the index found by CollatorKey lines up with them.
    for (const int row : m_collatorKeyedRows)
        m_collatorKeys.push_back(TextKey(collator, rows, row, column));
}

void TColumnSortKeys::KeyRows(const TCatalogueRows& rows, const TCollationKeys& table, int part, int beginRow,
                              int endRow, std::vector<int>& collatorKeyed)
{
    std::vector<unsigned char>& tails = m_tails[part];
    tails.reserve(size_t(endRow - beginRow) * 16);
    // A stored text is at most 255 bytes long.
    unsigned char key[TCollationKeys::KeyCapacity(255)];
    for (int row = beginRow; row < endRow; ++row) {
        const std::string_view text = rows.Text(row, m_column);
        m_emptyText[size_t(row)] = text.empty() ? 1 : 0;
        const int length = table.MakeKey(text, key);
        if (length < 0) {
            m_collatorKeyed[size_t(row)] = 1;
            collatorKeyed.push_back(row);
            // The prefix of a collator-keyed row is never compared, because Sort takes those rows
            // out first.
            m_prefix[size_t(row)] = 0;
        } else {
            m_prefix[size_t(row)] = BigEndianPrefix(key, length);
            if (length > kPrefixBytes)
                tails.insert(tails.end(), key + kPrefixBytes, key + length);
        }
        // Every row gets an end offset, even one with no tail bytes, because the next row's tail
        // begins where this one ends.
        m_tailEnd[size_t(row)] = std::uint32_t(tails.size());
    }
}

bool TColumnSortKeys::RowLess(std::uint64_t prefixA, int a, std::uint64_t prefixB, int b) const
{
    if (prefixA != prefixB)
        return prefixA < prefixB;
    // Only an empty key has the prefix 0: that of an empty text, and of a text whose bytes the
    // collator all ignores, which still comes after the empty text.
    if (prefixA == 0 && m_emptyText[size_t(a)] != m_emptyText[size_t(b)])
        return m_emptyText[size_t(a)] != 0;
    const auto tail = [this](int row, size_t& length) {
        const int part = row >= m_splitRow ? 1 : 0;
        // Each part's tail buffer starts at zero, so the first row of a part has no previous end
        // to read.
        const std::uint32_t begin = (row == 0 || row == m_splitRow) ? 0 : m_tailEnd[size_t(row - 1)];
        length = m_tailEnd[size_t(row)] - begin;
        return m_tails[part].data() + begin;
    };
    size_t lengthA = 0;
    size_t lengthB = 0;
    const unsigned char* tailA = tail(a, lengthA);
    const unsigned char* tailB = tail(b, lengthB);
    if (lengthA != 0 || lengthB != 0) {
        const int order = std::memcmp(tailA, tailB, std::min(lengthA, lengthB));
        if (order != 0)
            return order < 0;
        if (lengthA != lengthB)
            return lengthA < lengthB;
    }
    // Equal keys fall back to the row index, which makes the order total, so equal texts keep file
    // order and the two-thread sort matches the one-thread sort.
    return a < b;
}

const QCollatorSortKey& TColumnSortKeys::CollatorKey(int row) const
{
    // Only valid for a row that was collator-keyed; otherwise the index found points at another
    // row's key.
    const auto found = std::lower_bound(m_collatorKeyedRows.begin(), m_collatorKeyedRows.end(), row);
    return m_collatorKeys[size_t(found - m_collatorKeyedRows.begin())];
}

void TColumnSortKeys::Sort(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator) const
{
    std::vector<Entry> keyed;
    keyed.reserve(order.size());
    std::vector<int> byCollator;
    for (const int row : order) {
        if (m_collatorKeyed[size_t(row)])
            byCollator.push_back(row);
        else
            keyed.push_back(Entry{m_prefix[size_t(row)], row});
    }

    const auto less = [this](const Entry& x, const Entry& y) { return RowLess(x.Prefix, x.Row, y.Prefix, y.Row); };
    if (keyed.size() >= kParallelRows) {
        const auto middle = keyed.begin() + std::ptrdiff_t(keyed.size() / 2);
        std::thread second([&] { std::sort(middle, keyed.end(), less); });
        std::sort(keyed.begin(), middle, less);
        second.join();
        // Merging the two sorted halves under the same total order gives the same result as one
        // sort over all of them.
        std::inplace_merge(keyed.begin(), middle, keyed.end(), less);
    } else {
        std::sort(keyed.begin(), keyed.end(), less);
    }

    std::sort(byCollator.begin(), byCollator.end(), [this](int a, int b) {
        const int order = CollatorKey(a).compare(CollatorKey(b));
        return order < 0 || (order == 0 && a < b);
    });

    // Each collator-keyed row goes after the keyed rows the collator puts before it.
    size_t next = 0;
    // The result goes back into `order`, which holds exactly the byte-keyed rows plus the
    // collator-keyed ones, so `place` never runs past its end.
    size_t place = 0;
    for (const int row : byCollator) {
        const QCollatorSortKey& key = CollatorKey(row);
        // A collator-keyed text is never empty, so an empty text equal to it comes first.
        const auto before = [&](const Entry& entry) {
            const int order = TextKey(collator, rows, entry.Row, m_column).compare(key);
            return order < 0 || (order == 0 && (m_emptyText[size_t(entry.Row)] != 0 || entry.Row < row));
        };
        // The search starts at `next`, because byCollator is ascending and each row's place
        // therefore comes at or after the previous one. Each probe builds a fresh collator key for
        // the probed row.
        const auto firstAfter = std::partition_point(keyed.begin() + std::ptrdiff_t(next), keyed.end(), before);
        const size_t until = size_t(firstAfter - keyed.begin());
        for (; next < until; ++next)
            order[place++] = keyed[next].Row;
        order[place++] = row;
    }
    // Byte-keyed rows that come after the last collator-keyed row go at the end.
    for (; next < keyed.size(); ++next)
        order[place++] = keyed[next].Row;
}

} // namespace kadrix
