// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/collation_keys.h"

#include "store/record/cp1251.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace kadrix {

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// One unit of a byte's collation: the class of bytes sharing its primary weight, and its rank
// among that class's secondary weights.
struct CollationUnit {
    int Class = 0;
    int Rank = 0;
};

struct LearntBytes {
    std::array<bool, 256> Modelled{};
    std::array<std::vector<CollationUnit>, 256> Units;   // empty for an ignorable byte
};

// The collator's answers about short Windows-1251 texts.
class CollatorProbe {
public:
    explicit CollatorProbe(const QCollator& collator) : m_collator(collator)
    {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            m_chars[size_t(byte)] = Cp1251ToQString(std::string_view(&c, 1));
        }
    }

    const QString& Char(int byte) const { return m_chars[size_t(byte)]; }
    QCollatorSortKey Key(const QString& text) const { return m_collator.sortKey(text); }
    // The collator's comparison, which agrees with its sort keys on texts that are not empty
    // (and is many times faster than making two keys).
    int Compare(const QString& a, const QString& b) const { return Sign(m_collator.compare(a, b)); }

private:
    const QCollator& m_collator;
    std::array<QString, 256> m_chars;
};

namespace {

// A table that still disagrees with the collator after this many corrections, or that needs more
// pairs blocked than this, is given up on.
constexpr int kMaxCheckRounds = 8;
constexpr size_t kMaxBlockedPairs = 4096;
// Longer texts checked besides every text of one and two bytes.
constexpr int kLongCheckTexts = 4096;
// Member combinations tried when matching a byte to the units it expands to.
constexpr int kMaxCombinations = 256;

// A class's members with distinct secondary ranks: one byte per rank, in rank order.
std::vector<int> RankRepresentatives(const std::vector<int>& members, const std::array<int, 256>& rankOf)
{
    std::vector<int> representatives;
    for (const int byte : members) {
        if (representatives.empty() || rankOf[size_t(byte)] != rankOf[size_t(representatives.back())])
            representatives.push_back(byte);
    }
    return representatives;
}

// The units of `byte` when some text of one member of each of `classes` equals it; empty when
// none does.
std::vector<CollationUnit> MatchMembers(const CollatorProbe& probe, const std::vector<std::vector<int>>& members,
                                        const std::array<int, 256>& rankOf, const std::vector<int>& classes,
                                        int byte)
{
    std::vector<std::vector<int>> choices;
    for (const int c : classes)
        choices.push_back(RankRepresentatives(members[size_t(c)], rankOf));
    std::vector<size_t> pick(classes.size(), 0);
    for (int tried = 0; tried < kMaxCombinations; ++tried) {
        QString text;
        for (size_t i = 0; i < classes.size(); ++i)
            text += probe.Char(choices[i][pick[i]]);
        if (probe.Compare(text, probe.Char(byte)) == 0) {
            std::vector<CollationUnit> units;
            for (size_t i = 0; i < classes.size(); ++i)
                units.push_back(CollationUnit{classes[i], rankOf[size_t(choices[i][pick[i]])]});
            return units;
        }
        size_t i = 0;
        while (i < pick.size() && ++pick[i] == choices[i].size())
            pick[i++] = 0;
        if (i == pick.size())
            break;
    }
    return {};
}

// Learns the units of every byte from the collator's sort keys of one- and few-byte texts.
LearntBytes LearnBytes(const CollatorProbe& probe)
{
    LearntBytes learnt;
    std::vector<QCollatorSortKey> keys;
    keys.reserve(256);
    for (int byte = 0; byte < 256; ++byte)
        keys.push_back(probe.Key(probe.Char(byte)));
    const QCollatorSortKey emptyKey = probe.Key(QString());

    // An ignorable byte has the sort key of the empty text and stands for no unit.
    std::vector<int> sorted;
    for (int byte = 0; byte < 256; ++byte) {
        if (keys[size_t(byte)].compare(emptyKey) == 0)
            learnt.Modelled[size_t(byte)] = true;
        else
            sorted.push_back(byte);
    }
    if (sorted.empty())
        return learnt;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    const QString& lowest = probe.Char(sorted.front());
    const QString& highest = probe.Char(sorted.back());

    // A byte shares the primary weight of a class's first byte when, followed by the lowest
    // byte, it still sorts before that first byte followed by the highest one.
    std::vector<std::vector<int>> members;
    for (const int byte : sorted) {
        if (!members.empty()
            && probe.Compare(probe.Char(members.back().front()) + highest, probe.Char(byte) + lowest) > 0) {
            members.back().push_back(byte);
            continue;
        }
        members.push_back({byte});
    }

    // A byte of one unit sorts before its class's first byte followed by the lowest byte; one
    // that sorts after it expands to several units.
    std::vector<int> expanding;
    for (std::vector<int>& group : members) {
        std::vector<int> single{group.front()};
        for (size_t i = 1; i < group.size(); ++i) {
            if (probe.Compare(probe.Char(group[i]), probe.Char(group.front()) + lowest) < 0)
                single.push_back(group[i]);
            else
                expanding.push_back(group[i]);
        }
        group.swap(single);
    }

    std::array<int, 256> rankOf{};
    for (size_t c = 0; c < members.size(); ++c) {
        int rank = 0;
        for (size_t i = 0; i < members[c].size(); ++i) {
            const int byte = members[c][i];
            if (i > 0 && keys[size_t(byte)].compare(keys[size_t(members[c][i - 1])]) != 0)
                ++rank;
            rankOf[size_t(byte)] = rank;
            learnt.Units[size_t(byte)] = {CollationUnit{int(c), rank}};
            learnt.Modelled[size_t(byte)] = true;
        }
    }

    // An expanding byte is matched unit by unit: each time the last class whose first byte, after
    // the units found so far, still sorts at or before it, until some members of those classes
    // make a text the collator finds equal to the byte.
    for (const int byte : expanding) {
        std::vector<int> classes;
        QString prefix;
        std::vector<CollationUnit> units;
        while (units.empty() && int(classes.size()) < TCollationKeys::kMaxUnitsPerByte) {
            size_t low = 0;
            size_t high = members.size();
            while (low < high) {
                const size_t middle = (low + high) / 2;
                if (probe.Compare(prefix + probe.Char(members[middle].front()), probe.Char(byte)) <= 0)
                    low = middle + 1;
                else
                    high = middle;
            }
            if (low == 0)
                break;
            classes.push_back(int(low - 1));
            prefix += probe.Char(members[low - 1].front());
            units = MatchMembers(probe, members, rankOf, classes, byte);
        }
        if (!units.empty()) {
            learnt.Units[size_t(byte)] = units;
            learnt.Modelled[size_t(byte)] = true;
        }
    }
    return learnt;
}

// The longest check text.
constexpr size_t kMaxCheckBytes = 6;

// A text the table is checked with, and where its key lies in the pool of all their keys. The
// key's first eight bytes are kept here as well, big-endian and zero-padded, so that most
// comparisons need not look into the pool (padding orders a key before its longer extensions, as
// the keys' order does).
struct CheckText {
    std::uint64_t KeyPrefix = 0;
    std::uint32_t KeyAt = 0;
    std::uint8_t KeyLength = 0;
    std::uint8_t TextLength = 0;
    std::array<char, kMaxCheckBytes> Text{};

