// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/record_file.h"

#include "store/file/file_lock.h"
#include "store/file/file_paths.h"
#include "store/store_log.h"

#include <QBuffer>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kadrix {

RecordFile::RecordFile(int recordSize)
    : m_recordSize(recordSize)
{
}

RecordFile::~RecordFile()
{
    Close();
}

TFileStatus RecordFile::Open(const QString& path, Mode mode)
{
    Close();
    if (!IsUsableFilePath(path) || QFileInfo(path).isDir()) {
        m_error = IsUsableFilePath(path) ? QStringLiteral("Not a regular file") : UnusableFilePathReason(path);
        return TFileStatus::Failed(m_error);
    }
    if (mode != Mode::Create && !FileExists(path)) {
        m_error = QStringLiteral("No such file");
        return TFileStatus::Failed(m_error);
    }

    // Files written are unbuffered: every write reaches the file at once, so a failed one is
    // reported with its own reason and nothing is left waiting to follow a cut-back.
    QIODevice::OpenMode flags;
    switch (mode) {
    case Mode::ReadWrite:
        flags = QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered;
        break;
    case Mode::ReadOnly:
        flags = QIODevice::ReadOnly | QIODevice::ExistingOnly;
        break;
    case Mode::Create:
        flags = QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered;
        break;
    }
    auto file = std::make_unique<QFile>(path);
    if (!file->open(flags)) {
        m_error = file->errorString();
        return TFileStatus::Failed(m_error);
    }
    m_ownFile = std::move(file);
    attach(*m_ownFile, mode == Mode::ReadWrite ? m_ownFile->size() : -1);
    return TFileStatus::Done();
}

TFileStatus RecordFile::Open(QIODevice& device)
{
    Close();
    if (!device.isOpen() || device.isSequential()) {
        m_error = device.isOpen() ? QStringLiteral("The device has no positions")
                                  : QStringLiteral("The device is not open");
        return TFileStatus::Failed(m_error);
    }
    attach(device, device.isWritable() ? device.size() : -1);
    return TFileStatus::Done();
}

void RecordFile::attach(QIODevice& device, std::int64_t lengthAtOpen)
{
    m_error.clear();
    m_file = &device;
    m_position = 0;
    m_failed = false;
    m_abandoned = false;
    m_lengthAtOpen = lengthAtOpen;
    m_lowestWrite = -1;
    m_tailAtOpen = lengthAtOpen >= 0 ? ReadTail() : QByteArray();
}

TFileStatus RecordFile::Lock(TFileLock& lock)
{
    const auto* fileDevice = qobject_cast<const QFileDevice*>(m_file);
    if (fileDevice == nullptr)
        return TFileStatus::Done();
    const TFileStatus locked = lock.Acquire(*fileDevice);
    if (!locked) {
        m_error = locked.Reason();
        return locked;
    }
    // Another program may have written since the open: the file as it is now is the one written.
    if (m_lengthAtOpen >= 0) {
        m_lengthAtOpen = m_file->size();
        m_tailAtOpen = ReadTail();
    }
    return TFileStatus::Done();
}

bool RecordFile::IsOpen() const
{
    return m_file != nullptr;
}

std::int64_t RecordFile::RecordCount() const
{
    return IsOpen() ? m_file->size() / m_recordSize : 0;
}

bool RecordFile::AtEnd() const
{
    return m_position >= RecordCount();
}

bool RecordFile::Seek(std::int64_t record)
{
    if (!IsOpen() || record < 0 || record > RecordCount())
        return false;
    m_position = record;
    return placeFileAtPosition();
}

std::int64_t RecordFile::Read(char* buffer, std::int64_t count)
{
    if (!IsOpen())
        return -1;
    const std::int64_t wanted = std::min(count, RecordCount() - m_position);
    if (wanted <= 0)
        return 0;
    if (!placeFileAtPosition())
        return -1;

    const std::int64_t bytes = wanted * m_recordSize;
    std::int64_t arrived = 0;
    while (arrived < bytes) {
        const qint64 got = m_file->read(buffer + arrived, bytes - arrived);
        if (got < 0) {
            m_error = m_file->errorString();
            return -1;
        }
        if (got == 0)
            break;
        arrived += got;
    }
    const std::int64_t records = arrived / m_recordSize;
    m_position += records;
    // A file that shrank under us can leave a partial record read; the next read starts at
    // the record boundary again.
    if (arrived % m_recordSize != 0 && !placeFileAtPosition())
        return -1;
    return records;
}

QByteArray RecordFile::ReadTail()
{
    if (!IsOpen())
        return {};
    const std::int64_t start = RecordCount() * m_recordSize;
    const std::int64_t length = m_file->size() - start;
    if (length <= 0)
        return QByteArray("");
    QByteArray tail(qsizetype(length), Qt::Uninitialized);
    const bool read = (m_file->pos() == start || m_file->seek(start)) && m_file->read(tail.data(), length) == length;
    if (!read) {
        m_error = m_file->errorString();
        return {};
    }
    return tail;
}

