// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/film_statistics.h"

#include "store/cp1251.h"
#include "store/field_values.h"
#include "store/film_measures.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kadrix {

namespace {

// Counts the films of each distinct value of one column, values compared folded. Each distinct
// value is folded into a key once and then found by its hash; the spellings are kept as views of
// the rows' memory and counted, to show the most frequent one.
class ValueCounter {
public:
    // One distinct folded value. KeyAt and KeyLength locate its folded key inside m_keys. LastRow
    // is the last row counted, so a row adds at most one to Count. Spellings pairs each exact
    // unfolded spelling with the number of rows that gave it.
    struct Entry {
        std::uint64_t Hash = 0;
        size_t KeyAt = 0;
        size_t KeyLength = 0;
        int Count = 0;
        int LastRow = -1;
        std::vector<std::pair<std::string_view, int>> Spellings;
    };

    // Grow doubles the slot count, so the 64 starting slots keep it a power of two, and that is
    // what lets a mask stand in for a modulo.
    ValueCounter() : m_slots(kFirstSlots, -1) {}

    // Counts `value` (trimmed, not empty) for `row`, once however often the row gives it.
    void Add(std::string_view value, int row)
    {
        const std::array<char, 256>& fold = Cp1251FoldTable();
        // The folded value is built in one reused buffer. Find copies it into m_keys only when it
        // creates a new entry.
        m_folded.resize(value.size());
        // The hash mixes in each folded byte with an xor and a multiply, so spellings that fold
        // alike hash alike.
        std::uint64_t hash = 14695981039346656037ull;
        for (size_t i = 0; i < value.size(); ++i) {
            const char folded = fold[static_cast<unsigned char>(value[i])];
            m_folded[i] = folded;
            hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
        }
        Entry& entry = Find(hash);
        // A row giving "Drama, drama" reaches here twice with the same folded key. The second call
        // returns at this point, so the row adds to neither the count nor the spellings.
        if (entry.LastRow == row)
            return;
        entry.LastRow = row;
        ++entry.Count;
        // Spellings are compared byte for byte, unfolded, so "Drama" and "drama" are kept as two
        // spellings under one key.
        for (auto& spelling : entry.Spellings) {
            if (spelling.first == value) {
                ++spelling.second;
                return;
            }
        }
        entry.Spellings.emplace_back(value, 1);
    }

    const std::vector<Entry>& Entries() const { return m_entries; }
    std::string_view Key(const Entry& entry) const { return std::string_view(m_keys).substr(entry.KeyAt, entry.KeyLength); }

private:
    static constexpr size_t kFirstSlots = 64;

    Entry& Find(std::uint64_t hash)
    {
        const size_t mask = m_slots.size() - 1;
        // Linear probing walks from the hash's slot to the next one, wrapping at the end, until it
        // finds a free slot or the matching key.
        for (size_t slot = size_t(hash) & mask;; slot = (slot + 1) & mask) {
            const int index = m_slots[slot];
            if (index < 0) {
                m_slots[slot] = int(m_entries.size());
                Entry entry;
                entry.Hash = hash;
                entry.KeyAt = m_keys.size();
                entry.KeyLength = m_folded.size();
                m_keys += m_folded;
                m_entries.push_back(std::move(entry));
                // Growing once entries fill more than half the slots always leaves free slots, so
                // the probe loop above always ends.
                if (m_entries.size() * 2 > m_slots.size()) {
                    Grow();
                }
                // back() is read after Grow, which rebuilds only m_slots; m_entries itself is not
                // moved by Grow.
                return m_entries.back();
            }
            Entry& entry = m_entries[size_t(index)];
            // Equal hashes can still have different keys, so the key bytes decide; the hash check
            // just skips most comparisons.
            if (entry.Hash == hash && Key(entry) == std::string_view(m_folded))
                return entry;
        }
    }

    void Grow()
    {
        // Entries are placed again from their stored hashes, so no key is read or rehashed.
        std::vector<int> grown(m_slots.size() * 2, -1);
        const size_t mask = grown.size() - 1;
        for (size_t index = 0; index < m_entries.size(); ++index) {
            size_t slot = size_t(m_entries[index].Hash) & mask;
            while (grown[slot] >= 0)
                slot = (slot + 1) & mask;
            grown[slot] = int(index);
        }
        m_slots.swap(grown);
    }

