// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operations on the catalogue file. Each opens the file, does its work and closes it before
// it returns. Paths are the catalogue path as the user sees it.
#include "store/rows/catalogue_rows.h"
#include "store/file/file_paths.h"
#include "store/record/film_record.h"
#include "store/file/record_file.h"
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrix {

enum class LoadStatus {
    Loaded,          // the file existed and was read (for reading and writing, or read-only)
    Unreadable,      // the file existed but could not be opened or read at all
    Created,         // no file existed; an empty one was created
    CannotCreate,    // no file existed and none could be created
};

struct LoadResult {
    TCatalogueRows Rows;     // the live films, in file order
    LoadStatus Status = LoadStatus::Loaded;
    bool ReadOnly = false;   // loaded, but the file could be opened for reading only
    QString Path;            // the catalogue path loaded
    QString Reason;          // when Unreadable or CannotCreate, the system's reason; else empty
};

LoadResult LoadCatalogue(const QString& path);
// The same, packing the rows into the memory of `spare` (rows loaded before, which it removes),
// so that a reload touches no fresh memory.
LoadResult LoadCatalogue(const QString& path, TCatalogueRows spare);

// What UpdateFilm or DeleteFilm wrote, so it can be taken back: the record's position, what it
// held before and what was written over it. Index is -1 when no record was rewritten (nothing
// was written, or AppendFilm added a film). The writers that name a path also give the file's
// identity just before and just after a successful write, so a later change can tell that the
// file under that name is still the one written and follow the sizes Kadrix's own appends give it.
struct TRecordChange {
    std::int64_t Index = -1;
    TFilmRecordBytes Before{};   // for a record appended by UpdateFilm: a deleted record
    TFilmRecordBytes After{};
    TFileIdentity FileBefore;
    TFileIdentity FileAfter;
};

// What AppendFilms wrote, so it can be taken back as one step: where the films begin, the file's
// length and identity just before and just after, and a hash of the appended records' bytes, so
// that a later undo can tell they still hold exactly what Kadrix wrote.
struct TAppendedFilms {
    std::int64_t FirstIndex = -1;   // the record index of the first film appended
    std::int64_t Count = 0;         // the films appended
    std::int64_t SizeBefore = -1;   // the file's length in bytes before the append
    std::int64_t SizeAfter = -1;    // and after it: the end of the last film appended
    QByteArray TailBefore;          // a partial record at the end that the first film was written over
    QByteArray Hash;                // TContentHash of the appended records' bytes
    TFileIdentity FileBefore;       // for a path only, as TRecordChange
    TFileIdentity FileAfter;
};

// The writers succeed when the file was opened, the record written whole and the file closed;
// a failure names the catalogue path and the system's reason. None of them ever creates the file.
// `change`, when given, receives the file's identities (its Index stays -1).
TWriteResult AppendFilm(const QString& path, const TFilmRecord& record, TRecordChange* change = nullptr);
// The record of `keyRow` is the first whose seventeen texts all equal the row or, when none
// does, the first that carries the row's key (MatchesRow).
// Overwrites the record of `keyRow` or, when none matches, appends.
// `change`, when given, receives what was written.
TWriteResult UpdateFilm(const QString& path, const TFilmRow& keyRow, const TFilmRecord& record,
                        TRecordChange* change = nullptr);
// Marks the record of `keyRow` deleted; a file without a matching record is left as it is
// and counts as success. `change`, when given, receives what was written.
TWriteResult DeleteFilm(const QString& path, const TFilmRow& keyRow, TRecordChange* change = nullptr);

// Appends the films after the last whole record in one opening of the file, each encoded as
// EncodeFilmRecord does. When a write fails, or `progress` stops it, the file is cut back to its
// length before, so it holds all of the films or none of them: the result is NotWritten with the
// path and the system's reason, or Cancelled. `appended`, when given, receives what a successful
// append wrote.
TWriteResult AppendFilms(const QString& path, const TCatalogueRows& records,
                         TAppendedFilms* appended = nullptr, const TProgress& progress = {});
TWriteResult AppendFilms(const QString& path, const std::vector<TFilmRecord>& records,
                         TAppendedFilms* appended = nullptr, const TProgress& progress = {});

// The same writers over a catalogue held in a device the caller has opened for reading and writing
// and keeps (see RecordFile::Open): the same reads and writes in the same order, and the same
// cut-back of a failed append on a buffer or a file. A result names the device's file, if any.
TWriteResult AppendFilm(QIODevice& device, const TFilmRecord& record);
TWriteResult AppendFilms(QIODevice& device, const TCatalogueRows& records,
                         TAppendedFilms* appended = nullptr, const TProgress& progress = {});
TWriteResult AppendFilms(QIODevice& device, const std::vector<TFilmRecord>& records,
                         TAppendedFilms* appended = nullptr, const TProgress& progress = {});
TWriteResult UpdateFilm(QIODevice& device, const TFilmRow& keyRow, const TFilmRecord& record,
                        TRecordChange* change = nullptr);
TWriteResult DeleteFilm(QIODevice& device, const TFilmRow& keyRow, TRecordChange* change = nullptr);

// True when the record carries the row's key: title, original title and format equal as bytes,
// and Media equal to the integer value of column 6.
bool MatchesRow(const TFilmRecord& record, const TFilmRow& row);

} // namespace kadrix