    std::string_view View() const { return std::string_view(Text.data(), TextLength); }
};

int CompareKeys(const CheckText& a, const CheckText& b, const std::vector<unsigned char>& pool)
{
    if (a.KeyPrefix != b.KeyPrefix)
        return a.KeyPrefix < b.KeyPrefix ? -1 : 1;
    const int order = std::memcmp(pool.data() + a.KeyAt, pool.data() + b.KeyAt, std::min(a.KeyLength, b.KeyLength));
    return order != 0 ? order : int(a.KeyLength) - int(b.KeyLength);
}

using CacheKey = std::tuple<QString, int, bool, bool>;

} // namespace

TCollationKeys::TCollationKeys(const QCollator& collator)
{
    const CollatorProbe probe(collator);
    LearntBytes learnt = LearnBytes(probe);
    for (int round = 0; round < kMaxCheckRounds; ++round) {
        FillTable(learnt.Modelled, learnt.Units);
        const std::vector<std::pair<std::string, std::string>> disagreements = Disagreements(probe);
        if (disagreements.empty())
            return;
        for (const auto& texts : disagreements)
            Blame(texts.first, texts.second, learnt);
        if (m_blockedPairs.count() > kMaxBlockedPairs)
            break;
    }
    // Still in disagreement: every text goes to the collator.
    for (ByteUnits& entry : m_bytes)
        entry = ByteUnits();
}

