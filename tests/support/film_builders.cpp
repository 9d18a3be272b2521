// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/film_builders.h"

#include "store/record/cp1251.h"
#include "store/file/old_catalogue.h"
#include "store/record/record_layout.h"
#include "support/test_files.h"

namespace kadrix::test {

QByteArray W(const char* utf8)
{
    return Cp1251(utf8);
}

// Genre, Country and Comment carry non-ASCII text in Windows-1251, so a test sees whether the
// encoding survives. Every other field gets fixed ASCII text.
TFilmRecord Film(const char* title, const char* origTitle, const char* format, std::uint8_t media)
{
    TFilmRecord film;
    film.Title = W(title);
    film.OrigTitle = W(origTitle);
    film.Genre = W("Драма");
    film.Year = "1999";
    film.Country = W("Россия");
    film.Format = W(format);
    film.Media = media;
    film.Comment = W("комментарий");
    film.Director = "Director";
    film.Actors = "Actors";
    film.SQuality = "SQ";
    film.VQuality = "VQ";
    film.Length = "120";
    film.Resolution = "720x576";
    film.SFormat = "AC3";
    film.TransQuality = "TQ";
    film.Size = "700";
    return film;
}

// Records are simply concatenated, each exactly kFilmRecordSize bytes, with nothing before or
// between them. Three films give 3 × kFilmRecordSize bytes, and an empty list gives an empty
// array.
QByteArray CatalogueBytes(const QList<TFilmRecord>& films)
{
    QByteArray bytes;
    for (const TFilmRecord& film : films) {
        const TFilmRecordBytes encoded = EncodeFilmRecord(film);
        bytes.append(encoded.data(), kFilmRecordSize);
    }
    return bytes;
}

// The old record is first converted to the current form, and then only its first kOldFieldCount
// fields are encoded. Bytes that EncodeFields does not write stay zero.
std::array<char, kOldFilmRecordSize> EncodeOldFilmRecord(const TOldFilmRecord& old)
{
    std::array<char, kOldFilmRecordSize> bytes{};
    EncodeFields(ConvertOldRecord(old), kOldFieldCount, bytes.data());
    return bytes;
}

void WriteCatalogue(const QString& path, const QList<TFilmRecord>& films)
{
    WriteBytes(path, CatalogueBytes(films));
}

} // namespace kadrix::test
