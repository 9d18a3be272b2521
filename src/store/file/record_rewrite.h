// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many records of a catalogue rewritten in place in one pass, all of them or none: the replace in
// the shown films, and taking it back.
//
// Every record is read and checked before the first byte is written, so a catalogue changed
// since it was shown is left as it was. Then the bytes each record held go to a journal beside
// the catalogue (its name and ".rewrite"), written whole or not at all, and the records are
// written in place, runs of neighbouring records in one write each. A write that fails puts back
// what was written. A program killed part way leaves the journal, and the next load of the
// catalogue (or the next rewrite) writes its bytes back before anything else reads the file; the
// journal goes once the records are whole. All of it happens under the catalogue's lock.
#include "store/file/file_paths.h"
#include "store/record/film_record.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrix {

// What a rewrite wrote, so it can be taken back as one step.
struct TRewrittenRecords {
    std::vector<std::int64_t> Indexes;          // ascending
    std::vector<TFilmRecordBytes> Before;       // what each record held
    std::vector<TFilmRecordBytes> After;        // what was written over it
    TFileIdentity FileBefore;                   // for a path only, as TRecordChange
    TFileIdentity FileAfter;
};

enum class RewriteOutcome {
    Written,         // every record was rewritten
    RecordChanged,   // a record no longer held what was expected (or is gone); nothing written
    NotWritten,      // the file could not be opened, read or written; what was written is put back
    NotPutBack,      // a write failed and putting the records back failed too: the journal stays
                     // and the next load puts them back
};

struct TRewriteResult {
    RewriteOutcome Outcome = RewriteOutcome::NotWritten;
    QString Path;     // the catalogue
    QString Reason;   // the system's reason when not written; else empty

    bool Ok() const { return Outcome == RewriteOutcome::Written; }
    explicit operator bool() const { return Ok(); }
};

// Gives the new bytes of the i-th record asked for, from the bytes it holds now: false when the
// record no longer holds what the caller expects.
using TRecordRewriter = std::function<bool(size_t i, const char* current, TFilmRecordBytes& next)>;

// Rewrites the records at `indexes` (ascending, none twice) as `rewrite` says, all or none.
// `rewritten`, when given, receives what a successful rewrite wrote.
TRewriteResult RewriteRecords(const QString& path, const std::vector<std::int64_t>& indexes,
                              const TRecordRewriter& rewrite, TRewrittenRecords* rewritten = nullptr);
// The same over a catalogue held in a device the caller has opened for reading and writing and
// keeps, without a journal: a failed write is put back through the device.
TRewriteResult RewriteRecords(QIODevice& device, const std::vector<std::int64_t>& indexes,
                              const TRecordRewriter& rewrite, TRewrittenRecords* rewritten = nullptr);

// The journal of a rewrite of the catalogue at `path`.
QString RewriteJournalPath(const QString& path);
// Puts back the records of a rewrite that was cut short, when its journal is there; true when
// there was none or its records are back (and the journal gone), false when they could not be
// written back (the journal stays, for the next try).
bool FinishCutShortRewrite(const QString& path);

} // namespace kadrix
