// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/history/undo_history.h"

#include "store/file/file_lock.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/store_log.h"

#include "store/file/content_hash.h"
#include "store/file/save_file.h"
#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

namespace kadrix {

namespace {

// Bytes read at a time when a whole file is hashed or copied.
constexpr std::int64_t kBlockBytes = std::int64_t(kFilmRecordSize) * 2048;
// Records read at a time when an import's records are hashed again.
constexpr std::int64_t kBlockRecords = 2048;

// The result of taking a change back in one catalogue, as it ends: with an outcome, or failed with
// the system's reason, which is logged with what was being taken back.
class UndoEnding {
public:
    // The change is kept as a bare pointer and used only when a failure is logged, so it must
    // outlive this object; every caller here passes a string literal.
    UndoEnding(const QString& path, const char* change) : m_change(change) { m_result.Path = path; }

    // Gives callers write access so they can fill Restored and RestoredIndex before the result is
    // ended.
    TUndoResult& Result() { return m_result; }
    TUndoResult Ended(UndoOutcome outcome)
    {
        m_result.Outcome = outcome;
        return m_result;
    }
    // Logs, then ends as WriteFailed, the one outcome for which UndoLast keeps the change to be
    // tried again.
    TUndoResult Failed(const QString& reason)
    {
        qCWarning(lcStore).noquote() << "could not take" << m_change << "back in" << m_result.Path << ":" << reason;
        m_result.Reason = reason;
        return Ended(UndoOutcome::WriteFailed);
    }

private:
    TUndoResult m_result;
    const char* m_change;
};

// The hash of a whole file's bytes; false, with the system's reason, when it cannot be read.
bool HashWholeFile(const QString& path, QByteArray& hash, QString& reason)
{
    // A path that cannot be used fails with the reason for that path, before any open is tried.
    if (!IsUsableFilePath(path)) {
        reason = UnusableFilePathReason(path);
        return false;
    }
    QFile file(path);
    // Unbuffered because the loop below reads whole blocks of 2048 records into its own buffer.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return false;
    }
    TContentHash content;
    QByteArray block(qsizetype(kBlockBytes), Qt::Uninitialized);
    for (;;) {
        // A negative count is a read error and zero is the end of the file, so a short final block
        // is still hashed by its real length.
        const qint64 got = file.read(block.data(), kBlockBytes);
        if (got < 0) {
            reason = file.errorString();
            return false;
        }
        if (got == 0)
            break;
        content.AddData(QByteArrayView(block.constData(), got));
    }
    hash = content.Result();
    return true;
}

// The hash of the whole records of the open `file` from record `first` up to byte `end`, as
// AppendFilms hashed them; null when the file ends before `end`, and with `reason` set when a read
// failed.
QByteArray HashRecords(QFile& file, std::int64_t first, std::int64_t end, QString& reason)
{
    // Wraps the `file` the caller has already opened and locked, so the records are read under
    // that same lock.
    RecordFile records(kFilmRecordSize);
    if (const TFileStatus opened = records.Open(file); !opened) {
        reason = opened.Reason();
        return {};
    }
    if (!records.Seek(first)) {
        reason = file.errorString();
        return {};
    }
    // The reader stops at the record end / kFilmRecordSize; the integer division drops any part of
    // a record beyond it.
    RecordReader reader(records, kFilmRecordSize, kBlockRecords, end / kFilmRecordSize);
    TContentHash hash;
    // Count() records lie one after another in Bytes(), so each block is hashed as a single run.
    while (reader.Next())
        hash.AddData(QByteArrayView(reader.Bytes(), reader.Count() * kFilmRecordSize));
    // A read error returns null with `reason` set; callers tell it from a mismatch by `reason`
    // alone.
    if (reader.Failed()) {
        reason = records.ErrorString();
        return {};
    }
    // If the reader did not stop exactly at byte `end` (the file ends sooner, or `end` is not on a
    // record boundary), the result is null without a reason, which callers treat as a changed
    // file.
    if (reader.End() * kFilmRecordSize != end)
        return {};
    return hash.Result();
}

} // namespace

