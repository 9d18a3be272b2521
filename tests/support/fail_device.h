#pragma once
// A device in memory that takes the first N bytes written to it and refuses everything after,
// as a disk that fills part-way would: a write that does not fit takes what fits and reports
// failure. Runs anywhere, without /dev/full, a file size cap or a small file system.
#include <QBuffer>
#include <QByteArray>

namespace kadrix::test {

class FailDevice : public QBuffer {
public:
    explicit FailDevice(qint64 room);

    // The bytes that reached the device.
    const QByteArray& Written() const { return m_written; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    QByteArray m_written;
    qint64 m_room;
};

} // namespace kadrix::test
