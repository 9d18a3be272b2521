// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device in memory that takes the first N bytes written to it and refuses everything after,
// as a disk that fills part-way would: a write that does not fit takes what fits and reports
// failure. Runs anywhere, without /dev/full, a file size cap or a small file system.
#include <QBuffer>
#include <QByteArray>

namespace kadrix::test {

class FailDevice : public QBuffer {
public:
    // Takes `room` bytes in all; `content` is what it holds before the first write (a catalogue,
    // say), written over in place or added to at its end.
    explicit FailDevice(qint64 room, const QByteArray& content = {});

    // The bytes the device holds.
    const QByteArray& Written() const { return m_written; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    QByteArray m_written;
    qint64 m_room;   // bytes it still takes
};

} // namespace kadrix::test