    std::vector<int> m_slots;   // entry indices, -1 for a free slot
    std::vector<Entry> m_entries;
    std::string m_keys;         // the folded keys, one after another
    std::string m_folded;       // the value being added, folded
};

// The spelling given most often; the first seen of equally frequent ones.
std::string_view MostFrequent(const ValueCounter::Entry& entry)
{
    // front() always exists, because an entry is created with LastRow -1, no row equals that, and
    // so the same Add call always appends a spelling.
    const auto* best = &entry.Spellings.front();
    for (const auto& spelling : entry.Spellings) {
        // The comparison is strict, so a later spelling must be strictly more frequent to win;
        // with "Drama" 2 and "drama" 2, the first one seen stays.
        if (spelling.second > best->second)
            best = &spelling;
    }
    return best->first;
}

// An entry with what it is ordered by beside equal counts.
struct Ranked {
    TStatisticsEntry Entry;
    std::string_view Key;
};

// Among equal counts: values first, then the years without a decade, then the films giving none.
int KindRank(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Value:
        return 0;
    case EntryKind::NoDecade:
        return 1;
    case EntryKind::NotGiven:
        break;
    }
    return 2;
}

// An entry of films that give no value (NotGiven, NoDecade), when there are any.
void AddKindEntry(std::vector<Ranked>& ranked, EntryKind kind, int count)
{
    if (count <= 0)
        return;
    TStatisticsEntry made;
    made.Kind = kind;
    made.Count = count;
    ranked.push_back({std::move(made), {}});
}

std::vector<TStatisticsEntry> Sorted(std::vector<Ranked> ranked)
{
    // Order: larger counts first; then by kind (values, then no decade, then not given); then
    // decades ascending; then folded keys.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.Entry.Count != b.Entry.Count)
            return a.Entry.Count > b.Entry.Count;
        if (a.Entry.Kind != b.Entry.Kind)
            return KindRank(a.Entry.Kind) < KindRank(b.Entry.Kind);
        if (a.Entry.Decade != b.Entry.Decade)
            return a.Entry.Decade < b.Entry.Decade;
        // Bytes are compared as unsigned, so Windows-1251 Cyrillic (0x80 and up) sorts after ASCII
        // instead of before it.
        return std::lexicographical_compare(a.Key.begin(), a.Key.end(), b.Key.begin(), b.Key.end(),
                                            [](char x, char y) {
                                                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                                            });
    });
    std::vector<TStatisticsEntry> entries;
    entries.reserve(ranked.size());
    for (Ranked& entry : ranked)
        entries.push_back(std::move(entry.Entry));
    return entries;
}

std::vector<TStatisticsEntry> ValueTable(const ValueCounter& counter, int notGiven)
{
    std::vector<Ranked> ranked;
    for (const ValueCounter::Entry& entry : counter.Entries()) {
        const std::string_view spelling = MostFrequent(entry);
        TStatisticsEntry made;
        // The shown text is the most frequent spelling, while ties are ordered by the folded key,
        // so the order does not depend on which spelling won.
        made.Value = QByteArray(spelling.data(), qsizetype(spelling.size()));
        made.Count = entry.Count;
        ranked.push_back({std::move(made), counter.Key(entry)});
    }
    AddKindEntry(ranked, EntryKind::NotGiven, notGiven);
    return Sorted(std::move(ranked));
}

bool IsDigit(char byte)
{
    return byte >= '0' && byte <= '9';
}

// The decades from the distinct years: a year whose text begins with three digits is in the
// decade they start ("1985", "198?" are in the 1980s).
std::vector<TStatisticsEntry> DecadeTable(const ValueCounter& years, int notGiven)
{
    std::vector<std::pair<int, int>> decades;   // decade, films
    int noDecade = 0;
    for (const ValueCounter::Entry& entry : years.Entries()) {
        const std::string_view year = years.Key(entry);
        // Keys shorter than three bytes or not starting with three digits, such as "?" or "19",
        // add their films to the no-decade count.
        if (year.size() < 3 || !IsDigit(year[0]) || !IsDigit(year[1]) || !IsDigit(year[2])) {
            noDecade += entry.Count;
            continue;
        }
        // "1985" gives (1 * 100 + 9 * 10 + 8) * 10 = 1980; "198?" gives 1980 too.
        const int decade = ((year[0] - '0') * 100 + (year[1] - '0') * 10 + (year[2] - '0')) * 10;
        // The decade list is searched linearly, a short search since there are at most a thousand
        // three-digit decades.
        auto found = std::find_if(decades.begin(), decades.end(), [&](const auto& d) { return d.first == decade; });
        if (found == decades.end())
            decades.emplace_back(decade, entry.Count);
        else
            found->second += entry.Count;
    }
    std::vector<Ranked> ranked;
    for (const auto& decade : decades) {
        TStatisticsEntry made;
        made.Decade = decade.first;
        made.Count = decade.second;
        ranked.push_back({std::move(made), {}});
    }
    AddKindEntry(ranked, EntryKind::NoDecade, noDecade);
    AddKindEntry(ranked, EntryKind::NotGiven, notGiven);
    return Sorted(std::move(ranked));
}

