// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_statistics.h"

#include "store/record/cp1251.h"
#include "store/reports/field_values.h"
#include "store/reports/film_measures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kadrix {

namespace {

// A value folded (letter case ignored, "ё" as "е") into `folded`, which has room for it, and its
// hash and prefix: the first eight folded bytes as a big-endian number, zeros after a shorter
// value, so that two values whose prefixes differ are ordered as their prefixes are.
struct FoldedValue {
    std::uint64_t Hash = 0;
    std::uint64_t Prefix = 0;
};

FoldedValue Fold(std::string_view value, char* folded)
{
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * 0xBF58476D1CE4E5B9ull;
        return hash ^ (hash >> 29);
    };
    const std::array<char, 256>& fold = Cp1251FoldTable();
    FoldedValue made;
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ value.size();
    std::uint64_t word = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char byte = fold[static_cast<unsigned char>(value[i])];
        folded[i] = byte;
        const auto bits = std::uint64_t(static_cast<unsigned char>(byte));
        word |= bits << (8 * (i & 7));
        if (i < 8)
            made.Prefix |= bits << (56 - 8 * i);
        if ((i & 7) == 7) {
            hash = mix(hash, word);
            word = 0;
        }
    }
    if (value.size() & 7)
        hash = mix(hash, word);
    hash *= 0x94D049BB133111EBull;
    made.Hash = hash ^ (hash >> 31);
    return made;
}

struct FreeMemory {
    void operator()(void* memory) const { std::free(memory); }
};

// Counts the films of each distinct value of one column, values compared folded (letter case
// ignored, "ё" as "е"). A value is kept as a view of its first spelling in the rows' memory, with
// its count and its first eight folded bytes, in 32 bytes, and two or more slots of 8 bytes in the
// hash table: no text is copied. Other spellings, which few values have, are counted aside to show
// the most frequent.
class ValueCounter {
public:
    struct Entry {
        const char* Spelling = nullptr;   // the first spelling seen, in the rows' memory
        std::uint64_t Prefix = 0;         // the first eight bytes folded (see Fold)
        std::uint32_t Length = 0;         // the spelling's bytes
        int Count = 0;                    // the films that give the value
        int FirstSpelt = 0;               // the films that give it spelt as Spelling
        std::uint32_t Others = kNoOthers; // its other spellings, in m_others
    };
    static constexpr std::uint32_t kNoOthers = ~std::uint32_t(0);

    // Starts counting another column's values, about `values` of them before the table grows. The
    // entries' memory stays from the column before; the table's is fresh, touched only as used.
    void Restart(size_t values)
    {
        size_t slotCount = 64;
        while (slotCount < 2 * values)
            slotCount *= 2;
        Allocate(slotCount);
        m_entries.clear();
        m_entries.reserve(values);
        m_others.clear();
        m_filmEntries.clear();
        m_film = -1;
    }

    // Counts `value` (trimmed, not empty, in the rows' memory) for film `film`, once however often
    // the film gives it. Values are counted a batch at a time, the slots of the batch's values
    // fetched into the cache while the next values are folded; Finish counts the last batch.
    void Add(std::string_view value, int film)
    {
        Pending& pending = m_pending[m_pendingCount++];
        pending.Value = value;
        pending.Film = film;
        pending.FoldedAt = m_batchFolded.size();
        m_batchFolded.resize(pending.FoldedAt + value.size());
        const FoldedValue folded = Fold(value, &m_batchFolded[pending.FoldedAt]);
        pending.Hash = folded.Hash;
        pending.Prefix = folded.Prefix;
#if defined(__GNUC__)
        __builtin_prefetch(m_slots.get() + (std::uint32_t(pending.Hash >> 32) & m_mask));
#endif
        if (m_pendingCount == kBatch)
            Finish();
    }

