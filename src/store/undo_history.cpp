#include "store/undo_history.h"

#include "store/record_file.h"

namespace kadrix {

WriteBackOutcome WriteBackRecord(const QString& path, const TRecordChange& change)
{
    RecordFile file(kFilmRecordSize);
    if (!file.Open(path, RecordFile::Mode::ReadWrite))
        return WriteBackOutcome::Failed;
    if (change.Index < 0 || change.Index >= file.RecordCount()) {
        file.Close();
        return WriteBackOutcome::RecordChanged;
    }
    TFilmRecordBytes stored{};
    const std::int64_t read = file.Seek(change.Index) ? file.Read(stored.data(), 1) : -1;
    if (read < 0) {
        file.Close();
        return WriteBackOutcome::Failed;
    }
    if (read == 0 || stored != change.After) {
        file.Close();
        return WriteBackOutcome::RecordChanged;
    }
    const bool written = file.Seek(change.Index) && file.Write(change.Before.data());
    return file.Close() && written ? WriteBackOutcome::Written : WriteBackOutcome::Failed;
}

void TUndoHistory::Record(const QString& path, const TRecordChange& change)
{
    for (Entry& entry : m_changes) {
        if (entry.Path == path && entry.Change.FileAfter.IsSameAs(change.FileBefore))
            entry.Change.FileAfter = change.FileAfter;
    }
    if (change.Index < 0)
        return;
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
    if (!file.IsSameAs(last.Change.FileAfter)) {
        result.Outcome = UndoOutcome::RecordChanged;
        m_changes.pop_back();
        return result;
    }
    switch (WriteBackRecord(last.Path, last.Change)) {
    case WriteBackOutcome::Written:
        result.Outcome = UndoOutcome::Undone;
        result.Restored = last.Change.Before;
        result.RestoredIndex = last.Change.Index;
        m_changes.pop_back();
        break;
    case WriteBackOutcome::RecordChanged:
        result.Outcome = UndoOutcome::RecordChanged;
        m_changes.pop_back();
        break;
    case WriteBackOutcome::Failed:
        result.Outcome = UndoOutcome::WriteFailed;
        break;
    }
    return result;
}

} // namespace kadrix
