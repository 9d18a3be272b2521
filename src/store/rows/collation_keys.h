// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Sort keys that order Windows-1251 texts exactly as a collator does, built byte by byte from a
// table learnt from the collator itself, so any locale serves without asking the collator for
// every text.
#include <QCollator>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kadrix {

struct CollationUnit;
struct LearntBytes;
class CollatorProbe;

// How one collator orders texts of Windows-1251 bytes. Each byte stands for up to four collation
// units, each a primary rank (which letter) and a secondary rank (which accent of it); an
// ignorable byte stands for none. A byte whose collation the table cannot express is unmodelled,
// and so is a pair of neighbouring bytes the collator takes together (a contraction such as
// "l·"); a text holding either needs the collator's own sort key.
class TCollationKeys {
public:
    static constexpr int kMaxUnitsPerByte = 4;

    // Learns the table from the collator's sort keys of single bytes and checks it against the
    // collator's order of every two-byte text and of a sample of longer ones.
    explicit TCollationKeys(const QCollator& collator);

    // The table of a collator, learnt once per locale and settings and shared afterwards.
    static std::shared_ptr<const TCollationKeys> For(const QCollator& collator);
    // False when the collator's table is learnt already or being learnt now.
    static bool NeedsLearning(const QCollator& collator);

    // The most bytes MakeKey writes for a text of `textBytes` bytes.
    static constexpr size_t KeyCapacity(size_t textBytes) { return textBytes * kMaxUnitsPerByte * 2 + 1; }

    // Writes the key of `text` to `key` (KeyCapacity bytes) and returns its length, or -1 when the
    // text holds an unmodelled byte or pair. The key is the units' primary ranks followed, unless
    // every secondary rank is 0, by a 0 byte and the secondary ranks up to the last non-zero one.
    // Keys compared as unsigned bytes (shorter first on a common prefix) order their texts as the
    // collator's sort keys do, equal keys standing for texts the collator finds equal. A key
    // never ends in a 0 byte.
    int MakeKey(std::string_view text, unsigned char* key) const;

    bool IsModelled(unsigned char byte) const { return m_bytes[byte].Units != kUnmodelled; }

private:
    static constexpr std::uint8_t kUnmodelled = 0xFF;

    struct ByteUnits {
        std::uint8_t Units = kUnmodelled;   // 0 for an ignorable byte
        bool StartsBlockedPair = false;     // some byte after it makes a pair the table cannot key
        std::array<std::uint8_t, kMaxUnitsPerByte> Primary{};
        std::array<std::uint8_t, kMaxUnitsPerByte> Secondary{};
    };

    static size_t PairIndex(unsigned char first, unsigned char second) { return size_t(first) << 8 | second; }
    void FillTable(const std::array<bool, 256>& modelled,
                   const std::array<std::vector<CollationUnit>, 256>& units);
    // Gives up what makes the table order two texts otherwise than the collator.
    void Blame(const std::string& a, const std::string& b, LearntBytes& learnt);
    // Blocks the pair and every pair of bytes that stand for the same units as its two.
    void BlockPairsLike(const std::array<std::vector<CollationUnit>, 256>& units, unsigned char first,
                        unsigned char second);
    // Neighbouring check texts that the table orders otherwise than the collator.
    std::vector<std::pair<std::string, std::string>> Disagreements(const CollatorProbe& probe) const;

    std::array<ByteUnits, 256> m_bytes;
    std::bitset<65536> m_blockedPairs;   // pairs of neighbouring bytes, first byte high
};

} // namespace kadrix
