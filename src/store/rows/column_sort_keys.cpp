// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/column_sort_keys.h"

#include "store/record/cp1251.h"
#include "store/run_aside.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace kadrix {

// A row to sort and eight bytes of its key from some depth on, big-endian and zero-padded, kept
// as two halves so that an entry takes twelve bytes.
struct SortEntry {
    std::uint32_t High;
    std::uint32_t Low;
    int Row;

    std::uint64_t Chunk() const { return std::uint64_t(High) << 32 | Low; }
    void SetChunk(std::uint64_t chunk)
    {
        High = std::uint32_t(chunk >> 32);
        Low = std::uint32_t(chunk);
    }
};

namespace {

// Below this many rows a second thread costs more than it saves.
constexpr size_t kParallelRows = 32768;
constexpr int kPrefixBytes = 8;

// Below this many entries a range is sorted by insertion rather than by radix.
constexpr std::ptrdiff_t kRadixEntries = 48;

// Orders [first, last) by chunk, keeping the order of equal chunks: a least significant digit
// radix sort over the chunk's eight bytes, skipping the bytes all entries share. `scratch` has
// room for as many entries.
void RadixSortByChunk(SortEntry* first, SortEntry* last, SortEntry* scratch)
{
    const size_t count = size_t(last - first);
    std::array<std::array<std::uint32_t, 256>, kPrefixBytes> counts{};
    for (const SortEntry* entry = first; entry != last; ++entry) {
        const std::uint64_t chunk = entry->Chunk();
        for (int byte = 0; byte < kPrefixBytes; ++byte)
            ++counts[size_t(byte)][(chunk >> (8 * byte)) & 0xFF];
    }
    SortEntry* from = first;
    SortEntry* to = scratch;
    for (int byte = 0; byte < kPrefixBytes; ++byte) {
        std::array<std::uint32_t, 256>& bucket = counts[size_t(byte)];
        if (bucket[(from->Chunk() >> (8 * byte)) & 0xFF] == count)
            continue;
        std::uint32_t start = 0;
        for (std::uint32_t& place : bucket)
            start += std::exchange(place, start);
        for (const SortEntry* entry = from; entry != from + count; ++entry)
            to[bucket[(entry->Chunk() >> (8 * byte)) & 0xFF]++] = *entry;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + count, first);
}

void InsertionSortByChunk(SortEntry* first, SortEntry* last)
{
    for (SortEntry* next = first + 1; next < last; ++next) {
        const SortEntry entry = *next;
        SortEntry* place = next;
        for (; place != first && (place - 1)->Chunk() > entry.Chunk(); --place)
            *place = *(place - 1);
        *place = entry;
    }
}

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
    const int count = rows.Count();
    m_prefix.resize(size_t(count));
    m_tailEnd.resize(size_t(count));
    m_collatorKeyed.assign(size_t(count), 0);
    m_emptyText.resize(size_t(count));
    m_splitRow = size_t(count) >= kParallelRows ? count / 2 : count;
    // One row or none has no order to find, so the collator's table is not learnt for it.
    if (count < 2)
        return;
    const std::shared_ptr<const TCollationKeys> table = TCollationKeys::For(collator);

    std::vector<int> collatorKeyed[2];
    if (m_splitRow < count) {
        // Without a thread to be had, the second part is keyed here before the first.
        std::future<void> second = RunAside([&] { KeyRows(rows, *table, 1, m_splitRow, count, collatorKeyed[1]); });
        KeyRows(rows, *table, 0, 0, m_splitRow, collatorKeyed[0]);
        second.get();
    } else {
        KeyRows(rows, *table, 0, 0, count, collatorKeyed[0]);
    }

    m_collatorKeyedRows = std::move(collatorKeyed[0]);
    m_collatorKeyedRows.insert(m_collatorKeyedRows.end(), collatorKeyed[1].begin(), collatorKeyed[1].end());
    m_collatorKeys.reserve(m_collatorKeyedRows.size());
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
            m_prefix[size_t(row)] = 0;
        } else {
            m_prefix[size_t(row)] = BigEndianPrefix(key, length);
            if (length > kPrefixBytes)
                tails.insert(tails.end(), key + kPrefixBytes, key + length);
        }
        m_tailEnd[size_t(row)] = std::uint32_t(tails.size());
    }
}

std::uint32_t TColumnSortKeys::TailLength(int row) const
{
    const std::uint32_t begin = (row == 0 || row == m_splitRow) ? 0 : m_tailEnd[size_t(row - 1)];
    return m_tailEnd[size_t(row)] - begin;
}

