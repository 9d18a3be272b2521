// SPDX-License-Identifier: GPL-3.0-or-later
// Films kept packed for an import give back exactly the records EncodeFilmRecord makes, however
// many there are; the hash that checks appended records is the same however their bytes arrive.
#include "store/file/content_hash.h"
#include "store/rows/packed_films.h"

#include "support/film_builders.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Film;

// A film whose every text is `fill` cut to its field: empty, short, or over the field's capacity.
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

TEST(PackedFilms, GiveBackTheRecordsEncodeFilmRecordMakes)
{
    const QList<TFilmRecord> films = {
        Film("Сталкер", "Stalker"),
        FilledFilm("", 0),
        FilledFilm("x", 255),
        FilledFilm(QByteArray(300, '\xE6'), 7),   // every text over its capacity: stored cut
    };
    TPackedFilms packed;
    for (const TFilmRecord& film : films)
        packed.Append(film);
    ASSERT_EQ(packed.size(), size_t(films.size()));
    for (size_t i = 0; i < packed.size(); ++i)
        EXPECT_EQ(packed.Record(i), EncodeFilmRecord(films[qsizetype(i)])) << i;
}

TEST(PackedFilms, ManyFilmsFillSeveralBlocksAndACopyKeepsItsOwn)
{
    const TFilmRecord full = FilledFilm(QByteArray(300, 'a'), 3);
    TPackedFilms packed;
    constexpr size_t kFilms = 30000;   // more than one block of packed bytes
    for (size_t i = 0; i < kFilms; ++i)
        packed.Append(i % 2 ? full : Film("Фильм"));
    TPackedFilms copy = packed;
    copy.Append(Film("Только в копии"));
    ASSERT_EQ(packed.size(), kFilms);
    ASSERT_EQ(copy.size(), kFilms + 1);
    for (size_t i : {size_t(0), size_t(1), kFilms / 2, kFilms / 2 + 1, kFilms - 1}) {
        EXPECT_EQ(packed.Record(i), EncodeFilmRecord(i % 2 ? full : Film("Фильм"))) << i;
        EXPECT_EQ(copy.Record(i), packed.Record(i)) << i;
    }
    EXPECT_EQ(copy.Film(kFilms).Title, test::W("Только в копии"));
}

TEST(ContentHash, IsTheSameHoweverTheBytesArriveAndTellsAnyChangedByte)
{
    QByteArray bytes(200 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 251);
    const auto hashInPieces = [](const QByteArray& data, qsizetype piece) {
        TContentHash hash;
        for (qsizetype at = 0; at < data.size(); at += piece)
            hash.AddData(QByteArrayView(data).sliced(at, std::min(piece, data.size() - at)));
        return hash.Result();
    };
    const QByteArray whole = hashInPieces(bytes, bytes.size());
    for (const qsizetype piece : {1, 451, 4096, 65536, 65537, 1 << 20})
        EXPECT_EQ(hashInPieces(bytes, piece), whole) << piece;

    for (const qsizetype changed : {qsizetype(0), qsizetype(65535), qsizetype(65536), bytes.size() - 1}) {
        QByteArray other = bytes;
        other[changed] = char(other[changed] ^ 1);
        EXPECT_NE(hashInPieces(other, 451), whole) << changed;
    }
    EXPECT_NE(hashInPieces(bytes.chopped(1), 451), whole);
}

} // namespace
} // namespace kadrix
