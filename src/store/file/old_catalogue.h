// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Conversion of old 252-byte catalogue records into the current 451-byte records.
#include "store/record/film_record.h"
#include "store/file/write_result.h"

#include <QString>

namespace kadrix {

// The old record, TOldFilmRecord, is declared with the film record: the first eight fields of
// kFilmFields.
TOldFilmRecord DecodeOldFilmRecord(const char* bytes);
// The new record: the old texts and Media, the nine new fields empty.
TFilmRecord ConvertOldRecord(const TOldFilmRecord& record);


// Writes one new record per whole old record, into a file that appears only when written whole.
// A failure is SameFile (nothing was opened; the output's path), NotRead (the input could not be
// read; the input's path) or NotWritten (the output could not be created or written whole); after
// a failure no output file was made and an earlier file of the output's name is as it was.
TWriteResult ConvertOldCatalogue(const QString& inputPath, const QString& outputPath);

} // namespace kadrix