void TCollationKeys::FillTable(const std::array<bool, 256>& modelled,
                               const std::array<std::vector<CollationUnit>, 256>& units)
{
    for (int byte = 0; byte < 256; ++byte) {
        ByteUnits& entry = m_bytes[size_t(byte)];
        const std::vector<CollationUnit>& byteUnits = units[size_t(byte)];
        entry = ByteUnits();
        const bool fits = std::all_of(byteUnits.begin(), byteUnits.end(),
                                      [](const CollationUnit& u) { return u.Class < 255 && u.Rank < 256; });
        if (!modelled[size_t(byte)] || !fits)
            continue;
        entry.Units = std::uint8_t(byteUnits.size());
        for (size_t i = 0; i < byteUnits.size(); ++i) {
            entry.Primary[i] = std::uint8_t(byteUnits[i].Class + 1);
            entry.Secondary[i] = std::uint8_t(byteUnits[i].Rank);
        }
        for (int next = 0; next < 256 && !entry.StartsBlockedPair; ++next)
            entry.StartsBlockedPair = m_blockedPairs.test(PairIndex(std::uint8_t(byte), std::uint8_t(next)));
    }
}

void TCollationKeys::Blame(const std::string& a, const std::string& b, LearntBytes& learnt)
{
    std::vector<unsigned char> keyA(KeyCapacity(a.size()));
    std::vector<unsigned char> keyB(KeyCapacity(b.size()));
    const auto primaries = [](const std::vector<unsigned char>& key, int length) {
        return std::string(reinterpret_cast<const char*>(key.data()),
                           size_t(std::find(key.begin(), key.begin() + length, 0) - key.begin()));
    };
    if (primaries(keyA, MakeKey(a, keyA.data())) == primaries(keyB, MakeKey(b, keyB.data()))) {
        // Equal letters ordered otherwise by their accents (secondary weights compared from the
        // end, as in Canadian French): the bytes with accents, or ignorable ones, are given up.
        bool blamed = false;
        for (const char c : a + b) {
            const std::vector<CollationUnit>& units = learnt.Units[static_cast<unsigned char>(c)];
            const bool accented =
                std::any_of(units.begin(), units.end(), [](const CollationUnit& u) { return u.Rank != 0; });
            if (units.empty() || accented) {
                learnt.Modelled[static_cast<unsigned char>(c)] = false;
                blamed = true;
            }
        }
        if (blamed)
            return;
    }
    // Otherwise a misplaced text of one byte gives up that byte, and a longer one each pair of
    // neighbouring bytes in it (a contraction such as "l·") with every pair of bytes that stand
    // for the same units.
    for (const std::string* text : {&a, &b}) {
        if (text->size() == 1)
            learnt.Modelled[static_cast<unsigned char>((*text)[0])] = false;
        for (size_t i = 0; i + 1 < text->size(); ++i)
            BlockPairsLike(learnt.Units, static_cast<unsigned char>((*text)[i]),
                           static_cast<unsigned char>((*text)[i + 1]));
    }
}

void TCollationKeys::BlockPairsLike(const std::array<std::vector<CollationUnit>, 256>& units, unsigned char first,
                                    unsigned char second)
{
    const auto sameUnits = [&units](int a, int b) {
        const std::vector<CollationUnit>& x = units[size_t(a)];
        const std::vector<CollationUnit>& y = units[size_t(b)];
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const CollationUnit& u, const CollationUnit& v) {
            return u.Class == v.Class && u.Rank == v.Rank;
        });
    };
    for (int a = 0; a < 256; ++a) {
        if (!sameUnits(a, first))
            continue;
        for (int b = 0; b < 256; ++b) {
            if (sameUnits(b, second))
                m_blockedPairs.set(PairIndex(std::uint8_t(a), std::uint8_t(b)));
        }
    }
}

