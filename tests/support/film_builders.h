// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Builders for films and catalogue files in a line or two.
#include "store/record/film_record.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace kadrix::test {

// A film with the given titles (UTF-8, stored as Windows-1251) and recognisable other fields.
TFilmRecord Film(const char* title, const char* origTitle = "", const char* format = "DivX",
                 std::uint8_t media = 1);

// The bytes of a catalogue file holding these records, in order.
QByteArray CatalogueBytes(const QList<TFilmRecord>& films);
// Writes such a file.
void WriteCatalogue(const QString& path, const QList<TFilmRecord>& films);

// The bytes of one old 252-byte record.
std::array<char, kOldFilmRecordSize> EncodeOldFilmRecord(const TOldFilmRecord& record);

// UTF-8 literal to Windows-1251 bytes.
QByteArray W(const char* utf8);

} // namespace kadrix::test