// Adds up a measure from its distinct texts, each read once.
template <typename Read>
TMeasureTotal MeasureTotal(const ValueCounter& texts, int notGiven, Read read)
{
    TMeasureTotal total;
    total.NotGiven = notGiven;
    for (const ValueCounter::Entry& entry : texts.Entries()) {
        if (const std::optional<std::int64_t> value = read(texts.Key(entry))) {
            // Each distinct text is read once and weighted by its film count: two films with the
            // same length text add its value twice.
            total.Sum += *value * entry.Count;
            total.Read += entry.Count;
        } else {
            total.Unreadable += entry.Count;
        }
    }
    return total;
}

// The tables counted from listed values, by StatisticsTable (the decades come from the years).
constexpr std::array<Column, kStatisticsTables> kTableColumns = {ColGenre, ColCountry, ColYear, ColYear,
                                                                 ColFormat, ColDirector, ColSQuality};

} // namespace

Column ColumnOf(StatisticsTable table)
{
    return kTableColumns[size_t(table)];
}

TCollectionStatistics CollectStatistics(const TShownRows& shown)
{
    const TCatalogueRows& rows = shown.Rows;
    // Rows are then walked in stored order and the shown ones picked out, so the order they are
    // shown in does not affect the speed.
    std::vector<char> isShown(size_t(rows.Count()), 0);
    for (const int row : shown.Order)
        isShown[size_t(row)] = 1;

    // The counted columns: every table's but the decades', then length and size.
    constexpr std::array<Column, 8> kCounted = {ColGenre,    ColCountry,  ColYear, ColFormat,
                                                ColDirector, ColSQuality, ColLength, ColSize};
    // counters[i] and notGiven[i] belong to kCounted[i]; the fixed indices used below (2 for
    // years, 6 for length, 7 for size) depend on that order.
    std::array<ValueCounter, kCounted.size()> counters;
    std::array<int, kCounted.size()> notGiven{};

    TCollectionStatistics statistics;
    for (int row = 0; row < rows.Count(); ++row) {
        if (!isShown[size_t(row)])
            continue;
        ++statistics.Films;
        const TRowTexts texts = rows.Texts(row);
        for (size_t counted = 0; counted < kCounted.size(); ++counted) {
            bool any = false;
            ValueCounter& counter = counters[counted];
            ForEachFieldValue(kCounted[counted], texts[size_t(kCounted[counted])], [&](std::string_view value) {
                counter.Add(value, row);
                any = true;
            });
            // A row whose field gives no value at all is counted as not given for that column.
            if (!any)
                ++notGiven[counted];
        }
        int media = 0;
        // The media text is accumulated as decimal digits: "12" gives 1 * 10 + 2 = 12.
        for (const char digit : texts[ColMedia])
            media = media * 10 + (digit - '0');
        statistics.Media += media;
    }

    const auto table = [&](StatisticsTable which) -> std::vector<TStatisticsEntry>& {
        return statistics.Tables[size_t(which)];
    };
    table(StatisticsTable::Genre) = ValueTable(counters[0], notGiven[0]);
    table(StatisticsTable::Country) = ValueTable(counters[1], notGiven[1]);
    table(StatisticsTable::Year) = ValueTable(counters[2], notGiven[2]);
    // The decades reuse the year counter, so a year is counted into its decade once per distinct
    // folded year text.
    table(StatisticsTable::Decade) = DecadeTable(counters[2], notGiven[2]);
    table(StatisticsTable::Format) = ValueTable(counters[3], notGiven[3]);
    table(StatisticsTable::Director) = ValueTable(counters[4], notGiven[4]);
    table(StatisticsTable::SoundQuality) = ValueTable(counters[5], notGiven[5]);
    statistics.Length = MeasureTotal(counters[6], notGiven[6], ReadFilmLength);
    statistics.Size = MeasureTotal(counters[7], notGiven[7], ReadFilmSize);
    return statistics;
}

QString SearchWordFor(StatisticsTable table, const TStatisticsEntry& entry)
{
    // Every word is the column's search key followed by ":=", and a not-given entry searches for
    // that alone.
    const QString key = SearchKeyOf(ColumnOf(table)) + QStringLiteral(":=");
    switch (entry.Kind) {
    case EntryKind::NoDecade:
        return {};
    case EntryKind::NotGiven:
        return key;
    case EntryKind::Value:
        break;
    }
    if (table == StatisticsTable::Decade)
        return key + QStringLiteral("%1*").arg(entry.Decade / 10, 3, 10, QLatin1Char('0'));
    QString value = Cp1251ToQString(entry.Value);
    // A value with a space, a double quote or a trailing '*' is quoted with inner quotes doubled,
    // so A "B" becomes "A ""B""".
    if (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('"')) || value.endsWith(QLatin1Char('*'))) {
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        value = QLatin1Char('"') + value + QLatin1Char('"');
    }
    return key + value;
}

} // namespace kadrix
