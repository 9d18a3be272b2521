// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue and old-catalogue paths that name something other than a plain file, or bytes that
// no program would write: each gives a clear result, and nothing hangs.
#include "store/file/catalogue_file.h"
#include "store/file/old_catalogue.h"
#include "store/file/other_catalogue.h"
#include "store/record/record_layout.h"
#include "support/film_builders.h"
#include "support/unusual_files.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include <sys/stat.h>
#endif

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::EncodeOldFilmRecord;
using test::Exists;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;

TEST(HostileCatalogueBytes, OverlongLengthsAndControlCharactersLoadCutToCapacityAndStayChangeable)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // Every length byte 255 over a field full of 'x'; then a film whose texts hold line breaks,
    // a zero byte and markup.
    QByteArray overlong(kFilmRecordSize, 'x');
    for (const TextField field : kColumnFields)
        overlong[field.Offset] = char(0xFF);
    TFilmRecord controls = Film("");
    controls.Title = QByteArray("a\r\nb\0c\t", 7);
    controls.Comment = "<script>\x01\x1f\x7f";
    const QByteArray before = overlong + CatalogueBytes({controls});
    WriteBytes(path, before);

    const LoadResult loaded = LoadCatalogue(path);
    ASSERT_EQ(loaded.Status, LoadStatus::Loaded);
    ASSERT_EQ(loaded.Rows.Count(), 2);
    const TFilmRow cut = loaded.Rows.Row(0);
    for (int column = 0; column < kColumnCount; ++column) {
        const int capacity = kColumnFields[size_t(column)].Capacity;
        EXPECT_EQ(cut[size_t(column)], capacity == 0 ? "255" : QByteArray(capacity, 'x')) << column;
    }
    EXPECT_EQ(loaded.Rows.Row(1), RecordToRow(controls));

    // Both rows are found again by their keys: the cut texts are what the record holds.
    TFilmRecord edited = RowToRecord(cut);
    edited.Comment = "fixed";
    EXPECT_TRUE(UpdateFilm(path, cut, edited));
    EXPECT_TRUE(DeleteFilm(path, loaded.Rows.Row(1)));
    const QByteArray after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(kFilmRecordSize), CatalogueBytes({edited}));
    EXPECT_TRUE(IsDeletedRecord(after.constData() + kFilmRecordSize));
}

#ifndef _WIN32
QByteArray OldRecords(int count)
{
    const auto record = EncodeOldFilmRecord(TOldFilmRecord{W("Старый"), "Old", {}, "1990", {}, "VHS", 1, {}});
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(record.data(), qsizetype(record.size()));
    return bytes;
}

TEST(HostileCataloguePaths, ASymbolicLinkLoopIsAFileThatCannotBeCreated)
{
    TempFolder folder;
    const QString loop = folder.File("Kadrix.dat");
    ASSERT_TRUE(QFile::link(folder.File("other.dat"), loop));
    ASSERT_TRUE(QFile::link(loop, folder.File("other.dat")));
    const QString old = folder.File("old.dat");
    WriteBytes(old, OldRecords(2));

    EXPECT_EQ(LoadCatalogue(loop).Status, LoadStatus::CannotCreate);
    EXPECT_FALSE(AppendFilm(loop, Film("Новый")));
    EXPECT_FALSE(UpdateFilm(loop, RecordToRow(Film("Новый")), Film("Новый")));
    EXPECT_FALSE(DeleteFilm(loop, RecordToRow(Film("Новый"))));
    EXPECT_EQ(ConvertOldCatalogue(loop, folder.File("new.dat")).Failure(), WriteFailure::NotRead);
    EXPECT_EQ(ConvertOldCatalogue(old, loop).Failure(), WriteFailure::NotWritten);
    EXPECT_FALSE(Exists(folder.File("new.dat")));
}

TEST(HostileCataloguePaths, PathsOf4000BytesAreNeverOpened)
{
    TempFolder folder;
    const QString existing = test::PathOfLength(folder, 4000);
    const QByteArray bytes = CatalogueBytes({Film("Матрица")});
    WriteBytes(existing, bytes);
    const QString missing = existing.chopped(1) + "g";
    const QString old = folder.File("old.dat");
    WriteBytes(old, OldRecords(2));

    EXPECT_EQ(LoadCatalogue(existing).Status, LoadStatus::Unreadable);
    EXPECT_EQ(LoadCatalogue(missing).Status, LoadStatus::CannotCreate);
    EXPECT_FALSE(Exists(missing));
    EXPECT_FALSE(AppendFilm(existing, Film("Новый")));
    EXPECT_FALSE(UpdateFilm(existing, RecordToRow(Film("Матрица")), Film("Новый")));
    EXPECT_FALSE(DeleteFilm(existing, RecordToRow(Film("Матрица"))));
    EXPECT_EQ(ReadBytes(existing), bytes);
    EXPECT_EQ(ConvertOldCatalogue(existing, folder.File("new.dat")).Failure(), WriteFailure::NotRead);
    EXPECT_EQ(ConvertOldCatalogue(old, missing).Failure(), WriteFailure::NotWritten);
    EXPECT_FALSE(Exists(missing));
}