    // Counts the values added and not counted yet.
    void Finish()
    {
        for (size_t i = 0; i < m_pendingCount; ++i) {
            const Pending& pending = m_pending[i];
            if (pending.Film != m_film) {
                m_film = pending.Film;
                m_filmEntries.clear();
            }
            Count(pending, std::string_view(m_batchFolded.data() + pending.FoldedAt, pending.Value.size()));
        }
        m_pendingCount = 0;
        m_batchFolded.clear();
    }

    const std::vector<Entry>& Entries() const { return m_entries; }

    // The value as compared, folded into `folded`.
    static std::string_view Folded(const Entry& entry, std::string& folded)
    {
        const std::array<char, 256>& fold = Cp1251FoldTable();
        folded.resize(entry.Length);
        for (size_t i = 0; i < entry.Length; ++i)
            folded[i] = fold[static_cast<unsigned char>(entry.Spelling[i])];
        return folded;
    }

    // True when `a` orders before `b` folded, byte by byte.
    static bool FoldedLess(const Entry& a, const Entry& b)
    {
        if (a.Prefix != b.Prefix)
            return a.Prefix < b.Prefix;
        const std::array<char, 256>& fold = Cp1251FoldTable();
        const size_t common = std::min(a.Length, b.Length);
        for (size_t i = 8; i < common; ++i) {
            const auto x = static_cast<unsigned char>(fold[static_cast<unsigned char>(a.Spelling[i])]);
            const auto y = static_cast<unsigned char>(fold[static_cast<unsigned char>(b.Spelling[i])]);
            if (x != y)
                return x < y;
        }
        return a.Length < b.Length;
    }

    // The spelling given most often; the first seen of equally frequent ones.
    std::string_view MostFrequent(const Entry& entry) const
    {
        std::string_view best(entry.Spelling, entry.Length);
        int most = entry.FirstSpelt;
        if (entry.Others != kNoOthers) {
            for (const auto& spelling : m_others[entry.Others]) {
                if (spelling.second > most) {
                    best = spelling.first;
                    most = spelling.second;
                }
            }
        }
        return best;
    }

private:
    void Allocate(size_t slotCount)
    {
        m_slots.reset(static_cast<std::uint64_t*>(std::calloc(slotCount, sizeof(std::uint64_t))));
        if (!m_slots)
            throw std::bad_alloc();
        m_mask = slotCount - 1;
    }

    // Twice the slots, each value placed again by the hash bits its slot keeps.
    void Grow()
    {
        const std::unique_ptr<std::uint64_t, FreeMemory> old = std::move(m_slots);
        const size_t oldSlots = m_mask + 1;
        Allocate(oldSlots * 2);
        for (size_t slot = 0; slot < oldSlots; ++slot) {
            const std::uint64_t held = old.get()[slot];
            if (held == 0)
                continue;
            size_t place = size_t(held >> 32) & m_mask;
            while (m_slots.get()[place] != 0)
                place = (place + 1) & m_mask;
            m_slots.get()[place] = held;
        }
    }

    // A value added and not counted yet, folded into m_batchFolded.
    struct Pending {
        std::string_view Value;
        size_t FoldedAt = 0;
        std::uint64_t Hash = 0;
        std::uint64_t Prefix = 0;
        int Film = 0;
    };
    static constexpr size_t kBatch = 16;

    void Count(const Pending& pending, std::string_view folded)
    {
        const auto tag = std::uint32_t(pending.Hash >> 32);
        for (size_t slot = tag & m_mask;; slot = (slot + 1) & m_mask) {
            const std::uint64_t held = m_slots.get()[slot];
            if (held == 0) {
                const auto index = std::uint32_t(m_entries.size());
                m_slots.get()[slot] = (std::uint64_t(tag) << 32) | (index + 1);
                Entry entry;
                entry.Spelling = pending.Value.data();
                entry.Prefix = pending.Prefix;
                entry.Length = std::uint32_t(pending.Value.size());
                entry.Count = 1;
                entry.FirstSpelt = 1;
                m_entries.push_back(entry);
                m_filmEntries.push_back(index);
                if (m_entries.size() * 2 > m_mask + 1)
                    Grow();
                return;
            }
            if (std::uint32_t(held >> 32) != tag)
                continue;
            const std::uint32_t index = std::uint32_t(held) - 1;
            Entry& entry = m_entries[index];
            if (entry.Prefix == pending.Prefix && entry.Length == folded.size() && SameFolded(entry, folded)) {
                CountAgain(entry, index, pending.Value);
                return;
            }
        }
    }

