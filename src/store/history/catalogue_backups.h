// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Generations of every catalogue file in one backup folder: a copy of the file as it was before
// the first change of a run, kept by simple rules, listed and written back on request.
//
// Each catalogue path has a folder of its own, named from the file's name and a short hash of its
// absolute path, so two files of one name in different folders never mix. A generation is a file
// named after the moment it was made (UTC, "20240601-153012-123.dat"); it is written under a
// temporary name in the same folder and renamed only when complete. A name later than the clock
// now was given before the clock was set back: it ranks below every name up to now. A generation
// made just before a restore has an empty marker beside it, its name followed by
// ".before-restore", which neither the keep rules nor the listing take for a generation.
//
// Only real folders and regular files inside the backup folder are listed, counted or removed;
// a link there is never followed. Holes in a catalogue stay holes in its copies, and sizes count
// the bytes a file takes on disk.
#include "store/record/film_record.h"
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kadrix {

// What is kept: the newest generations of each catalogue, and the newest of each of its latest
// days that have one; all backups together (temporary copies included) never above a size, the
// oldest going first but never the newest of a catalogue nor the copy just made.
struct TBackupLimits {
    int NewestKept = 10;
    int DaysKept = 7;
    std::int64_t MostBytes = std::int64_t(2) << 30;
};

enum class BackupOutcome {
    Made,             // a new generation was written whole
    NotNeeded,        // the catalogue is missing, empty or no file Kadrix can read: nothing to keep
    Identical,        // the newest generation holds these very bytes; none was added
    DoneThisRun,      // this run already backed the catalogue up, or was told to go on without
    Failed,           // no generation could be made; Reason() says why
    Cancelled,        // the progress stopped the copy; none was made, nothing was left
};

class TBackupResult {
public:
    static TBackupResult Of(BackupOutcome outcome, QString path = {}) { return TBackupResult(outcome, std::move(path), {}); }
    static TBackupResult Failed(QString path, QString reason)
    {
        return TBackupResult(BackupOutcome::Failed, std::move(path), std::move(reason));
    }

    // True unless the backup failed or was stopped: the change may go ahead.
    bool Ok() const { return m_outcome != BackupOutcome::Failed && m_outcome != BackupOutcome::Cancelled; }
    explicit operator bool() const { return Ok(); }
    BackupOutcome Outcome() const { return m_outcome; }
    // The generation made, or on failure the file or folder that failed.
    const QString& Path() const { return m_path; }
    // The system's reason for the failure (empty otherwise).
    const QString& Reason() const { return m_reason; }

private:
    TBackupResult(BackupOutcome outcome, QString path, QString reason)
        : m_outcome(outcome), m_path(std::move(path)), m_reason(std::move(reason))
    {
    }

    BackupOutcome m_outcome;
    QString m_path;
    QString m_reason;
};

struct TGeneration {
    QString Path;
    QDateTime Made;            // in local time
    std::int64_t Bytes = 0;
    std::int64_t DiskBytes = 0;   // the bytes it takes on disk (holes take none)
};

// A generation beside the catalogue as it is now, compared record by record (Kadrix changes a
// catalogue in place: a delete marks its record, an edit rewrites it, an addition appends).
struct TGenerationSummary {
    bool Read = false;         // false when either file could not be read; the counts are then 0
    std::int64_t Films = 0;    // the generation's films
    std::int64_t Added = 0;    // films of the catalogue now where the generation has none
    std::int64_t Removed = 0;  // films of the generation where the catalogue now has none
    std::int64_t Changed = 0;  // records that are films in both, with other bytes
    bool Cancelled = false;    // the progress stopped the comparison (not Read)
};

// A restore: the generation of the catalogue's state made first, then the write over it.
struct TRestoreResult {
    TBackupResult Backup;
    TWriteResult Written;      // Failed (NotWritten, empty reason) when the backup failed and nothing was written
};

class TCatalogueBackups {
public:
    // `folder`: where every catalogue's generations folder lies (made when first needed).
    explicit TCatalogueBackups(QString folder, TBackupLimits limits = {});

    const QString& Folder() const { return m_folder; }
    // The folder of one catalogue's generations.
    QString GenerationsFolder(const QString& cataloguePath) const;

    // Before a change: a generation unless this run already backed the catalogue up or was told
    // to go on without one. A failure is not remembered, so the next change tries again. A copy
    // that would not fit on the disk fails before any byte of it is written. `progress` hears the
    // bytes copied (here and below); stopped, the result is Cancelled and nothing is left.
    TBackupResult BackUpBeforeFirstChange(const QString& cataloguePath, const TProgress& progress = {});
    // The person chose to change the catalogue without a backup: no more tries in this run.
    void GoOnWithoutBackup(const QString& cataloguePath);

    // A generation of the catalogue as it is now, whatever was done earlier in this run (a file
    // about to be replaced whole). `keep` is a generation the keep rules must not delete now.
    TBackupResult BackUp(const QString& cataloguePath, const QString& keep = {}, const TProgress& progress = {});

    // The catalogue's generations, newest first.
    std::vector<TGeneration> Generations(const QString& cataloguePath) const;

    // Writes a generation's bytes over `target` whole or not at all (stopped: Cancelled, `target`
    // as it was).
    TWriteResult CopyGeneration(const TGeneration& generation, const QString& target,
                                const TProgress& progress = {}) const;
    // Backs the catalogue up (the generation restored is kept whatever the rules say) and marks
    // that generation as made before a restore, then writes the generation over it whole or not
    // at all. Nothing is written when the backup failed. `progress` hears both, the backup as the
    // first half; stopped in either, the catalogue stays as it was.
    TRestoreResult Restore(const TGeneration& generation, const QString& cataloguePath,
                           const TProgress& progress = {});
    // True for a generation that holds the catalogue as it was just before a restore.
    static bool MadeBeforeRestore(const TGeneration& generation);

    // The clock that names generations; tests set their own.
    void SetClock(std::function<QDateTime()> now) { m_now = std::move(now); }

private:
    QString RunKey(const QString& cataloguePath) const;
    // Deletes the generations the limits no longer keep, in every catalogue's folder; `keep` and
    // `made` (the copy just made) stay whatever the rules say.
    void ApplyLimits(const QString& keep, const QString& made) const;
    // Marks a generation as made before a restore; the marks of generations gone go first.
    static void MarkMadeBeforeRestore(const QString& generationPath);

    QString m_folder;
    TBackupLimits m_limits;
    QSet<QString> m_doneThisRun;
    std::function<QDateTime()> m_now;
};

// The generation compared with the catalogue now (see TGenerationSummary). `progress` (here and
// below) hears the records compared.
TGenerationSummary CompareGeneration(const QString& generationPath, const QString& cataloguePath,
                                     const TProgress& progress = {});

// One film counted by CompareGeneration, for listing what changed since a generation.
struct TFilmDifference {
    enum Kind { Added, Removed, Changed };
    Kind What = Changed;
    std::int64_t Index = -1;   // the record, the same in both files
    QByteArray Title;          // the title now, or for a removed film then (its original title if it has none)
    std::uint32_t Columns = 0; // for a changed film: bit (1 << column) for each display column whose text differs
};

struct TGenerationDifferences {
    bool Read = false;         // false when either file could not be read; no films then
    std::vector<TFilmDifference> Films;   // in record order
    bool Cancelled = false;    // the progress stopped the comparison (not Read)
};

// The films added, removed and changed since a generation, as CompareGeneration counts them.
TGenerationDifferences ListGenerationDifferences(const QString& generationPath, const QString& cataloguePath,
                                                 const TProgress& progress = {});

} // namespace kadrix
