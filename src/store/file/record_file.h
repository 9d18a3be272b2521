// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file of fixed-size records, standing in for the platform's record files: whole-record
// positions, an end test, and an explicit result for every open, read, write and close.
// A path of more than 259 bytes (Windows-1251) is never opened. The records may also lie in any
// device with positions (a buffer in memory, a file the caller opened), read and written the same way.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace kadrix {

class TFileLock;

// How an open or a close ended: done, or failed with the system's reason in one value.
class TFileStatus {
public:
    static TFileStatus Done() { return TFileStatus(true, {}); }
    static TFileStatus Failed(QString reason) { return TFileStatus(false, std::move(reason)); }

    bool Ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    // Why it failed, in the system's words (empty when done).
    const QString& Reason() const { return m_reason; }

private:
    TFileStatus(bool ok, QString reason)
        : m_ok(ok)
        , m_reason(std::move(reason))
    {
    }

    bool m_ok;
    QString m_reason;
};

class RecordFile {
public:
    enum class Mode {
        ReadWrite,   // an existing file, for reading and writing
        ReadOnly,    // an existing file, for reading only
        Create,      // create the file, or empty it when it exists; reading and writing
    };

    explicit RecordFile(int recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    TFileStatus Open(const QString& path, Mode mode);
    // Works over a device the caller has opened and keeps (it is never closed here); one without
    // positions (a pipe, a socket) is refused. Its bytes at the open count as an existing file's:
    // after a failed write, Close cuts a buffer or a file device back to them. A file device
    // should be opened unbuffered, so that no bytes that failed to reach it wait to follow the cut.
    TFileStatus Open(QIODevice& device);
    bool IsOpen() const;
    // Takes `lock` (see TFileLock) on a file opened for writing, waiting while another program
    // writes it, and takes the file as it is then as the state to cut back to. A device in memory
    // needs no lock. The caller keeps the lock until after Close.
    TFileStatus Lock(TFileLock& lock);

    // Number of whole records; trailing bytes of a partial record are not counted.
    std::int64_t RecordCount() const;
    // How many records to read at a time: at most `most`, and no more than are left, so a small
    // file needs no large buffer.
    std::int64_t BlockRecords(std::int64_t most) const
    {
        return std::clamp<std::int64_t>(RecordCount() - m_position, 1, most);
    }
    std::int64_t Position() const { return m_position; }
    bool AtEnd() const;
    bool Seek(std::int64_t record);

    // Reads up to `count` whole records into `buffer` (count × record size bytes) from the
    // position on; returns how many whole records arrived, or -1 when the read failed.
    std::int64_t Read(char* buffer, std::int64_t count);
    // Writes `count` records (one by default) at the position; true when every byte was written.
    // A write the device takes only in part is carried on, so a failure carries the system's
    // reason for the bytes it refused.
    bool Write(const char* records, std::int64_t count = 1);
    // The file's length in bytes, a partial record at its end included.
    std::int64_t ByteSize() const { return IsOpen() ? m_file->size() : 0; }
    // The bytes after the last whole record (a partial record, which an append writes over), or
    // an empty array when the file ends on a whole record; null when the read failed.
    QByteArray ReadTail();
    // Takes back every write since the open: Close cuts an existing file opened for writing back
    // to its length then, as after a failed write.
    void Abandon() { m_abandoned = true; }
    // Flushes and closes (a caller's device is flushed and let go); done when everything written
    // reached the file, otherwise failed with the reason of the write, flush or close that failed.
    // A closed file closes successfully. When a write failed (or Abandon was called), an existing
    // file that grew is cut back to the length it had when opened (or locked), and a partial record
    // at its end that a write went over gets its bytes back, so a failed append leaves the file
    // byte for byte as it was; a cut that fails makes the close fail, naming it. A file opened by
    // path for writing is unbuffered, so no bytes that failed to reach it can follow the cut.
    TFileStatus Close();
    // Why the last read or write failed, in the system's words (an open or close returns its own).
    const QString& ErrorString() const { return m_error; }

private:
    // Takes the open device as the records' place, from the first record on.
    void attach(QIODevice& device, std::int64_t lengthAtOpen);
    // Moves the underlying file to the byte offset of the record position.
    bool placeFileAtPosition();
    // Cuts the file back to its length at open and puts its partial record back; the reason it
    // could not, or empty.
    QString cutBack();
    // The same for the own file once it is closed (its close failed); by its name.
    QString cutBackClosed(const QString& name);

    int m_recordSize;
    std::unique_ptr<QFile> m_ownFile;   // the file opened by path; null for a caller's device
    QIODevice* m_file = nullptr;        // where the records lie: m_ownFile or the caller's device
    std::int64_t m_lengthAtOpen = -1;   // bytes, for an existing file opened for writing; else -1
    QByteArray m_tailAtOpen;            // its partial last record then, if any
    std::int64_t m_lowestWrite = -1;    // the first byte any write went to, or -1
    std::int64_t m_position = 0;
    bool m_failed = false;
    bool m_abandoned = false;
    QString m_error;
};

} // namespace kadrix
