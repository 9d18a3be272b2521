// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every fuzz target needs: a private scratch folder for the files it hands to the program,
// the fuzzer's bytes as a QByteArray, and a check that stops the run with a message.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace kadrix::fuzz {

// A path in this process's scratch folder (made once, under $TMPDIR or /tmp).
QString ScratchFile(const char* name);

QByteArray Bytes(const std::uint8_t* data, std::size_t size);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
QByteArray ReadFileBytes(const QString& path);

// The fuzzer's bytes taken from the front as choices and texts; exhausted input reads as zeros.
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint8_t Byte();
    // One of `count` choices.
    std::size_t Choice(std::size_t count) { return Byte() % count; }
    bool Flag() { return (Byte() & 1) != 0; }
    // A length byte (up to `maxLength`), then that many bytes.
    QByteArray Text(int maxLength);
    // Everything not yet taken.
    QByteArray Rest();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Stops the process with the message when the condition does not hold, so libFuzzer keeps the
// input that broke it.
void Check(bool condition, const char* what);

} // namespace kadrix::fuzz
