// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another catalogue read for its films to be imported: a file of film records, or of the old
// 252-byte records, told apart by which reading makes sense of its records. The file is only read.
#include "store/catalogue_rows.h"
#include "store/film_record.h"

#include <QByteArrayView>
#include <QString>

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

struct TOtherCatalogue {
    bool Ok = false;
    QString Reason;   // the system's reason, when not Ok
    RecordFormat Format = RecordFormat::Film;
    TCatalogueRows Rows;   // the live films, in file order; old records with the nine newer fields empty
};

// Reads every whole record of the file at `path`, in the format GuessRecordFormat finds in its
// first records; deleted records are left out.
TOtherCatalogue ReadOtherCatalogue(const QString& path);

} // namespace kadrix
