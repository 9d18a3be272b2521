#pragma once
// The changes of this run that can be taken back: each delete and edit as the record position,
// the bytes it held before and the bytes Kadrix wrote. A change is written back only while the
// record still holds exactly what Kadrix wrote, so nothing another program (or another copy of
// Kadrix) wrote since is ever overwritten.
#include "store/catalogue_file.h"

#include <QString>
#include <cstddef>
#include <deque>

namespace kadrix {

enum class WriteBackOutcome {
    Written,         // the record held what was written and now holds its earlier bytes again
    RecordChanged,   // the record no longer holds what was written (or is gone); nothing written
    Failed,          // the file could not be opened, read or written
};

// Puts `change.Before` back at `change.Index` when the record there holds exactly `change.After`.
WriteBackOutcome WriteBackRecord(const QString& path, const TRecordChange& change);

enum class UndoOutcome {
    NothingToUndo,
    Undone,          // the last change was taken back
    OtherCatalogue,  // the last change was made to another catalogue path; nothing written
    RecordChanged,   // the record changed since; nothing written and the change is forgotten
    WriteFailed,     // the write-back failed; the change stays to be tried again
};

struct TUndoResult {
    UndoOutcome Outcome = UndoOutcome::NothingToUndo;
    QString Path;             // the catalogue the change was made to
    TFilmRecordBytes Restored{};   // the bytes written back, when undone
    std::int64_t RestoredIndex = -1;   // the record they were written to
};

// What the most recent change did, for naming it before it is taken back.
enum class ChangeKind {
    Delete,   // a film was marked deleted
    Edit,     // a film's fields were changed (or, its record not found, the film appended)
};

struct TChangeSummary {
    ChangeKind Kind = ChangeKind::Edit;
    QByteArray Title;   // the film's title as undo brings it back (its original title if it has none)
};

class TUndoHistory {
public:
    // The most changes kept; older ones are forgotten first.
    static constexpr std::size_t kMostChanges = 10000;

    // Remembers a change written to `path`. A change that wrote nothing, or that left the film's
    // seventeen fields as they were (an editor closed by OK without a change), is no step to take back.
    void Record(const QString& path, const TRecordChange& change);
    // What the most recent change did; only valid while the history is not empty.
    TChangeSummary Last() const;
    // Takes back the most recent change, when it was made to `currentPath`.
    TUndoResult UndoLast(const QString& currentPath);
    void Clear() { m_changes.clear(); }
    bool IsEmpty() const { return m_changes.empty(); }
    int Count() const { return int(m_changes.size()); }

private:
    struct Entry {
        QString Path;
        TRecordChange Change;
    };
    std::deque<Entry> m_changes;
};

} // namespace kadrix
