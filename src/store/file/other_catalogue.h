// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another catalogue read for its films to be imported: a file of film records, or of the old
// 252-byte records, told apart by which reading makes sense of its records. The file is only read.
#include "store/rows/catalogue_rows.h"
#include "store/record/film_record.h"
#include "store/progress.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>

namespace kadrix {

enum class RecordFormat {
    Film,   // 451-byte film records
    Old,    // 252-byte records of the older format
};

// The format whose reading of the bytes (a catalogue file's beginning) gives more records that
// look sound, with every length byte within its field, no NUL or other control byte but a tab or
// a line end in a text, and a title; film records when the two readings tie. A file of film
// records read as old records shows empty or broken records from its second record on, and the
// reverse, as the records no longer start where the reading expects.
RecordFormat GuessRecordFormat(QByteArrayView bytes);

// The largest catalogue file read for import, as for lists (a catalogue of 2 GiB holds more than
// four million films).
constexpr std::int64_t kMostOtherCatalogueBytes = std::int64_t(1) << 31;

struct TOtherCatalogue {
    bool Ok = false;
    bool Cancelled = false;   // the reading was stopped (not Ok, no reason)
    QString Reason;   // the system's reason, when not Ok
    RecordFormat Format = RecordFormat::Film;
    TCatalogueRows Rows;   // the live films, in file order; old records with the nine newer fields empty
    int Damaged = 0;       // of those, the records that do not look sound (see GuessRecordFormat)
};

// Reads every whole record the file at `path` has when opened, in the format GuessRecordFormat
// finds in its first records; deleted records are left out. A file larger than
// kMostOtherCatalogueBytes is refused.
TOtherCatalogue ReadOtherCatalogue(const QString& path, const TProgress& progress = {});

} // namespace kadrix
