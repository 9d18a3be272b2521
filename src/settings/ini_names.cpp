// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_names.h"

#include "store/record/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace kadrix {

namespace {

// The Windows-1251 lower-case table, kept here so that comparing names costs no call per byte.
const std::array<char, 256>& LowerTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> lower{};
        for (int byte = 0; byte < 256; ++byte)
            lower[size_t(byte)] = Cp1251ToLower(char(byte));
        return lower;
    }();
    return table;
}

inline char Lower(char byte)
{
    return LowerTable()[static_cast<unsigned char>(byte)];
}

std::uint64_t NameHash(QByteArrayView name)
{
    std::uint64_t hash = std::uint64_t(name.size());
    for (const char c : name)
        hash = (hash ^ static_cast<unsigned char>(Lower(c))) * 0x100000001b3ULL;
    // Names such as "1" to "8000" differ in their last bytes only: mix every bit into the low
    // ones, which choose the slot.
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    return hash;
}

} // namespace

QByteArray FoldedName(QByteArrayView name)
{
    QByteArray folded(name.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < name.size(); ++i)
        folded[i] = Lower(name[i]);
    return folded;
}

bool SameName(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

NameTable::NameTable(qsizetype most)
{
    size_t size = 16;
    while (size < 2 * size_t(std::max<qsizetype>(most, 1)))
        size <<= 1;
    m_slots.resize(size);
}

NameTable::Found NameTable::FirstPlace(QByteArrayView name, qsizetype place)
{
    const size_t mask = m_slots.size() - 1;
    for (size_t at = size_t(NameHash(name)) & mask;; at = (at + 1) & mask) {
        Slot& slot = m_slots[at];
        if (slot.Place < 0) {
            slot = {name, place};
            return {place, name};
        }
        if (SameName(slot.Name, name))
            return {slot.Place, slot.Name};
    }
}

} // namespace kadrix
