// SPDX-License-Identifier: GPL-3.0-or-later
// A catalogue and a conversion output on a full disk, two ways: a cap on the size of files this
// process may write (any disk, any user), and a small file system filled to the last byte. (The
// device whose every write fails for lack of space, /dev/full, is no catalogue at all: see the
// hostile paths.)
#include "store/file/catalogue_file.h"
#include "store/file/old_catalogue.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#include "support/small_file_system.h"
#endif

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::EncodeOldFilmRecord;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using test::WriteCatalogue;

#ifndef _WIN32
// The system's words for an error number, as a failed write reports them.
QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QList<TFilmRecord> Films(int count)
{
    QList<TFilmRecord> films;
    for (int i = 0; i < count; ++i)
        films.append(Film(("Фильм " + QByteArray::number(i)).constData()));
    return films;
}

std::vector<TFilmRow> LoadedRows(const QString& path)
{
    const LoadResult loaded = LoadCatalogue(path);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    std::vector<TFilmRow> rows;
    for (int i = 0; i < loaded.Rows.Count(); ++i)
        rows.push_back(loaded.Rows.Row(i));
    return rows;
}

std::vector<TFilmRow> RowsOf(const QList<TFilmRecord>& films)
{
    std::vector<TFilmRow> rows;
    for (const TFilmRecord& film : films)
        rows.push_back(RecordToRow(film));
    return rows;
}

TEST(CatalogueOnAFullDisk, WritesBeyondTheSpaceLeftAreReportedAndChangeNothing)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QList<TFilmRecord> films = Films(3);
    const QByteArray before = CatalogueBytes(films);
    TFilmRecord edited = films[2];
    edited.Comment = "edited";

    // Only the first record's bytes fit: every write at the second record or later fails.
    struct Case {
        const char* what;
        std::function<TWriteResult()> write;
    };
    const Case cases[] = {
        {"append", [&] { return AppendFilm(path, Film("Новый")); }},
        {"update in place", [&] { return UpdateFilm(path, RecordToRow(films[2]), edited); }},
        {"update by appending", [&] { return UpdateFilm(path, RecordToRow(Film("Нет такого")), edited); }},
        {"delete", [&] { return DeleteFilm(path, RecordToRow(films[1])); }},
    };
    for (const Case& c : cases) {
        WriteBytes(path, before);
        {
            const test::FileSizeLimit limit(kFilmRecordSize);
            EXPECT_FALSE(c.write()) << c.what;
        }
        EXPECT_EQ(ReadBytes(path), before) << c.what;
    }
}

TEST(CatalogueOnAFullDisk, AnAppendCutShortKeepsEveryFilmAndTheNextAppendEndsOnAWholeRecord)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QList<TFilmRecord> films = Films(2);
    WriteCatalogue(path, films);
    {
        const test::FileSizeLimit limit(2 * kFilmRecordSize + 200);
        EXPECT_FALSE(AppendFilm(path, Film("Не влез")));
    }
    EXPECT_LE(ReadBytes(path).size(), 2 * kFilmRecordSize + 200);
    EXPECT_EQ(LoadedRows(path), RowsOf(films));

    EXPECT_TRUE(AppendFilm(path, Film("Новый")));
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(films + QList<TFilmRecord>{Film("Новый")}));
}

// The disk fills 37 bytes past the file's end: the append is reported, and the file is cut back
// to its old length, a partial record at its end included.
TEST(CatalogueOnAFullDisk, AnAppendThatFailsPartWayLeavesTheFileAsItWas)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QList<TFilmRecord> films = Films(2);
    struct Case {
        const char* what;
        QByteArray before;
        std::function<TWriteResult()> write;
    };
    const Case cases[] = {
        {"append", CatalogueBytes(films), [&] { return AppendFilm(path, Film("Не влез")); }},
        {"append over a partial record", CatalogueBytes(films) + QByteArray(100, 'z'),
         [&] { return AppendFilm(path, Film("Не влез")); }},
        {"update by appending", CatalogueBytes(films),
         [&] { return UpdateFilm(path, RecordToRow(Film("Нет такого")), Film("Не влез")); }},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.before);
        {
            const test::FileSizeLimit limit(rlim_t(c.before.size()) + 37);
            EXPECT_FALSE(c.write()) << c.what;
        }
        EXPECT_EQ(ReadBytes(path).size(), c.before.size()) << c.what;
        EXPECT_EQ(ReadBytes(path), c.before) << c.what;
        EXPECT_EQ(LoadedRows(path), RowsOf(films)) << c.what;
    }
}

