// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Figures about the films a table shows: how many, their media, length and size added up, and
// for a few columns how many films give each value.
#include "store/progress.h"
#include "store/rows/catalogue_rows.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kadrix {

// The tables of counts, each over one column (the decades over the year).
enum class StatisticsTable : int { Genre, Country, Year, Decade, Format, Director, SoundQuality };
constexpr int kStatisticsTables = 7;

// The column a table counts the values of.
Column ColumnOf(StatisticsTable table);

enum class EntryKind : std::uint8_t {
    Value,      // films that give this value
    NotGiven,   // films whose field is empty (or holds spaces or separators only)
    NoDecade,   // decades only: films whose year does not begin with three digits ("?", "85")
    Rest,       // the values past the most a table lists (kMostTableValues), together
};

// The most values a table lists, most films first; the values after them are one Rest entry.
constexpr int kMostTableValues = 1000;

// One line of a table: a value and the number of shown films that give it. Values are compared
// with letter case ignored, "ё" as "е" and the spaces around them ignored, and shown as spelt
// most often (the first seen of equally frequent spellings). A film that lists several values in
// one field (genre, country, director: "драма, комедия", "драма / комедия", "драма; комедия")
// counts under each, once.
struct TStatisticsEntry {
    EntryKind Kind = EntryKind::Value;
    QByteArray Value;   // Windows-1251; empty unless Kind is Value
    int Decade = 0;     // decades only: the decade's first year (1980 for 1980 to 1989)
    // The films that give the value; for Rest, the films the values it stands for count (a film
    // listing two of them counts under each, as it would on their own lines).
    int Count = 0;
    int Values = 0;     // Rest only: how many values it stands for
};

// The sum of the length or size texts that could be read (see film_measures.h), and how many
// films gave an empty text (NotGiven) or one that could not be read (Unreadable).
struct TMeasureTotal {
    std::int64_t Sum = 0;   // seconds or bytes
    int Read = 0;
    int NotGiven = 0;
    int Unreadable = 0;
};

struct TCollectionStatistics {
    int Films = 0;
    std::int64_t Media = 0;      // the media counts added up
    TMeasureTotal Length;        // seconds
    TMeasureTotal Size;          // bytes
    // By StatisticsTable: each table's entries, most films first; equal counts in the order of
    // the values folded (alphabetical for Russian and Latin), decades in time order, then
    // NoDecade, then NotGiven. A table of more than kMostTableValues values lists the first of
    // them so and ends with one Rest entry for the others.
    std::array<std::vector<TStatisticsEntry>, kStatisticsTables> Tables;
    // True when the count was stopped (see TProgress); then nothing else is filled in.
    bool Cancelled = false;

    const std::vector<TStatisticsEntry>& Table(StatisticsTable table) const { return Tables[size_t(table)]; }
};

// The figures of the shown films (those in `shown.Order`). Each counted column is one pass over
// the rows' memory, and its values are counted as Windows-1251 bytes in the rows' memory: the
// time and the memory grow with the films and with each column's distinct values, some 50 bytes
// for each value of the column being counted, none copied.
TCollectionStatistics CollectStatistics(const TShownRows& shown, const TProgress& progress = {});

// The quick filter text that shows exactly the films an entry counts (see film_filter.h):
// `жанр:=драма`, `год:=198*` for the 1980s, `жанр:=` for films that give no genre. Empty for a
// NoDecade or Rest entry, which no filter text shows exactly.
QString SearchWordFor(StatisticsTable table, const TStatisticsEntry& entry);

} // namespace kadrix