TUndoResult WriteBackRecord(const QString& path, const TRecordChange& change)
{
    UndoEnding ending(path, "a change");
    const auto ended = [&](UndoOutcome outcome) { return ending.Ended(outcome); };
    const auto failed = [&](const QString& reason) { return ending.Failed(reason); };
    // Read and written under the catalogue's lock, so that no other copy writes in between.
    TFileLock lock;
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(path, RecordFile::Mode::ReadWrite);
    // The lock is taken only once the open has succeeded; the same failure path closes the file
    // and reports either reason.
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        return failed(opened.Reason());
    }
    // An index outside the file means the catalogue shrank since the change: nothing is written
    // and the change counts as overwritten.
    if (change.Index < 0 || change.Index >= file.RecordCount()) {
        file.Close();
        return ended(UndoOutcome::RecordChanged);
    }
    TFilmRecordBytes stored{};
    // A failed seek counts like a failed read (-1), so both are reported with the file's error
    // string.
    const std::int64_t read = file.Seek(change.Index) ? file.Read(stored.data(), 1) : -1;
    if (read < 0) {
        const QString reason = file.ErrorString();
        file.Close();
        return failed(reason);
    }
    // The record is put back only if it still holds the bytes the change left; anything else means
    // another change came later.
    if (read == 0 || stored != change.After) {
        file.Close();
        return ended(UndoOutcome::RecordChanged);
    }
    // The file's close result is checked as well, because it can fail even after a write that
    // succeeded.
    const bool written = file.Seek(change.Index) && file.Write(change.Before.data());
    const TFileStatus closed = file.Close();
    // When the close succeeded, it was the seek or write that failed, so that error is given;
    // otherwise the close's own reason is given.
    if (!written || !closed)
        return failed(closed ? file.ErrorString() : closed.Reason());
    // Restored and RestoredIndex are set only on success, so the caller can show the record that
    // came back.
    ending.Result().Restored = change.Before;
    ending.Result().RestoredIndex = change.Index;
    return ended(UndoOutcome::Undone);
}

TUndoResult TakeBackAppend(const QString& path, const TAppendedFilms& appended)
{
    UndoEnding ending(path, "an import");
    const auto ended = [&](UndoOutcome outcome) { return ending.Ended(outcome); };
    // The length is read and the file cut under the catalogue's lock: films another copy appends
    // meanwhile land after the cut, or are seen and kept.
    TFileLock lock;
    QFile file(path);
    // Every failure closes the file first, which also lets the lock go.
    const auto failed = [&](const QString& reason) {
        file.close();
        return ending.Failed(reason);
    };
    if (!IsUsableFilePath(path))
        return failed(UnusableFilePathReason(path));
    // ExistingOnly means a catalogue that is gone is reported as a failure rather than created
    // empty.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return failed(file.errorString());
    if (const TFileStatus locked = lock.Acquire(file); !locked)
        return failed(locked.Reason());

    // Byte offset of the first imported record; for example FirstIndex 100 gives 100 *
    // kFilmRecordSize.
    const std::int64_t start = appended.FirstIndex * kFilmRecordSize;
    const std::int64_t end = appended.SizeAfter;
    const std::int64_t size = file.size();
    // A negative index, an end before the start, or a file shorter than what the import left all
    // mean it was cut since, so nothing is written.
    if (appended.FirstIndex < 0 || end < start || size < end) {
        file.close();
        return ended(UndoOutcome::RecordChanged);
    }
    // The appended records are read back a block at a time and hashed as they were written.
    QString reason;
    const QByteArray hash = HashRecords(file, appended.FirstIndex, end, reason);
    if (!reason.isEmpty())
        return failed(reason);
    // A null hash (file too short) or a different one means the imported records were edited since
    // the import.
    if (hash.isNull() || hash != appended.Hash) {
        file.close();
        return ended(UndoOutcome::RecordChanged);
    }

    bool written = true;
    // Nothing was appended after the import, so the file is cut back to `start` and TailBefore is
    // written after it.
    if (size == end) {
        written = file.resize(start) && file.seek(start)
               && file.write(appended.TailBefore) == appended.TailBefore.size();
    } else {
        // Films appended later must keep their indexes, so the import's Count records are
        // overwritten in place with the encoding of an empty record instead of being cut.
        const TFilmRecordBytes deleted = EncodeFilmRecord(TFilmRecord{});
        written = file.seek(start);
        for (std::int64_t i = 0; written && i < appended.Count; ++i)
            written = file.write(deleted.data(), kFilmRecordSize) == kFilmRecordSize;
    }
    // Flushed before the close so that a write error shows here, with its reason, rather than
    // being lost.
    written = written && file.flush();
    if (!written)
        return failed(file.errorString());
    file.close();
    // The close can still fail after a good flush; its error is checked apart from the write
    // steps.
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString());
    return ended(UndoOutcome::Undone);
}

