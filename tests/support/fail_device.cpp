#include "support/fail_device.h"

#include <algorithm>

namespace kadrix::test {

FailDevice::FailDevice(qint64 room)
    : QBuffer(&m_written)
    , m_room(room)
{
}

qint64 FailDevice::writeData(const char* data, qint64 length)
{
    const qint64 taken = std::min(length, m_room - qint64(m_written.size()));
    if (taken > 0)
        QBuffer::writeData(data, taken);
    if (taken < length) {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    return length;
}

} // namespace kadrix::test
