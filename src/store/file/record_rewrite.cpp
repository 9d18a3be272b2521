// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/record_rewrite.h"

#include "store/file/file_lock.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/file/save_file.h"
#include "store/store_log.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace kadrix {

namespace {

// Records read at a time while the records to rewrite are looked at, and written at most in one
// write.
constexpr std::int64_t kBlockRecords = 2048;

// The journal: a mark, the number of records, then each record's index (8 bytes, little-endian)
// and the bytes it held.
constexpr char kJournalMark[8] = {'K', 'D', 'X', 'R', 'W', 'J', '0', '1'};
constexpr qsizetype kJournalHeader = qsizetype(sizeof(kJournalMark)) + 8;
constexpr qsizetype kJournalEntry = 8 + kFilmRecordSize;

QByteArray Int64Bytes(std::int64_t value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(value, bytes.data());
    return bytes;
}

// Writes the journal of the records about to be written over, whole or not at all.
TWriteResult WriteJournal(const QString& journal, const std::vector<std::int64_t>& indexes,
                          const std::vector<TFilmRecordBytes>& before)
{
    return SaveWholeFile(journal, [&](QIODevice& out) {
        QByteArray block = QByteArray(kJournalMark, sizeof(kJournalMark)) + Int64Bytes(std::int64_t(indexes.size()));
        for (size_t i = 0; i < indexes.size(); ++i) {
            block += Int64Bytes(indexes[i]);
            block.append(before[i].data(), kFilmRecordSize);
            if (block.size() >= kJournalEntry * kBlockRecords || i + 1 == indexes.size()) {
                if (out.write(block) != block.size())
                    return false;
                block.clear();
            }
        }
        return block.isEmpty() || out.write(block) == block.size();
    });
}

// Writes `records[i]` at `indexes[i]` for i in [begin, end), runs of neighbouring records in one
// write each; false when a write failed, with `failedAt` the first of the run that failed.
bool WriteRuns(RecordFile& file, const std::vector<std::int64_t>& indexes, const std::vector<TFilmRecordBytes>& records,
               size_t begin, size_t end, size_t* failedAt = nullptr)
{
    std::vector<char> block;
    for (size_t first = begin; first < end;) {
        size_t last = first + 1;
        while (last < end && indexes[last] == indexes[last - 1] + 1 && std::int64_t(last - first) < kBlockRecords)
            ++last;
        block.resize((last - first) * size_t(kFilmRecordSize));
        for (size_t i = first; i < last; ++i)
            std::memcpy(block.data() + (i - first) * size_t(kFilmRecordSize), records[i].data(), kFilmRecordSize);
        if (!file.Seek(indexes[first]) || !file.Write(block.data(), std::int64_t(last - first))) {
            if (failedAt)
                *failedAt = first;
            return false;
        }
        first = last;
    }
    return true;
}

TRewriteResult Ended(const QString& name, RewriteOutcome outcome, const QString& reason = {})
{
    if (outcome == RewriteOutcome::NotWritten || outcome == RewriteOutcome::NotPutBack)
        qCWarning(lcStore).noquote() << "could not rewrite records of" << name << ":" << reason
                                     << (outcome == RewriteOutcome::NotPutBack ? "(not put back)" : "");
    TRewriteResult result;
    result.Outcome = outcome;
    result.Path = name;
    result.Reason = reason;
    return result;
}

// The rewrite over an open and locked file; `journal` is empty for a caller's device.
TRewriteResult Rewrite(RecordFile& file, const QString& name, const QString& journal,
                       const std::vector<std::int64_t>& indexes, const TRecordRewriter& rewrite,
                       TRewrittenRecords* rewritten)
{
    const size_t count = indexes.size();
    std::vector<TFilmRecordBytes> before(count);
    std::vector<TFilmRecordBytes> after(count);
    const auto closedWith = [&](RewriteOutcome outcome, const QString& reason = {}) {
        file.Close();
        return Ended(name, outcome, reason);
    };
    if (count == 0)
        return closedWith(RewriteOutcome::Written);
    if (indexes.front() < 0 || indexes.back() >= file.RecordCount())
        return closedWith(RewriteOutcome::RecordChanged);

    // Every record is read and checked before anything is written.
    if (!file.Seek(indexes.front()))
        return closedWith(RewriteOutcome::NotWritten, file.ErrorString());
    RecordReader reader(file, kFilmRecordSize, kBlockRecords, indexes.back() + 1);
    size_t next = 0;
    while (next < count && reader.Next()) {
        for (; next < count && indexes[next] < reader.End(); ++next) {
            const char* current = reader.Record(indexes[next] - reader.First());
            std::memcpy(before[next].data(), current, kFilmRecordSize);
            if (!rewrite(next, current, after[next]))
                return closedWith(RewriteOutcome::RecordChanged);
        }
    }
    if (reader.Failed())
        return closedWith(RewriteOutcome::NotWritten, file.ErrorString());
    if (next < count)
        return closedWith(RewriteOutcome::RecordChanged);

    if (!journal.isEmpty()) {
        if (const TWriteResult saved = WriteJournal(journal, indexes, before); !saved)
            return closedWith(RewriteOutcome::NotWritten, saved.Reason());
    }

    size_t failedAt = count;
    const bool written = WriteRuns(file, indexes, after, 0, count, &failedAt);
    bool putBack = true;
    if (!written) {
        // The runs up to the one that failed (which may hold part of its bytes) get theirs back.
        size_t end = failedAt + 1;
        while (end < count && indexes[end] == indexes[end - 1] + 1 && std::int64_t(end - failedAt) < kBlockRecords)
            ++end;
        putBack = WriteRuns(file, indexes, before, 0, end);
    }
    const QString writeReason = file.ErrorString();
    const TFileStatus closed = file.Close();
    if (written && closed) {
        if (!journal.isEmpty() && !QFile::remove(journal))
            qCWarning(lcStore).noquote() << "could not remove the journal" << journal;
        if (rewritten) {
            rewritten->Indexes = indexes;
            rewritten->Before = std::move(before);
            rewritten->After = std::move(after);
        }
        return Ended(name, RewriteOutcome::Written);
    }
    if (written) {
        // Every write was taken but the close failed: the bytes may not all have reached the file.
        putBack = false;
    }
    const QString reason = written ? closed.Reason() : writeReason;
    if (putBack && !journal.isEmpty())
        QFile::remove(journal);
    return Ended(name, putBack ? RewriteOutcome::NotWritten : RewriteOutcome::NotPutBack, reason);
}

// Reads a journal: the indexes and the bytes each record held; false when it is not one whole.
bool ReadJournal(const QString& journal, std::vector<std::int64_t>& indexes, std::vector<TFilmRecordBytes>& before)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < kJournalHeader || std::memcmp(bytes.constData(), kJournalMark, sizeof(kJournalMark)) != 0)
        return false;
    const std::int64_t count = qFromLittleEndian<qint64>(bytes.constData() + sizeof(kJournalMark));
    if (count < 0 || count > (bytes.size() - kJournalHeader) / kJournalEntry
        || bytes.size() != kJournalHeader + count * kJournalEntry)
        return false;
    indexes.resize(size_t(count));
    before.resize(size_t(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const char* entry = bytes.constData() + kJournalHeader + i * kJournalEntry;
        indexes[size_t(i)] = qFromLittleEndian<qint64>(entry);
        std::memcpy(before[size_t(i)].data(), entry + 8, kFilmRecordSize);
        // A rewrite journals its records in ascending order, each once.
        if (indexes[size_t(i)] < 0 || (i > 0 && indexes[size_t(i)] <= indexes[size_t(i - 1)]))
            return false;
    }
    return true;
}

} // namespace