bool RecordFile::Write(const char* records, std::int64_t count)
{
    if (!IsOpen())
        return false;
    const auto failed = [this](const QString& reason) {
        m_error = reason;
        m_failed = true;
        return false;
    };
    if (!m_file->isWritable())
        return failed(QStringLiteral("The file is open for reading only"));
    if (!placeFileAtPosition())
        return failed(m_file->errorString());
    const std::int64_t start = m_position * m_recordSize;
    m_lowestWrite = m_lowestWrite < 0 ? start : std::min(m_lowestWrite, start);
    const std::int64_t bytes = count * m_recordSize;
    // A disk that fills part-way takes some bytes without a word; the next write says why not.
    for (std::int64_t done = 0; done < bytes;) {
        const qint64 wrote = m_file->write(records + done, bytes - done);
        if (wrote <= 0)
            return failed(wrote < 0 ? m_file->errorString() : QStringLiteral("The device took no more bytes"));
        done += wrote;
    }
    m_position += count;
    return true;
}

TFileStatus RecordFile::Close()
{
    if (!IsOpen())
        return TFileStatus::Done();
    // Only a file keeps written bytes of its own to flush; a buffer holds them already.
    auto* fileDevice = qobject_cast<QFileDevice*>(m_file);
    bool written = !m_failed && (fileDevice == nullptr || fileDevice->flush());
    if (!m_failed && !written)
        m_error = m_file->errorString();
    // All or nothing: a file that cannot be cut back holds part of what was written, and says so.
    // The cut is made while the file is open (and locked), before another program may write.
    bool cut = false;
    const auto cutBackWith = [&](const QString& notCut) {
        cut = true;
        if (notCut.isEmpty())
            return;
        m_error = (written ? QString() : m_error + QStringLiteral("; ")) + notCut;
        written = false;
    };
    if ((!written || m_abandoned) && m_lengthAtOpen >= 0)
        cutBackWith(cutBack());
    if (m_ownFile) {
        const QString name = m_ownFile->fileName();
        m_ownFile->unsetError();
        m_ownFile->close();
        if (written && m_ownFile->error() != QFileDevice::NoError) {
            m_error = m_ownFile->errorString();
            written = false;
            if (!cut && m_lengthAtOpen >= 0)
                cutBackWith(cutBackClosed(name));
        }
    }
    m_ownFile.reset();
    m_file = nullptr;
    m_position = 0;
    m_failed = false;
    m_abandoned = false;
    m_lengthAtOpen = -1;
    m_tailAtOpen.clear();
    m_lowestWrite = -1;
    return written ? TFileStatus::Done() : TFileStatus::Failed(m_error);
}

namespace {

QString NotCutBack(const QString& name, std::int64_t length, const QString& reason)
{
    qCWarning(lcStore).noquote() << "could not cut" << name << "back to" << length << "bytes:" << reason;
    return QStringLiteral("the file could not be cut back to %1 bytes: %2").arg(length).arg(reason);
}

// Writes all of `bytes` at `offset`; false when the device refused some.
bool WriteAt(QIODevice& device, std::int64_t offset, const QByteArray& bytes)
{
    if (!device.seek(offset))
        return false;
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 wrote = device.write(bytes.constData() + done, bytes.size() - done);
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

QString RecordFile::cutBack()
{
    const std::int64_t length = m_lengthAtOpen;
    const std::int64_t tailStart = length - m_tailAtOpen.size();
    // A write that went over the partial record at the end changed bytes the cut keeps.
    const bool putTailBack = !m_tailAtOpen.isEmpty() && m_lowestWrite >= 0 && m_lowestWrite < length;
    QString name;
    QString reason;
    if (auto* buffer = qobject_cast<QBuffer*>(m_file)) {
        if (buffer->size() > length)
            buffer->buffer().resize(qsizetype(length));
        if (putTailBack)
            buffer->buffer().replace(qsizetype(tailStart), m_tailAtOpen.size(), m_tailAtOpen);
        if (buffer->pos() > length)
            buffer->seek(length);   // as a file's resize does, so the next write leaves no gap
    } else if (auto* file = qobject_cast<QFileDevice*>(m_file)) {
        name = file->fileName();
        if (file->size() > length && !file->resize(length))
            reason = file->errorString();
        else if (putTailBack && !WriteAt(*file, tailStart, m_tailAtOpen))
            reason = file->errorString();
        else if (!file->flush())
            reason = file->errorString();
    }
    return reason.isEmpty() ? QString() : NotCutBack(name, length, reason);
}

QString RecordFile::cutBackClosed(const QString& name)
{
    const std::int64_t length = m_lengthAtOpen;
    std::error_code error;
    const std::filesystem::path path(name.toStdU16String());
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size > std::uintmax_t(length))
        std::filesystem::resize_file(path, std::uintmax_t(length), error);
    if (error)
        return NotCutBack(name, length, QString::fromStdString(error.message()));
    if (m_tailAtOpen.isEmpty() || m_lowestWrite < 0 || m_lowestWrite >= length)
        return {};
    QFile file(name);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)
        || !WriteAt(file, length - m_tailAtOpen.size(), m_tailAtOpen))
        return NotCutBack(name, length, file.errorString());
    return {};
}

bool RecordFile::placeFileAtPosition()
{
    const std::int64_t offset = m_position * m_recordSize;
    // Devices without positions (a character device) report 0 and are never moved.
    return m_file->pos() == offset || m_file->seek(offset);
}

} // namespace kadrix