    // True when the entry's value folded is `folded`, whose first eight bytes it was found by.
    static bool SameFolded(const Entry& entry, std::string_view folded)
    {
        const std::array<char, 256>& fold = Cp1251FoldTable();
        for (size_t i = 8; i < folded.size(); ++i) {
            if (fold[static_cast<unsigned char>(entry.Spelling[i])] != folded[i])
                return false;
        }
        return true;
    }

    // Counts a value found again, unless the film gave it already.
    void CountAgain(Entry& entry, std::uint32_t index, std::string_view value)
    {
        if (std::find(m_filmEntries.begin(), m_filmEntries.end(), index) != m_filmEntries.end())
            return;
        m_filmEntries.push_back(index);
        ++entry.Count;
        if (value == std::string_view(entry.Spelling, entry.Length)) {
            ++entry.FirstSpelt;
            return;
        }
        if (entry.Others == kNoOthers) {
            entry.Others = std::uint32_t(m_others.size());
            m_others.emplace_back();
        }
        for (auto& spelling : m_others[entry.Others]) {
            if (spelling.first == value) {
                ++spelling.second;
                return;
            }
        }
        m_others[entry.Others].emplace_back(value, 1);
    }

    // Slots of (the hash's upper half << 32 | entry index + 1), 0 for a free slot; the upper half
    // also places a value (its bits under the mask), so growing needs no value again.
    std::unique_ptr<std::uint64_t, FreeMemory> m_slots;
    size_t m_mask = 0;
    std::vector<Entry> m_entries;
    std::vector<std::vector<std::pair<std::string_view, int>>> m_others;
    std::vector<std::uint32_t> m_filmEntries;   // the entries the film being counted gave
    int m_film = -1;                            // the film being counted
    std::array<Pending, kBatch> m_pending;
    size_t m_pendingCount = 0;
    std::string m_batchFolded;                  // the pending values folded, one after another
};

using Entry = ValueCounter::Entry;

// True when `a` comes before `b` in a table: more films, or as many and a value that orders first.
bool Before(const Entry& a, const Entry& b)
{
    if (a.Count != b.Count)
        return a.Count > b.Count;
    return ValueCounter::FoldedLess(a, b);
}

// The entries a table lists: all of them, or the `most` that come first, found in one pass that
// keeps the `most` best so far (the one that comes last on top, to be replaced by any better).
std::vector<const Entry*> Listed(const std::vector<Entry>& entries, size_t most)
{
    std::vector<const Entry*> listed;
    listed.reserve(std::min(entries.size(), most));
    for (const Entry& entry : entries) {
        if (listed.size() < most) {
            listed.push_back(&entry);
            if (listed.size() == most)
                std::make_heap(listed.begin(), listed.end(), [](const Entry* a, const Entry* b) { return Before(*a, *b); });
        } else if (Before(entry, *listed.front())) {
            const auto before = [](const Entry* a, const Entry* b) { return Before(*a, *b); };
            std::pop_heap(listed.begin(), listed.end(), before);
            listed.back() = &entry;
            std::push_heap(listed.begin(), listed.end(), before);
        }
    }
    return listed;
}