TUndoResult TakeBackRestore(const QString& path, const TRestoredCatalogue& restored)
{
    UndoEnding ending(path, "a restore");
    QByteArray hash;
    QString reason;
    if (!HashWholeFile(path, hash, reason))
        return ending.Failed(reason);
    // A catalogue whose bytes differ from those the restore left has been changed since the
    // restore, so the restore is no longer taken back.
    if (hash != restored.Hash)
        return ending.Ended(UndoOutcome::RecordChanged);
    // The state before lies in a generation: gone or other bytes, and there is nothing to go back to.
    QFile before(restored.Before);
    // A generation that is gone or changed ends as RecordChanged and not as a failure, so UndoLast
    // drops the change instead of keeping it for another try.
    if (!before.exists() || !HashWholeFile(restored.Before, hash, reason) || hash != restored.BeforeHash)
        return ending.Ended(UndoOutcome::RecordChanged);
    if (!before.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ending.Failed(before.errorString());
    // The generation is copied in blocks through SaveWholeFile; the writer returns false on a read
    // error or a short write, so the catalogue is replaced whole or not at all.
    const TWriteResult written = SaveWholeFile(path, [&before](QIODevice& out) {
        QByteArray block(qsizetype(kBlockBytes), Qt::Uninitialized);
        for (;;) {
            const qint64 got = before.read(block.data(), kBlockBytes);
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            if (out.write(block.constData(), got) != got)
                return false;
        }
    });
    if (!written)
        return ending.Failed(written.Reason());
    return ending.Ended(UndoOutcome::Undone);
}

TUndoResult TakeBackRewrite(const QString& path, const TRewrittenRecords& rewritten)
{
    UndoEnding ending(path, "a replace");
    const TRewriteResult written = RewriteRecords(path, rewritten.Indexes,
        [&](size_t i, const char* current, TFilmRecordBytes& next) {
            // Each record is put back only if it still holds exactly what the replace wrote;
            // otherwise the callback refuses it.
            if (std::memcmp(current, rewritten.After[i].data(), kFilmRecordSize) != 0)
                return false;
            next = rewritten.Before[i];
            return true;
        });
    switch (written.Outcome) {
    case RewriteOutcome::Written:
        // Only the first record restored is reported, though every index was written back.
        if (!rewritten.Indexes.empty()) {
            ending.Result().Restored = rewritten.Before.front();
            ending.Result().RestoredIndex = rewritten.Indexes.front();
        }
        return ending.Ended(UndoOutcome::Undone);
    case RewriteOutcome::RecordChanged:
        return ending.Ended(UndoOutcome::RecordChanged);
    // Both outcomes in which nothing was written fall through to a failure with the rewrite's
    // reason.
    case RewriteOutcome::NotWritten:
    case RewriteOutcome::NotPutBack:
        break;
    }
    return ending.Failed(written.Reason);
}

// Each remembered change of this catalogue that expects the identity this change began from is
// moved to the identity it left, so UndoLast's identity check still matches for the older steps.
void TUndoHistory::FollowFile(const QString& path, const TFileIdentity& before, const TFileIdentity& after)
{
    for (Entry& entry : m_changes) {
        if (entry.Path == path && entry.FileAfter().IsSameAs(before))
            entry.FileAfter() = after;
    }
}

void TUndoHistory::Remember(Entry entry)
{
    // The history holds at most kMostChanges entries; the oldest is dropped to make room.
    if (m_changes.size() >= kMostChanges)
        m_changes.pop_front();
    m_changes.push_back(std::move(entry));
}

void TUndoHistory::Record(const QString& path, const TRecordChange& change)
{
    // Followed even when the change is not remembered below, so that older entries still match the
    // file.
    FollowFile(path, change.FileBefore, change.FileAfter);
    if (change.Index < 0)
        return;
    // Compared after decoding, so a rewrite that changes no field leaves nothing to undo.
    if (DecodeFilmRecord(change.Before.data()) == DecodeFilmRecord(change.After.data()))
        return;
    Entry entry;
    entry.Path = path;
    entry.Change = change;
    Remember(std::move(entry));
}

void TUndoHistory::RecordImport(const QString& path, const TAppendedFilms& appended)
{
    FollowFile(path, appended.FileBefore, appended.FileAfter);
    if (appended.Count <= 0)
        return;
    Entry entry;
    entry.Path = path;
    entry.IsImport = true;
    entry.Appended = appended;
    Remember(std::move(entry));
}

bool TUndoHistory::RecordRestore(const QString& path, const QString& before, const QDateTime& restored)
{
    // A restore replaces the whole file, so the earlier changes no longer apply; they are cleared
    // even when this restore cannot be remembered.
    m_changes.clear();
    Entry entry;
    entry.Path = path;
    entry.IsRestore = true;
    entry.Restored.Before = before;
    entry.Restored.Restored = restored;
    entry.Restored.FileAfter = ReadFileIdentity(path);
    QString reason;
    // The restore is remembered only when the catalogue's identity and both hashes are known,
    // since TakeBackRestore checks all three.
    if (!entry.Restored.FileAfter.Known || !HashWholeFile(path, entry.Restored.Hash, reason)
        || !HashWholeFile(before, entry.Restored.BeforeHash, reason)) {
        qCWarning(lcStore).noquote() << "a restore of" << path << "cannot be taken back:" << reason;
        return false;
    }
    Remember(std::move(entry));
    return true;
}

void TUndoHistory::RecordRewrite(const QString& path, const TRewrittenRecords& rewritten)
{
    FollowFile(path, rewritten.FileBefore, rewritten.FileAfter);
    if (rewritten.Indexes.empty())
        return;
    Entry entry;
    entry.Path = path;
    entry.IsRewrite = true;
    entry.Rewritten = rewritten;
    Remember(std::move(entry));
}

TChangeSummary TUndoHistory::Last() const
{
    TChangeSummary summary;
    if (m_changes.empty())
        return summary;
    // An entry's kind is tested in this order, rewrite first and a single record last.
    if (m_changes.back().IsRewrite) {
        summary.Kind = ChangeKind::Replace;
        summary.Films = std::int64_t(m_changes.back().Rewritten.Indexes.size());
        return summary;
    }
    if (m_changes.back().IsRestore) {
        summary.Kind = ChangeKind::Restore;
        summary.Restored = m_changes.back().Restored.Restored;
        return summary;
    }
    if (m_changes.back().IsImport) {
        summary.Kind = ChangeKind::Import;
        summary.Films = m_changes.back().Appended.Count;
        return summary;
    }
    const TRecordChange& change = m_changes.back().Change;
    // A change that left a deleted record was a delete; any other change counts as an edit.
    summary.Kind = IsDeletedRecord(change.After.data()) ? ChangeKind::Delete : ChangeKind::Edit;
    // A film appended by an edit came from a deleted record: the title it got names it.
    const TFilmRecordBytes& named = IsDeletedRecord(change.Before.data()) ? change.After : change.Before;
    const TFilmRecord film = DecodeFilmRecord(named.data());
    // A film with no title is named by its original title.
    summary.Title = film.Title.isEmpty() ? film.OrigTitle : film.Title;
    return summary;
}

TUndoResult TUndoHistory::UndoLast(const QString& currentPath)
{
    TUndoResult result;
    if (m_changes.empty())
        return result;
    const Entry& last = m_changes.back();
    result.Path = last.Path;
    // A change to another catalogue stays in the history and is not taken back while a different
    // one is open.
    if (last.Path != currentPath) {
        result.Outcome = UndoOutcome::OtherCatalogue;
        return result;
    }
    const TFileIdentity file = ReadFileIdentity(last.Path);
    // The entry is kept, so the undo can be tried again once the file can be reached.
    if (!file.Known) {
        // Gone or out of reach for now, as a failed open would be: the change waits.
        result.Outcome = UndoOutcome::WriteFailed;
        return result;
    }
    // The file was changed by other means since: the change cannot be taken back safely and is
    // dropped.
    if (!file.IsSameAs(last.FileAfter())) {
        result.Outcome = UndoOutcome::RecordChanged;
        m_changes.pop_back();
        return result;
    }
    if (last.IsRewrite) {
        result = TakeBackRewrite(last.Path, last.Rewritten);
        if (result.Outcome != UndoOutcome::WriteFailed)
            m_changes.pop_back();
        return result;
    }
    if (last.IsRestore) {
        result = TakeBackRestore(last.Path, last.Restored);
        if (result.Outcome != UndoOutcome::WriteFailed)
            m_changes.pop_back();
        return result;
    }
    if (last.IsImport) {
        // Copied because pop_back below destroys `last`, while FollowFile still needs its path and
        // identity.
        const Entry import = last;
        result = TakeBackAppend(import.Path, import.Appended);
        if (result.Outcome != UndoOutcome::WriteFailed)
            m_changes.pop_back();
        // A cut changes the file's size: the steps made before the import follow it.
        if (result.Outcome == UndoOutcome::Undone)
            FollowFile(import.Path, import.Appended.FileAfter, ReadFileIdentity(import.Path));
        return result;
    }
    result = WriteBackRecord(last.Path, last.Change);
    // A failed write-back keeps the change to be tried again; otherwise it is done with.
    if (result.Outcome != UndoOutcome::WriteFailed)
        m_changes.pop_back();
    return result;
}

} // namespace kadrix
