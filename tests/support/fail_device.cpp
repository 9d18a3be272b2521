// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/fail_device.h"

#include <algorithm>

namespace kadrix::test {

// The buffer works directly on m_written, so Written() shows every byte taken. The device is left
// closed until the caller opens it.
FailDevice::FailDevice(qint64 room, const QByteArray& content)
    : QBuffer(&m_written)
    , m_written(content)
    , m_room(room)
{
}

qint64 FailDevice::writeData(const char* data, qint64 length)
{
    // The write takes at most the remaining room. With room 10 and length 25, it takes 10 bytes,
    // leaves room 0 and returns -1.
    const qint64 taken = std::clamp<qint64>(m_room, 0, length);
    if (taken > 0)
        QBuffer::writeData(data, taken);
    m_room -= taken;
    if (taken < length) {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    return length;
}

} // namespace kadrix::test
