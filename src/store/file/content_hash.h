// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A quick 128-bit hash of a stream of bytes, the same however the bytes arrive in pieces: used to
// tell whether records in a file still hold exactly the bytes Kadrix wrote there. It finds any
// accidental change (a miss is a chance of 2^-128), but it is no guard against someone forging
// the bytes on purpose, and its value holds only within one run of the program.
#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstddef>

namespace kadrix {

class TContentHash {
public:
    void AddData(QByteArrayView bytes);
    // The hash of every byte added (16 bytes).
    QByteArray Result() const;

private:
    void HashPiece(const char* bytes, std::size_t size);

    static constexpr std::size_t kPiece = 64 * 1024;
    std::array<char, kPiece> m_piece;
    std::size_t m_used = 0;
    std::size_t m_low = 0x6b61647269780001u;
    std::size_t m_high = 0x6b61647269780002u;
};

} // namespace kadrix