const QCollatorSortKey& TColumnSortKeys::CollatorKey(int row) const
{
    const auto found = std::lower_bound(m_collatorKeyedRows.begin(), m_collatorKeyedRows.end(), row);
    return m_collatorKeys[size_t(found - m_collatorKeyedRows.begin())];
}

std::uint64_t TColumnSortKeys::KeyChunk(int row, std::uint32_t depth) const
{
    if (depth == 0)
        return m_prefix[size_t(row)];
    const std::uint32_t length = TailLength(row);
    const unsigned char* tail = m_tails[row >= m_splitRow ? 1 : 0].data() + (m_tailEnd[size_t(row)] - length);
    std::uint64_t chunk = 0;
    for (std::uint32_t at = depth - kPrefixBytes; at < depth; ++at)
        chunk = (chunk << 8) | (at < length ? tail[at] : 0u);
    return chunk;
}

void TColumnSortKeys::SortByKey(SortEntry* first, SortEntry* last, std::uint32_t depth, SortEntry* scratch) const
{
    if (last - first < 2)
        return;
    if (depth > 0) {
        for (SortEntry* entry = first; entry != last; ++entry)
            entry->SetChunk(KeyChunk(entry->Row, depth));
    }
    if (last - first < kRadixEntries)
        InsertionSortByChunk(first, last);
    else
        RadixSortByChunk(first, last, scratch);

    // Runs of equal chunks are ordered by the key's next bytes, as far as any of their keys goes.
    for (SortEntry* run = first; run != last;) {
        SortEntry* runEnd = run + 1;
        bool longer = TailLength(run->Row) > depth;
        for (; runEnd != last && runEnd->Chunk() == run->Chunk(); ++runEnd)
            longer = longer || TailLength(runEnd->Row) > depth;
        if (longer && runEnd - run > 1)
            SortByKey(run, runEnd, depth + kPrefixBytes, scratch + (run - first));
        run = runEnd;
    }
}

void TColumnSortKeys::Sort(const TCatalogueRows& rows, std::vector<int>& order, const QCollator& collator) const
{
    // The rows shown, in row-index order, which the stable sorts keep among equal keys.
    std::vector<std::uint8_t> shown(m_prefix.size(), 0);
    for (const int row : order)
        shown[size_t(row)] = 1;
    std::vector<SortEntry> keyed;
    keyed.reserve(order.size());
    std::vector<int> byCollator;
    for (int row = 0; row < RowCount(); ++row) {
        if (!shown[size_t(row)])
            continue;
        if (m_collatorKeyed[size_t(row)])
            byCollator.push_back(row);
        else
            keyed.push_back(SortEntry{0, 0, row});
    }
    shown = {};
    for (SortEntry& entry : keyed)
        entry.SetChunk(m_prefix[size_t(entry.Row)]);
    {
        std::vector<SortEntry> scratch(keyed.size());
        SortByKey(keyed.data(), keyed.data() + keyed.size(), 0, scratch.data());
    }
    // The empty key leads; it is that of an empty text and of a text whose bytes the collator all
    // ignores, and the empty text comes first among them.
    const auto emptyKeyEnd = std::find_if(keyed.begin(), keyed.end(), [this](const SortEntry& entry) {
        return m_prefix[size_t(entry.Row)] != 0 || TailLength(entry.Row) != 0;
    });
    std::stable_partition(keyed.begin(), emptyKeyEnd,
                          [this](const SortEntry& entry) { return m_emptyText[size_t(entry.Row)] != 0; });

    std::sort(byCollator.begin(), byCollator.end(), [this](int a, int b) {
        const int order = CollatorKey(a).compare(CollatorKey(b));
        return order < 0 || (order == 0 && a < b);
    });

    // Each collator-keyed row goes after the keyed rows the collator puts before it.
    size_t next = 0;
    size_t place = 0;
    for (const int row : byCollator) {
        const QCollatorSortKey& key = CollatorKey(row);
        // A collator-keyed text is never empty, so an empty text equal to it comes first.
        const auto before = [&](const SortEntry& entry) {
            const int order = TextKey(collator, rows, entry.Row, m_column).compare(key);
            return order < 0 || (order == 0 && (m_emptyText[size_t(entry.Row)] != 0 || entry.Row < row));
        };
        const auto firstAfter = std::partition_point(keyed.begin() + std::ptrdiff_t(next), keyed.end(), before);
        const size_t until = size_t(firstAfter - keyed.begin());
        for (; next < until; ++next)
            order[place++] = keyed[next].Row;
        order[place++] = row;
    }
    for (; next < keyed.size(); ++next)
        order[place++] = keyed[next].Row;
}

} // namespace kadrix
