#pragma once
// The changes of this run that can be taken back: each delete and edit as the record position,
// the bytes it held before and the bytes Kadrix wrote. A change is written back only while the
// record still holds exactly what Kadrix wrote, so nothing another program (or another copy of
// Kadrix) wrote since is ever overwritten.
//
// Every deleted record holds the same bytes, so the record alone cannot tell the catalogue from
// another put in its place. Each change therefore also keeps the file's identity after Kadrix's
// last write to it (device, file number, size; see TFileIdentity), and is written back only into
// a file of that identity. Kadrix's own later writes to the same path are all handed to Record
// with the identities around them (an added film too, with no record to take back): a change
// whose file was, just before such a write, as Kadrix had left it follows the file to its identity
// after it. So an add after a delete still lets the delete be taken back, while a file copied over
// the catalogue with another size, or renamed onto its name, is refused. A write-back rewrites a
// record in place and leaves the identity as it was.
#include "store/catalogue_file.h"

#include <QString>
#include <cstddef>
#include <deque>

namespace kadrix {

enum class UndoOutcome {
    NothingToUndo,
    Undone,          // the last change was taken back
    OtherCatalogue,  // the last change was made to another catalogue path; nothing written
    RecordChanged,   // the record or its file changed since; nothing written and the change is forgotten
    WriteFailed,     // the write-back failed; the change stays to be tried again
};

struct TUndoResult {
    UndoOutcome Outcome = UndoOutcome::NothingToUndo;
    QString Path;             // the catalogue the change was made to
    QString Reason;           // when WriteFailed, the system's reason; else empty
    TFilmRecordBytes Restored{};   // the bytes written back, when undone
    std::int64_t RestoredIndex = -1;   // the record they were written to
};

// Puts `change.Before` back at `change.Index` when the record there holds exactly `change.After`:
// Undone (with what was restored where), RecordChanged when the record no longer holds what was
// written (or is gone) and nothing was written, or WriteFailed with the system's reason when the
// file could not be opened, read or written.
TUndoResult WriteBackRecord(const QString& path, const TRecordChange& change);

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

    // Hears of a write Kadrix made to `path`: the changes made to the file as it was just before
    // follow it to its identity after, and a change that rewrote a record is remembered, unless it
    // left the film's seventeen fields as they were (an editor closed by OK without a change).
    void Record(const QString& path, const TRecordChange& change);
    // What the most recent change did; only valid while the history is not empty.
    TChangeSummary Last() const;
    // Takes back the most recent change, when it was made to `currentPath` and the file there is
    // still the one it was made in.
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