std::vector<std::pair<std::string, std::string>> TCollationKeys::Disagreements(const CollatorProbe& probe) const
{
    // The check texts: every modelled byte alone, every pair, and a fixed sample of longer texts.
    std::vector<char> modelled;
    for (int byte = 0; byte < 256; ++byte) {
        if (IsModelled(std::uint8_t(byte)))
            modelled.push_back(char(byte));
    }
    std::vector<CheckText> texts;
    texts.reserve(modelled.size() * (modelled.size() + 1) + kLongCheckTexts);
    std::vector<unsigned char> pool;
    pool.reserve(texts.capacity() * 4);
    const auto add = [this, &texts, &pool](const char* bytes, size_t length) {
        std::array<unsigned char, KeyCapacity(kMaxCheckBytes)> key;
        const int keyLength = MakeKey(std::string_view(bytes, length), key.data());
        if (keyLength < 0)
            return;
        CheckText text;
        std::memcpy(text.Text.data(), bytes, length);
        text.TextLength = std::uint8_t(length);
        text.KeyAt = std::uint32_t(pool.size());
        text.KeyLength = std::uint8_t(keyLength);
        for (int i = 0; i < 8; ++i)
            text.KeyPrefix = (text.KeyPrefix << 8) | (i < keyLength ? key[size_t(i)] : 0u);
        pool.insert(pool.end(), key.begin(), key.begin() + keyLength);
        texts.push_back(text);
    };
    for (const char a : modelled) {
        add(&a, 1);
        for (const char b : modelled) {
            const char pair[2] = {a, b};
            add(pair, 2);
        }
    }
    std::uint32_t state = 0x4B414452u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < kLongCheckTexts && !modelled.empty(); ++i) {
        char text[kMaxCheckBytes];
        const size_t length = 3 + next() % (kMaxCheckBytes - 2);
        for (size_t j = 0; j < length; ++j)
            text[j] = modelled[next() % modelled.size()];
        add(text, length);
    }

    // The table holds when sorting the check texts by their keys leaves every neighbour pair in
    // the relation the collator gives it.
    std::vector<std::pair<std::string, std::string>> disagreements;
    if (texts.empty())
        return disagreements;
    std::sort(texts.begin(), texts.end(),
              [&pool](const CheckText& a, const CheckText& b) { return CompareKeys(a, b, pool) < 0; });
    QString previous = Cp1251ToQString(texts[0].View());
    for (size_t i = 1; i < texts.size(); ++i) {
        const CheckText& before = texts[i - 1];
        const CheckText& after = texts[i];
        QString current = Cp1251ToQString(after.View());
        if (probe.Compare(previous, current) != Sign(CompareKeys(before, after, pool)))
            disagreements.emplace_back(std::string(before.View()), std::string(after.View()));
        previous = std::move(current);
    }
    return disagreements;
}

namespace {

// The tables learnt so far; the lock is held while one is learnt.
struct LearntTables {
    std::mutex Mutex;
    std::map<CacheKey, std::shared_ptr<const TCollationKeys>> Tables;
};

LearntTables& Learnt()
{
    static LearntTables learnt;
    return learnt;
}

CacheKey KeyOf(const QCollator& collator)
{
    return {collator.locale().bcp47Name(), int(collator.caseSensitivity()), collator.numericMode(),
            collator.ignorePunctuation()};
}

} // namespace

std::shared_ptr<const TCollationKeys> TCollationKeys::For(const QCollator& collator)
{
    LearntTables& learnt = Learnt();
    const std::lock_guard<std::mutex> lock(learnt.Mutex);
    std::shared_ptr<const TCollationKeys>& table = learnt.Tables[KeyOf(collator)];
    if (!table)
        table = std::make_shared<const TCollationKeys>(collator);
    return table;
}

bool TCollationKeys::NeedsLearning(const QCollator& collator)
{
    LearntTables& learnt = Learnt();
    // A lock held elsewhere is a table being learnt now, which the next For waits for.
    const std::unique_lock<std::mutex> lock(learnt.Mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const auto found = learnt.Tables.find(KeyOf(collator));
    return found == learnt.Tables.end() || !found->second;
}

int TCollationKeys::MakeKey(std::string_view text, unsigned char* key) const
{
    // Secondary ranks are gathered in the upper part of the key's room, then moved down.
    unsigned char* primary = key;
    unsigned char* const secondaryStart = key + text.size() * kMaxUnitsPerByte + 1;
    unsigned char* secondary = secondaryStart;
    unsigned char* lastSecondary = secondaryStart;   // one past the last non-zero rank
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        const ByteUnits& entry = m_bytes[byte];
        if (entry.Units == kUnmodelled)
            return -1;
        if (entry.StartsBlockedPair && at + 1 < text.size()
            && m_blockedPairs.test(PairIndex(byte, static_cast<unsigned char>(text[at + 1]))))
            return -1;
        for (int i = 0; i < entry.Units; ++i) {
            *primary++ = entry.Primary[size_t(i)];
            *secondary++ = entry.Secondary[size_t(i)];
            if (entry.Secondary[size_t(i)] != 0)
                lastSecondary = secondary;
        }
    }
    const size_t secondaries = size_t(lastSecondary - secondaryStart);
    if (secondaries == 0)
        return int(primary - key);
    *primary++ = 0;
    std::memmove(primary, secondaryStart, secondaries);
    return int(primary - key) + int(secondaries);
}

} // namespace kadrix