// An entry with what it is ordered by beside equal counts.
struct Ranked {
    TStatisticsEntry Entry;
    std::string Key;   // the value folded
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
    case EntryKind::Rest:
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
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.Entry.Count != b.Entry.Count)
            return a.Entry.Count > b.Entry.Count;
        if (a.Entry.Kind != b.Entry.Kind)
            return KindRank(a.Entry.Kind) < KindRank(b.Entry.Kind);
        if (a.Entry.Decade != b.Entry.Decade)
            return a.Entry.Decade < b.Entry.Decade;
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
    const std::vector<Entry>& entries = counter.Entries();
    const std::vector<const Entry*> listed = Listed(entries, size_t(kMostTableValues));
    std::vector<Ranked> ranked;
    ranked.reserve(listed.size() + 1);
    std::int64_t listedFilms = 0;
    for (const Entry* entry : listed) {
        const std::string_view spelling = counter.MostFrequent(*entry);
        TStatisticsEntry made;
        made.Value = QByteArray(spelling.data(), qsizetype(spelling.size()));
        made.Count = entry->Count;
        listedFilms += entry->Count;
        std::string key;
        ValueCounter::Folded(*entry, key);
        ranked.push_back({std::move(made), std::move(key)});
    }
    AddKindEntry(ranked, EntryKind::NotGiven, notGiven);
    std::vector<TStatisticsEntry> table = Sorted(std::move(ranked));
    if (listed.size() < entries.size()) {
        std::int64_t films = 0;
        for (const Entry& entry : entries)
            films += entry.Count;
        TStatisticsEntry rest;
        rest.Kind = EntryKind::Rest;
        rest.Count = int(std::min<std::int64_t>(films - listedFilms, INT_MAX));
        rest.Values = int(entries.size() - listed.size());
        table.push_back(std::move(rest));
    }
    return table;
}

