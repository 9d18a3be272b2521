// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/chunked_output.h"

namespace kadrix {

// Hands over the gathered bytes only while no write has failed; the buffer is emptied either way.
bool ChunkedOutput::Flush()
{
    if (m_ok && m_used > 0)
        m_ok = m_device.write(m_buffer.data(), qint64(m_used)) == qint64(m_used);
    m_used = 0;
    return m_ok;
}

void ChunkedOutput::AppendLong(std::string_view bytes)
{
    // Flushing first keeps the gathered bytes ahead of the long run in the device.
    Flush();
    if (m_ok)
        m_ok = m_device.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

} // namespace kadrix
