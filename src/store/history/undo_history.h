// SPDX-License-Identifier: GPL-3.0-or-later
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
//
// An import is one step for all of its films (AppendFilms): it keeps where they begin, the file's
// size before and a hash of the bytes appended, follows Kadrix's later writes as the other steps
// do, and is taken back only while the file is still the one written and the appended records
// still hash to what Kadrix wrote. Taking it back cuts the file to its size before, which changes
// the file's identity: the older steps that were made in the file as the import left it follow it
// to the identity after the cut.
//
// A restore of a backup is one step too (RecordRestore): it keeps the generation of the state
// before it, a hash of that generation's bytes and of the bytes the restore wrote, follows Kadrix's
// later writes as the other steps do, and is taken back only while the file is still the one
// written, still holds those bytes, and the generation still holds the state before. Taking it
// back writes the generation's bytes over the catalogue whole or not at all.
//
// A replace in many films is one step too (RecordRewrite): it keeps each record's position, the
// bytes it held and the bytes written, follows Kadrix's later writes as the other steps do, and is
// taken back only while the file is still the one written and every record still holds exactly
// what was written; then all of them are written back in one pass, all or none.
#include "store/file/catalogue_file.h"
#include "store/file/record_rewrite.h"

#include <QDateTime>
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

// Takes back the films `appended` says were added, when the records from its first one on still
// hash to what was written: a file that ends with them is cut back to its size before (a partial
// record they were written over put back), so it holds the bytes it held; one that films were
// added to after them keeps its length, and the films taken back become deleted records.
// Undone, RecordChanged when the records no longer hold what was written (or the file is shorter)
// and nothing was written, or WriteFailed with the system's reason when the file could not be
// opened, read or written.
TUndoResult TakeBackAppend(const QString& path, const TAppendedFilms& appended);

// What a restore wrote over a catalogue, so it can be taken back as one step.
struct TRestoredCatalogue {
    QString Before;              // the generation of the catalogue as it was just before the restore
    QByteArray BeforeHash;       // TContentHash of that generation's bytes
    QByteArray Hash;             // TContentHash of the catalogue's bytes after the restore
    QDateTime Restored;          // the moment of the generation that was restored
    TFileIdentity FileAfter;     // the catalogue's identity after the restore
};

// Writes `restored.Before` over the catalogue at `path` whole or not at all, when the catalogue
// still holds the bytes the restore wrote and the generation the state before: Undone,
// RecordChanged when either differs (or the generation is gone) and nothing was written, or
// WriteFailed with the system's reason when a file could not be read or written.
TUndoResult TakeBackRestore(const QString& path, const TRestoredCatalogue& restored);

// Writes back what each record of `rewritten` held, when every one of them still holds what was
// written, all or none: Undone (RestoredIndex the first record), RecordChanged when one differs
// (or is gone) and nothing was written, or WriteFailed with the system's reason.
TUndoResult TakeBackRewrite(const QString& path, const TRewrittenRecords& rewritten);

// What the most recent change did, for naming it before it is taken back.
enum class ChangeKind {
    Delete,   // a film was marked deleted
    Edit,     // a film's fields were changed (or, its record not found, the film appended)
    Import,   // films of a list were appended
    Restore,  // a backup was written over the catalogue
    Replace,  // fields of many films were replaced in place
};

struct TChangeSummary {
    ChangeKind Kind = ChangeKind::Edit;
    QByteArray Title;   // the film's title as undo brings it back (its original title if it has none)
    std::int64_t Films = 0;   // for an import, the films it added; for a replace, the films changed
    QDateTime Restored;       // for a restore, the moment of the generation restored
};

class TUndoHistory {
public:
    // The most changes kept; older ones are forgotten first.
    static constexpr std::size_t kMostChanges = 10000;

    // Hears of a write Kadrix made to `path`: the changes made to the file as it was just before
    // follow it to its identity after, and a change that rewrote a record is remembered, unless it
    // left the film's seventeen fields as they were (an editor closed by OK without a change).
    void Record(const QString& path, const TRecordChange& change);
    // Hears of an import Kadrix appended to `path`: the changes made to the file as it was just
    // before follow it, and the import is remembered as one step (unless it added no film).
    void RecordImport(const QString& path, const TAppendedFilms& appended);
    // Hears of a restore of the generation made at `restored` over `path`, the catalogue's state
    // before it kept in the generation `before`: the changes made before go (the file they were
    // made in is replaced), and the restore is remembered as one step. False, and no step, when
    // either file cannot be read.
    bool RecordRestore(const QString& path, const QString& before, const QDateTime& restored);
    // Hears of records Kadrix rewrote in place at `path` (a replace): the changes made to the file
    // as it was just before follow it, and the rewrite is remembered as one step (unless it
    // rewrote no record).
    void RecordRewrite(const QString& path, const TRewrittenRecords& rewritten);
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
        bool IsImport = false;
        bool IsRestore = false;
        bool IsRewrite = false;
        TRecordChange Change;      // a delete or an edit
        TAppendedFilms Appended;   // an import
        TRestoredCatalogue Restored;   // a restore
        TRewrittenRecords Rewritten;   // a replace

        // The file's identity after Kadrix's last write to it, which the step is taken back into.
        TFileIdentity& FileAfter()
        {
            return IsRewrite ? Rewritten.FileAfter : IsRestore ? Restored.FileAfter : IsImport ? Appended.FileAfter : Change.FileAfter;
        }
        const TFileIdentity& FileAfter() const
        {
            return IsRewrite ? Rewritten.FileAfter : IsRestore ? Restored.FileAfter : IsImport ? Appended.FileAfter : Change.FileAfter;
        }
    };
    // The steps made in the file at `path` as it was (`before`) follow it to `after`.
    void FollowFile(const QString& path, const TFileIdentity& before, const TFileIdentity& after);
    void Remember(Entry entry);

    std::deque<Entry> m_changes;
};

} // namespace kadrix