// The decades from the distinct years: a year whose text begins with three digits is in the
// decade they start ("1985", "198?" are in the 1980s). Digits fold to themselves, so the first
// three bytes of the value folded are the year's own.
std::vector<TStatisticsEntry> DecadeTable(const ValueCounter& years, int notGiven)
{
    std::vector<int> films(1000, 0);   // by decade / 10
    int noDecade = 0;
    for (const Entry& entry : years.Entries()) {
        const auto digit = [&](int place) { return int(entry.Prefix >> (56 - 8 * place) & 0xFF) - '0'; };
        const bool digits = entry.Length >= 3 && digit(0) >= 0 && digit(0) <= 9 && digit(1) >= 0 && digit(1) <= 9
            && digit(2) >= 0 && digit(2) <= 9;
        if (!digits) {
            noDecade += entry.Count;
            continue;
        }
        films[size_t(digit(0) * 100 + digit(1) * 10 + digit(2))] += entry.Count;
    }
    std::vector<Ranked> ranked;
    for (size_t decade = 0; decade < films.size(); ++decade) {
        if (films[decade] == 0)
            continue;
        TStatisticsEntry made;
        made.Decade = int(decade) * 10;
        made.Count = films[decade];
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
    std::string folded;
    for (const Entry& entry : texts.Entries()) {
        if (const std::optional<std::int64_t> value = read(ValueCounter::Folded(entry, folded))) {
            total.Sum += *value * entry.Count;
            total.Read += entry.Count;
        } else {
            total.Unreadable += entry.Count;
        }
    }
    return total;
}

// The steps of a count, a row of one pass each, told to the progress callback now and then.
class CountSteps {
public:
    CountSteps(const TProgress& progress, std::int64_t total) : m_progress(progress), m_total(total) {}

    // Takes a step; false once the count is stopped.
    bool Step()
    {
        if (m_stopped)
            return false;
        if (++m_done % kStepsBetweenReports == 0 && m_progress)
            m_stopped = !m_progress(m_done, m_total);
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    // Reports come this many steps apart: a few hundred milliseconds' count reports a few dozen
    // times, a small one not at all.
    static constexpr std::int64_t kStepsBetweenReports = 1 << 15;

    const TProgress& m_progress;
    std::int64_t m_total;
    std::int64_t m_done = 0;
    bool m_stopped = false;
};

// The columns counted, one pass each: every table's but the decades', then length and size.
constexpr std::array<Column, 8> kCounted = {ColGenre,    ColCountry,  ColYear, ColFormat,
                                            ColDirector, ColSQuality, ColLength, ColSize};

// The tables counted from listed values, by StatisticsTable (the decades come from the years).
constexpr std::array<Column, kStatisticsTables> kTableColumns = {ColGenre, ColCountry, ColYear, ColYear,
                                                                 ColFormat, ColDirector, ColSQuality};

TCollectionStatistics Stopped()
{
    TCollectionStatistics stopped;
    stopped.Cancelled = true;
    return stopped;
}

} // namespace

Column ColumnOf(StatisticsTable table)
{
    return kTableColumns[size_t(table)];
}

TCollectionStatistics CollectStatistics(const TShownRows& shown, const TProgress& progress)
{
    const TCatalogueRows& rows = shown.Rows;
    std::vector<char> isShown(size_t(rows.Count()), 0);
    for (const int row : shown.Order)
        isShown[size_t(row)] = 1;
    // A pass for the films and their media, then one for each counted column.
    CountSteps steps(progress, std::int64_t(rows.Count()) * std::int64_t(1 + kCounted.size()));

    TCollectionStatistics statistics;
    rows.ForEachText(ColMedia, [&](int row, std::int64_t, std::string_view media) {
        if (!steps.Step() || !isShown[size_t(row)])
            return;
        ++statistics.Films;
        int count = 0;
        for (const char digit : media)
            count = count * 10 + (digit - '0');
        statistics.Media += count;
    });
    if (steps.Stopped())
        return Stopped();

    const auto table = [&](StatisticsTable which) -> std::vector<TStatisticsEntry>& {
        return statistics.Tables[size_t(which)];
    };
    ValueCounter counter;
    for (size_t counted = 0; counted < kCounted.size(); ++counted) {
        const Column column = kCounted[counted];
        counter.Restart(size_t(statistics.Films));
        int notGiven = 0;
        rows.ForEachText(column, [&](int row, std::int64_t, std::string_view text) {
            if (!steps.Step() || !isShown[size_t(row)])
                return;
            bool any = false;
            ForEachFieldValue(column, text, [&](std::string_view value) {
                counter.Add(value, row);
                any = true;
            });
            if (!any)
                ++notGiven;
        });
        if (steps.Stopped())
            return Stopped();
        counter.Finish();
        switch (counted) {
        case 0:
            table(StatisticsTable::Genre) = ValueTable(counter, notGiven);
            break;
        case 1:
            table(StatisticsTable::Country) = ValueTable(counter, notGiven);
            break;
        case 2:
            table(StatisticsTable::Year) = ValueTable(counter, notGiven);
            table(StatisticsTable::Decade) = DecadeTable(counter, notGiven);
            break;
        case 3:
            table(StatisticsTable::Format) = ValueTable(counter, notGiven);
            break;
        case 4:
            table(StatisticsTable::Director) = ValueTable(counter, notGiven);
            break;
        case 5:
            table(StatisticsTable::SoundQuality) = ValueTable(counter, notGiven);
            break;
        case 6:
            statistics.Length = MeasureTotal(counter, notGiven, ReadFilmLength);
            break;
        default:
            statistics.Size = MeasureTotal(counter, notGiven, ReadFilmSize);
            break;
        }
    }
    return statistics;
}

QString SearchWordFor(StatisticsTable table, const TStatisticsEntry& entry)
{
    const QString key = SearchKeyOf(ColumnOf(table)) + QStringLiteral(":=");
    switch (entry.Kind) {
    case EntryKind::NoDecade:
    case EntryKind::Rest:
        return {};
    case EntryKind::NotGiven:
        return key;
    case EntryKind::Value:
        break;
    }
    if (table == StatisticsTable::Decade)
        return key + QStringLiteral("%1*").arg(entry.Decade / 10, 3, 10, QLatin1Char('0'));
    QString value = Cp1251ToQString(entry.Value);
    if (value.contains(QLatin1Char(' ')) || value.contains(QLatin1Char('"')) || value.endsWith(QLatin1Char('*'))) {
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        value = QLatin1Char('"') + value + QLatin1Char('"');
    }
    return key + value;
}

} // namespace kadrix
