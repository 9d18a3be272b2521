// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_rows.h"
#include "store/record/record_layout.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kadrix {
namespace {

using test::Film;

// The stored bytes of a record whose every text field holds `fill`, each as long as its length
// byte says, and whose media byte is `media`.
TFilmRecordBytes StoredWithLengths(int length, char fill, std::uint8_t media)
{
    TFilmRecordBytes bytes{};
    for (const TextField& field : kColumnFields) {
        if (field.Capacity == 0)
            continue;
        bytes[size_t(field.Offset)] = char(length);
        for (int i = 0; i < field.Capacity; ++i)
            bytes[size_t(field.Offset + 1 + i)] = fill;
    }
    bytes[kMediaOffset] = char(media);
    return bytes;
}

// Every text of every row as ColumnText reads it from the stored bytes, the position given, and
// the record as it would be written: the stored film encoded again (texts cut, zeros after them).
void ExpectRowsAre(const TCatalogueRows& rows, const std::vector<TFilmRecordBytes>& stored,
                   const std::vector<std::int64_t>& positions)
{
    ASSERT_EQ(rows.Count(), int(stored.size()));
    for (int row = 0; row < rows.Count(); ++row) {
        for (int column = 0; column < kColumnCount; ++column)
            ASSERT_EQ(rows.Text(row, column), ColumnText(stored[size_t(row)].data(), column))
                << "row " << row << ", column " << column;
        ASSERT_EQ(rows.Position(row), positions[size_t(row)]) << "row " << row;
        ASSERT_EQ(rows.Record(row), EncodeFilmRecord(DecodeFilmRecord(stored[size_t(row)].data()))) << "row " << row;
    }
}

// A film whose every text is `fill` (perhaps longer than its field holds).
TFilmRecord FilledFilm(const QByteArray& fill, std::uint8_t media)
{
    TFilmRecord film;
    for (const TFilmField& field : kFilmFields) {
        if (!field.IsMedia())
            film.*field.Text = fill;
    }
    film.Media = media;
    return film;
}

TEST(CatalogueRows, PackedRowsGiveBackEveryTextAsStoredAndTheirPositions)
{
    TFilmRecord oneText;
    oneText.OrigTitle = "x";
    oneText.Media = 0;
    const std::vector<TFilmRecordBytes> stored = {
        EncodeFilmRecord(Film("Матрица", "The Matrix", "DivX", 2)),
        StoredWithLengths(255, 'w', 255),   // every length byte above capacity: cut to capacity
        StoredWithLengths(60, 'f', 7),      // 60 fills the long fields; the short ones are cut
        EncodeFilmRecord(oneText),          // empty texts on both sides of the only one
    };
    // Positions past 2^32 records and 2^32 bytes are kept whole.
    const std::vector<std::int64_t> positions = {0, 3, (std::int64_t(1) << 33) + 5, -1};

    TCatalogueRows rows;
    for (size_t i = 0; i < stored.size(); ++i)
        rows.AppendStored(stored[i].data(), positions[i]);
    ExpectRowsAre(rows, stored, positions);
    EXPECT_EQ(rows.Row(0), RecordToRow(Film("Матрица", "The Matrix", "DivX", 2)));

    TCatalogueRows fromRecord;
    fromRecord.Append(oneText);
    EXPECT_EQ(fromRecord.Row(0), RecordToRow(oneText));
    EXPECT_EQ(fromRecord.Position(0), -1);
}

TEST(CatalogueRows, GiveBackTheRecordsEncodeFilmRecordMakes)
{
    const std::vector<TFilmRecord> films = {
        Film("Сталкер", "Stalker"),
        FilledFilm("", 0),
        FilledFilm("x", 255),
        FilledFilm(QByteArray(300, '\xE6'), 7),   // every text over its capacity: stored cut
    };
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    ASSERT_EQ(rows.Count(), int(films.size()));
    for (int row = 0; row < rows.Count(); ++row) {
        const TFilmRecordBytes stored = EncodeFilmRecord(films[size_t(row)]);
        EXPECT_EQ(rows.Record(row), stored) << row;
        EXPECT_EQ(rows.Film(row), DecodeFilmRecord(stored.data())) << row;
    }
}

TEST(CatalogueRows, ManyRowsAcrossBlocksReadBackAndCopyWhole)
{
    // Rows of every size, enough of them to fill several blocks of every block size.
    std::vector<TFilmRecordBytes> stored;
    std::vector<std::int64_t> positions;
    for (int i = 0; i < 40000; ++i) {
        stored.push_back(StoredWithLengths(i % 61, char('a' + i % 26), std::uint8_t(i)));
        positions.push_back(std::int64_t(i) * 3);
    }
    TCatalogueRows rows;
    for (size_t i = 0; i < stored.size(); ++i)
        rows.AppendStored(stored[i].data(), positions[i]);
    ExpectRowsAre(rows, stored, positions);

    const TCatalogueRows copy = rows;
    ExpectRowsAre(copy, stored, positions);
    TCatalogueRows moved = std::move(rows);
    ExpectRowsAre(moved, stored, positions);
    moved.Clear();
    EXPECT_TRUE(moved.IsEmpty());
    moved.AppendStored(stored[1].data(), 9);
    ExpectRowsAre(moved, {stored[1]}, {9});
}

} // namespace
} // namespace kadrix
