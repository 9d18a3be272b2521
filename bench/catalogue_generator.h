// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Catalogue files of any size for the benchmarks: realistic films (Cyrillic and Latin titles of
// varied length, some at the 60-byte capacity, short-list genres, countries, years, formats and
// qualities, some empty fields) and about one deleted record in a hundred, the same bytes for the
// same count and seed.
#include "store/record/film_record.h"

#include <QString>

#include <cstdint>

namespace kadrix::bench {

// Writes `films` records to `path` (replacing it only once it is whole); false when it cannot.
bool WriteGeneratedCatalogue(const QString& path, std::int64_t films, std::uint64_t seed);

// Film number `index` (below 1,000,000) of a catalogue whose films share no value: each of its
// sixteen texts differs from that text of every other index, also with letter case ignored
// ("Драма 000042", "0016" for the year, "42 мин", "42 МБ"); the media run from 1 to 255 in turn.
TFilmRecord DistinctFilm(std::int64_t index);

} // namespace kadrix::bench