// A named pipe holds no records: opening one for reading waits for a writer, opening one for
// writing waits for a reader, and what is written into it is gone. A character device takes every
// write and keeps nothing (or, like /dev/full, refuses it). So each is a file that cannot be
// opened, and no operation on it may wait.
TEST(HostileCataloguePaths, PipesAndDevicesAreFilesThatCannotBeOpenedAndNothingWaitsOnThem)
{
    TempFolder folder;
    const QString pipe = folder.File("Kadrix.dat");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const QString linkToDevice = folder.File("link.dat");
    ASSERT_TRUE(QFile::link("/dev/zero", linkToDevice));
    const QString old = folder.File("old.dat");
    WriteBytes(old, OldRecords(400));   // more than a pipe holds
    const TFilmRow row = RecordToRow(Film("Матрица"));

    for (const QString& path : {pipe, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"),
                                QStringLiteral("/dev/full"), linkToDevice}) {
        struct Case {
            const char* what;
            std::function<bool()> behaves;
        };
        const Case cases[] = {
            {"load", [&] { return LoadCatalogue(path).Status == LoadStatus::Unreadable; }},
            {"append", [&] { return !AppendFilm(path, Film("Новый")); }},
            {"update", [&] { return !UpdateFilm(path, row, Film("Новый")); }},
            {"delete", [&] { return !DeleteFilm(path, row); }},
            {"conversion input",
             [&] { return ConvertOldCatalogue(path, folder.File("new.dat")).Failure() == WriteFailure::NotRead; }},
            {"conversion output",
             [&] { return ConvertOldCatalogue(old, path).Failure() == WriteFailure::NotWritten; }},
        };
        for (const Case& c : cases) {
            const std::optional<int> exitCode =
                test::ExitCodeInChild([&] { return c.behaves() ? 0 : 1; }, std::chrono::seconds(5));
            ASSERT_TRUE(exitCode.has_value()) << c.what << " on " << path.toStdString() << " still waits after 5 s";
            EXPECT_EQ(*exitCode, 0) << c.what << " on " << path.toStdString();
        }
    }
    EXPECT_FALSE(Exists(folder.File("new.dat")));
}
#endif

TEST(HostileImportSources, ACatalogueFileIsReadUpToTheSizeItHadWhenOpenedAndNoFurtherThanAListCouldBe)
{
    TempFolder folder;
    const QList<TFilmRecord> films = {Film("Сталкер"), Film("Зеркало"), Film("Солярис")};
    const QByteArray bytes = CatalogueBytes(films).repeated(3000);   // 9,000 films, a few blocks

    // Another program appends all the while it is read: what it adds is not read.
    const QString growing = folder.File("growing.dat");
    WriteBytes(growing, bytes);
    QFile writer(growing);
    ASSERT_TRUE(writer.open(QIODevice::Append));
    QList<std::int64_t> heard;
    const TOtherCatalogue read = ReadOtherCatalogue(growing, [&](std::int64_t done, std::int64_t total) {
        EXPECT_EQ(total, bytes.size());
        heard << done;
        writer.write(CatalogueBytes(films).repeated(2000));
        writer.flush();
        return true;
    });
    ASSERT_TRUE(read.Ok) << read.Reason.toStdString();
    EXPECT_EQ(read.Rows.Count(), 9000);
    EXPECT_EQ(read.Damaged, 0);
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.back(), bytes.size());

    const TOtherCatalogue stopped = ReadOtherCatalogue(growing, [](std::int64_t, std::int64_t) { return false; });
    EXPECT_FALSE(stopped.Ok);
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_EQ(stopped.Rows.Count(), 0);

    // A file larger than any list Kadrix opens (sparse: it takes no room) is refused at once.
    const QString huge = folder.File("huge.dat");
    WriteBytes(huge, bytes);
    ASSERT_TRUE(QFile::resize(huge, kMostOtherCatalogueBytes + 1));
    const TOtherCatalogue refused = ReadOtherCatalogue(huge);
    EXPECT_FALSE(refused.Ok);
    EXPECT_FALSE(refused.Cancelled);
    EXPECT_EQ(refused.Reason, QStringLiteral("The file is larger than 2048 MiB"));
}

TEST(HostileImportSources, RecordsOfAFileOfOtherBytesAreCountedAsDamaged)
{
    TempFolder folder;
    std::mt19937 random(27);
    QByteArray noise(1000 * kFilmRecordSize, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random());
    const QString path = folder.File("noise.dat");
    WriteBytes(path, noise);
    const TOtherCatalogue read = ReadOtherCatalogue(path);
    ASSERT_TRUE(read.Ok);
    EXPECT_GT(read.Rows.Count(), 900);
    EXPECT_EQ(read.Damaged, read.Rows.Count());

    // A catalogue with one record gone wrong among sound ones counts that one.
    QByteArray catalogue = CatalogueBytes({Film("Сталкер"), Film("Зеркало"), Film("Солярис")});
    catalogue[kFilmRecordSize + kTitleField.Offset + 1] = '\x01';   // a control byte in the second film's title
    WriteBytes(path, catalogue);
    const TOtherCatalogue one = ReadOtherCatalogue(path);
    ASSERT_TRUE(one.Ok);
    EXPECT_EQ(one.Rows.Count(), 3);
    EXPECT_EQ(one.Damaged, 1);
}

} // namespace
} // namespace kadrix