// A list of films appended where the disk fills part-way through it, or inside the partial record
// the first film is written over: the file keeps its bytes, and the failure names it and the
// system's reason, however many bytes of the last write the disk took.
TEST(CatalogueOnAFullDisk, AppendedFilmsThatDoNotAllFitLeaveTheFileAsItWas)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QList<TFilmRecord> films = Films(2);
    const QList<TFilmRecord> list = Films(400);
    const std::vector<TFilmRecord> added(list.begin(), list.end());
    const struct {
        const char* What;
        QByteArray Before;
        rlim_t Room;   // bytes the disk takes past the file's end
    } cases[] = {
        {"full at once", CatalogueBytes(films), 0},
        {"full in the middle", CatalogueBytes(films), 200 * kFilmRecordSize + 37},
        {"full one byte short", CatalogueBytes(films), 400 * kFilmRecordSize - 1},
        {"full after a partial record", CatalogueBytes(films) + QByteArray(100, 'z'), 37},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(path, c.Before);
        TWriteResult result = TWriteResult::Written(path);
        {
            const test::FileSizeLimit limit(rlim_t(c.Before.size()) + c.Room);
            result = AppendFilms(path, added);
        }
        EXPECT_EQ(result.Failure(), WriteFailure::NotWritten);
        EXPECT_EQ(result.Path(), path);
        EXPECT_EQ(result.Reason(), SystemReason(EFBIG));
        EXPECT_EQ(ReadBytes(path), c.Before);
        EXPECT_EQ(LoadedRows(path), RowsOf(films));
    }
}

TEST(CatalogueOnAFullDisk, OnAFilledFileSystemAnAppendFailsAndTheFilmsStayWhole)
{
    test::SmallFileSystem disk(64);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the size-cap tests above stand in for a full disk";
    // Nine records nearly fill one page, so the tenth needs space the disk no longer has.
    const QString path = disk.File("Kadrix.dat");
    const QList<TFilmRecord> films = Films(9);
    WriteCatalogue(path, films);
    disk.Fill();

    EXPECT_FALSE(AppendFilm(path, Film("Не влез")));
    EXPECT_FALSE(UpdateFilm(path, RecordToRow(Film("Нет такого")), Film("Не влез")));
    const QList<TFilmRecord> list = Films(50);
    const TWriteResult listed = AppendFilms(path, std::vector<TFilmRecord>(list.begin(), list.end()));
    EXPECT_EQ(listed.Failure(), WriteFailure::NotWritten);
    EXPECT_EQ(listed.Reason(), SystemReason(ENOSPC));
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(films));
    // Changes in place need no new space.
    TFilmRecord edited = films[4];
    edited.Comment = "edited";
    EXPECT_TRUE(UpdateFilm(path, RecordToRow(films[4]), edited));
    EXPECT_TRUE(DeleteFilm(path, RecordToRow(films[0])));

    disk.Free();
    EXPECT_TRUE(AppendFilm(path, Film("Новый")));
    QList<TFilmRecord> expected = films.mid(1);
    expected[3] = edited;
    expected.append(Film("Новый"));
    EXPECT_EQ(LoadedRows(path), RowsOf(expected));
    EXPECT_EQ(ReadBytes(path).size(), 10 * kFilmRecordSize);
}

TEST(CatalogueOnAFullDisk, AConversionOntoAFilledFileSystemIsReportedAndItsInputKept)
{
    test::SmallFileSystem disk(64);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the size-cap tests above stand in for a full disk";
    TempFolder folder;
    const QString input = folder.File("old.dat");
    QByteArray old;
    const auto record = EncodeOldFilmRecord(TOldFilmRecord{test::W("Старый"), "Old", {}, "1990", {}, "VHS", 1, {}});
    for (int i = 0; i < 20; ++i)
        old.append(record.data(), qsizetype(record.size()));
    WriteBytes(input, old);
    disk.Fill();

    EXPECT_EQ(ConvertOldCatalogue(input, disk.File("new.dat")).Failure(), WriteFailure::NotWritten);
    EXPECT_EQ(ReadBytes(input), old);
}
#endif

} // namespace
} // namespace kadrix
