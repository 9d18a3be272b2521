// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bytes of a written list gathered in one buffer and handed to the device a chunk at a time;
// after the first failed write nothing more is written. Appending is a copy into the buffer, so
// a list of 100,000 rows costs little more than its bytes.
#include <QIODevice>

#include <cstring>
#include <string_view>
#include <vector>

namespace kadrix {

class ChunkedOutput {
public:
    explicit ChunkedOutput(QIODevice& device) : m_device(device), m_buffer(kChunkBytes + kRoomBytes) {}

    void Append(std::string_view bytes)
    {
        if (bytes.size() > kRoomBytes) {
            AppendLong(bytes);
            return;
        }
        // Bytes put through Reserve may have filled the buffer past a chunk.
        if (m_used + bytes.size() > m_buffer.size())
            Flush();
        std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
        m_used += bytes.size();
        if (m_used >= kChunkBytes)
            Flush();
    }

    // Room for `bytes` more bytes written through Put, which writes without checking.
    void Reserve(size_t bytes)
    {
        if (m_used + bytes > m_buffer.size())
            Flush();
        if (bytes > m_buffer.size())
            m_buffer.resize(bytes);
    }
    void Put(char byte) { m_buffer[m_used++] = byte; }
    void Put(const char* bytes, size_t count)
    {
        std::memcpy(m_buffer.data() + m_used, bytes, count);
        m_used += count;
    }
    // Writes what is gathered; true when every byte so far reached the device.
    bool Flush();

private:
    static constexpr size_t kChunkBytes = size_t(1) << 20;
    // Any append of up to this many bytes fits after a chunk not yet handed over.
    static constexpr size_t kRoomBytes = 64 * 1024;

    void AppendLong(std::string_view bytes);

    QIODevice& m_device;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_ok = true;
};

} // namespace kadrix
