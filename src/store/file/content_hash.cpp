// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/content_hash.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace kadrix {

// Pieces are cut at every 64 KiB of the whole stream, not of each call, so the hash never depends
// on how the bytes are split: adding 100 KiB then 50 KiB hashes 64 KiB straight, buffers 36 KiB,
// then tops that up with 28 KiB, hashes it, and keeps 22 KiB.
void TContentHash::AddData(QByteArrayView bytes)
{
    const char* p = bytes.data();
    std::size_t left = std::size_t(bytes.size());
    while (left > 0) {
        if (m_used == 0 && left >= kPiece) {
            HashPiece(p, kPiece);   // whole pieces straight from the caller's bytes
            p += kPiece;
            left -= kPiece;
            continue;
        }
        const std::size_t taken = std::min(left, kPiece - m_used);
        std::memcpy(m_piece.data() + m_used, p, taken);
        m_used += taken;
        p += taken;
        left -= taken;
        if (m_used == kPiece) {
            HashPiece(m_piece.data(), kPiece);
            m_used = 0;
        }
    }
}

QByteArray TContentHash::Result() const
{
    std::size_t low = m_low;
    std::size_t high = m_high;
    // The unfinished piece is folded into local copies, so the state is left as it was and more
    // data may still follow a call to Result.
    if (m_used > 0) {
        low = qHashBits(m_piece.data(), m_used, low);
        high = qHashBits(m_piece.data(), m_used, high ^ low);
    }
    QByteArray result;
    result.append(reinterpret_cast<const char*>(&low), sizeof low);
    result.append(reinterpret_cast<const char*>(&high), sizeof high);
    return result;
}

void TContentHash::HashPiece(const char* bytes, std::size_t size)
{
    m_low = qHashBits(bytes, size, m_low);
    // The high lane is seeded with the low lane's new value, so the two halves differ for the same
    // bytes.
    m_high = qHashBits(bytes, size, m_high ^ m_low);
}

} // namespace kadrix