QString RewriteJournalPath(const QString& path)
{
    return path + QStringLiteral(".rewrite");
}

bool FinishCutShortRewrite(const QString& path)
{
    const QString journal = RewriteJournalPath(path);
    if (!QFile::exists(journal))
        return true;
    TFileLock lock;
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(path, RecordFile::Mode::ReadWrite);
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        qCWarning(lcStore).noquote() << "could not put back the records of a rewrite of" << path << "cut short:"
                                     << opened.Reason();
        return false;
    }
    // Another copy may have finished the rewrite while this one waited for the lock.
    if (!QFile::exists(journal))
        return true;
    std::vector<std::int64_t> indexes;
    std::vector<TFilmRecordBytes> before;
    if (!ReadJournal(journal, indexes, before)) {
        file.Close();
        qCWarning(lcStore).noquote() << "the journal" << journal << "cannot be read; the records are left as they are";
        return false;
    }
    // Records past the file's end (a file cut since) have nothing to be put back into.
    const auto inFile = std::lower_bound(indexes.begin(), indexes.end(), file.RecordCount());
    const size_t end = size_t(inFile - indexes.begin());
    const bool written = WriteRuns(file, indexes, before, 0, end);
    const TFileStatus closed = file.Close();
    if (!written || !closed) {
        qCWarning(lcStore).noquote() << "could not put back the records of a rewrite of" << path << "cut short:"
                                     << (closed ? file.ErrorString() : closed.Reason());
        return false;
    }
    qCInfo(lcStore).noquote() << "put back" << end << "records of a rewrite of" << path << "cut short";
    return QFile::remove(journal);
}

TRewriteResult RewriteRecords(const QString& path, const std::vector<std::int64_t>& indexes,
                              const TRecordRewriter& rewrite, TRewrittenRecords* rewritten)
{
    if (!FinishCutShortRewrite(path))
        return Ended(path, RewriteOutcome::NotWritten, QStringLiteral("an earlier rewrite cut short could not be put back"));
    TFileLock lock;   // let go only after the journal is gone
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(path, RecordFile::Mode::ReadWrite);
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        return Ended(path, RewriteOutcome::NotWritten, opened.Reason());
    }
    const TFileIdentity before = ReadFileIdentity(path);
    TRewriteResult result = Rewrite(file, path, RewriteJournalPath(path), indexes, rewrite, rewritten);
    if (result && rewritten) {
        rewritten->FileBefore = before;
        rewritten->FileAfter = ReadFileIdentity(path);
    }
    return result;
}

TRewriteResult RewriteRecords(QIODevice& device, const std::vector<std::int64_t>& indexes,
                              const TRecordRewriter& rewrite, TRewrittenRecords* rewritten)
{
    const auto* fileDevice = qobject_cast<const QFileDevice*>(&device);
    const QString name = fileDevice != nullptr ? fileDevice->fileName() : QString();
    TFileLock lock;
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(device);
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        return Ended(name, RewriteOutcome::NotWritten, opened.Reason());
    }
    return Rewrite(file, name, QString(), indexes, rewrite, rewritten);
}

} // namespace kadrix
