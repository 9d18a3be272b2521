#pragma once
// Conversion of old 252-byte catalogue records into the current 451-byte records.
#include "store/film_record.h"

#include <QString>

namespace kadrix {

// The old record, TOldFilmRecord, is declared with the film record: the first eight fields of
// kFilmFields.
TOldFilmRecord DecodeOldFilmRecord(const char* bytes);
std::array<char, kOldFilmRecordSize> EncodeOldFilmRecord(const TOldFilmRecord& record);
// The new record: the old texts and Media, the nine new fields empty.
TFilmRecord ConvertOldRecord(const TOldFilmRecord& record);

enum class ConvertOutcome {
    Done,              // the output holds one new record per whole old record
    SameFile,          // input and output are one file; nothing was opened
    InputUnreadable,   // the input could not be opened for reading; no output was created
    OutputNotWritten,  // the output could not be created or written whole
};

// True when the two paths name the same file: equal texts, one existing file on disk, or one
// place once links in the existing part and "." and ".." are resolved (a file not yet made).
bool IsSameFile(const QString& a, const QString& b);

ConvertOutcome ConvertOldCatalogue(const QString& inputPath, const QString& outputPath);

} // namespace kadrix
