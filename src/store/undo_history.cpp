/*
 * Records the changes that can be taken back and writes them back. Record moves every entry of a
 * path onto the file's identity after each write, then keeps a real record rewrite in a deque
 * capped at kMostChanges, dropping the oldest from the front. Last and UndoLast look only at the
 * newest entry. UndoLast checks the path and the file's identity before handing the entry to
 * WriteBackRecord, which reopens the file, compares the record with the bytes written and puts the
 * earlier bytes back.
 */
#include "store/undo_history.h"

#include "store/record_file.h"
#include "store/store_log.h"

namespace kadrix {

TUndoResult WriteBackRecord(const QString& path, const TRecordChange& change)
{
    TUndoResult result;
    result.Path = path;
    const auto ended = [&](UndoOutcome outcome) {
        result.Outcome = outcome;
        return result;
    };
    const auto failed = [&](const QString& reason) {
        qCWarning(lcStore).noquote() << "could not take a change back in" << path << ":" << reason;
        result.Reason = reason;
        return ended(UndoOutcome::WriteFailed);
    };
    RecordFile file(kFilmRecordSize);
    const TFileStatus opened = file.Open(path, RecordFile::Mode::ReadWrite);
    if (!opened)
        return failed(opened.Reason());
    // An index past the file's end means the record is gone, for example after the file was
    // shortened; nothing is written.
    if (change.Index < 0 || change.Index >= file.RecordCount()) {
        file.Close();
        return ended(UndoOutcome::RecordChanged);
    }
    TFilmRecordBytes stored{};
    // A failed seek or read gives -1 and the file's reason. A read of zero records counts as the
    // record being gone.
    const std::int64_t read = file.Seek(change.Index) ? file.Read(stored.data(), 1) : -1;
    if (read < 0) {
        const QString reason = file.ErrorString();
        file.Close();
        return failed(reason);
    }
    if (read == 0 || stored != change.After) {
        file.Close();
        return ended(UndoOutcome::RecordChanged);
    }
    // The close is checked too, so a change whose bytes may not have reached the file stays to be
    // tried again.
    const bool written = file.Seek(change.Index) && file.Write(change.Before.data());
    const TFileStatus closed = file.Close();
    // A good close means the seek or the write failed, so the file's error string is the reason;
    // otherwise the close's own reason is.
    if (!written || !closed)
        return failed(closed ? file.ErrorString() : closed.Reason());
    result.Restored = change.Before;
    result.RestoredIndex = change.Index;
    return ended(UndoOutcome::Undone);
}

void TUndoHistory::Record(const QString& path, const TRecordChange& change)
{
    // This runs for every write, adds included (Index < 0). Only entries still matching the
    // identity before the write follow it, so a chain of own writes keeps older changes reachable.
    for (Entry& entry : m_changes) {
        if (entry.Path == path && entry.Change.FileAfter.IsSameAs(change.FileBefore))
            entry.Change.FileAfter = change.FileAfter;
    }
    if (change.Index < 0)
        return;
    // The decoded films are compared, so an edit that left every field as it was is not kept.
    if (DecodeFilmRecord(change.Before.data()) == DecodeFilmRecord(change.After.data()))
        return;
    if (m_changes.size() >= kMostChanges)
        m_changes.pop_front();
    m_changes.push_back(Entry{path, change});
}

TChangeSummary TUndoHistory::Last() const
{
    TChangeSummary summary;
    if (m_changes.empty())
        return summary;
    const TRecordChange& change = m_changes.back().Change;
    summary.Kind = IsDeletedRecord(change.After.data()) ? ChangeKind::Delete : ChangeKind::Edit;
    // A film appended by an edit came from a deleted record: the title it got names it.
    const TFilmRecordBytes& named = IsDeletedRecord(change.Before.data()) ? change.After : change.Before;
    const TFilmRecord film = DecodeFilmRecord(named.data());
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
    if (last.Path != currentPath) {
        result.Outcome = UndoOutcome::OtherCatalogue;
        return result;
    }
    const TFileIdentity file = ReadFileIdentity(last.Path);
    if (!file.Known) {
        // Gone or out of reach for now, as a failed open would be: the change waits.
        result.Outcome = UndoOutcome::WriteFailed;
        return result;
    }
    // The file was replaced or resized by something else; the change can never apply and is
    // dropped.
    if (!file.IsSameAs(last.Change.FileAfter)) {
        result.Outcome = UndoOutcome::RecordChanged;
        m_changes.pop_back();
        return result;
    }
    result = WriteBackRecord(last.Path, last.Change);
    // A failed write-back keeps the change to be tried again; otherwise it is done with.
    if (result.Outcome != UndoOutcome::WriteFailed)
        m_changes.pop_back();
    return result;
}

} // namespace kadrix
