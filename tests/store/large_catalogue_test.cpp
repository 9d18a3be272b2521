// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue larger than 4 GiB: records whose byte positions lie beyond 2^32 are read, found,
// changed and appended at their exact places. The file is sparse, so it takes almost no disk,
// but a load, an update and a delete each read all of it (a few seconds each).
#include "store/file/catalogue_file.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::Film;
using test::TempFolder;

QByteArray BytesAt(const QString& path, qint64 offset, qint64 length)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.seek(offset));
    return file.read(length);
}

TEST(LargeCatalogue, FilmsBeyondFourGibibytesLoadAndAreChangedAndAppendedInPlace)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // Zero records (deleted ones) up to the first whole record past 2^32, then two films and a
    // partial record.
    const qint64 first = (qint64(1) << 32) / kFilmRecordSize + 1;
    const qint64 firstOffset = first * kFilmRecordSize;
    ASSERT_GT(firstOffset, qint64(1) << 32);
    const TFilmRecord a = Film("Далеко", "Far"), b = Film("Ещё дальше", "Further");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(firstOffset));
        ASSERT_TRUE(file.seek(firstOffset));
        ASSERT_EQ(file.write(CatalogueBytes({a, b}) + "partial"), 2 * kFilmRecordSize + 7);
    }

    const LoadResult loaded = LoadCatalogue(path);
    ASSERT_EQ(loaded.Status, LoadStatus::Loaded);
    ASSERT_EQ(loaded.Rows.Count(), 2);
    EXPECT_EQ(loaded.Rows.Row(0), RecordToRow(a));
    EXPECT_EQ(loaded.Rows.Row(1), RecordToRow(b));

    const TFilmRecord added = Film("Новый");
    ASSERT_TRUE(AppendFilm(path, added));
    EXPECT_EQ(QFileInfo(path).size(), firstOffset + 3 * kFilmRecordSize);
    EXPECT_EQ(BytesAt(path, firstOffset, 3 * kFilmRecordSize), CatalogueBytes({a, b, added}));

    TFilmRecord edited = b;
    edited.Comment = "edited";
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(b), edited));
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(a)));
    EXPECT_EQ(QFileInfo(path).size(), firstOffset + 3 * kFilmRecordSize);
    const QByteArray tail = BytesAt(path, firstOffset, 3 * kFilmRecordSize);
    EXPECT_TRUE(IsDeletedRecord(tail.constData()));
    EXPECT_EQ(tail.mid(kFilmRecordSize), CatalogueBytes({edited, added}));
    EXPECT_EQ(BytesAt(path, firstOffset - kFilmRecordSize, kFilmRecordSize), QByteArray(kFilmRecordSize, '\0'));
}

} // namespace
} // namespace kadrix
