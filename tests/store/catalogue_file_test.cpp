// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/catalogue_file.h"
#include "store/file/content_hash.h"
#include "store/file/record_file.h"
#include "support/film_builders.h"
#include "support/unusual_files.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#endif

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::Exists;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;
using test::WriteCatalogue;

// Cuts record `index` out of a whole file image: record i starts at byte i * kFilmRecordSize and
// is kFilmRecordSize bytes long, so record 1 is the second block; mid stops at the end of the
// array, so a record past the last whole one comes back shorter or empty.
QByteArray RecordAt(const QByteArray& file, int index)
{
    return file.mid(index * kFilmRecordSize, kFilmRecordSize);
}

// The image of a catalogue that holds this one film and nothing else; tests compare a file with it
// to show that a writer or a load left a one-film file exactly as it was written.
QByteArray Encoded(const TFilmRecord& film)
{
    return CatalogueBytes({film});
}

// Wraps the bytes as a string_view without copying, so they can be compared with == against what
// Rows.Text returns; the size is passed explicitly, so zero bytes inside count too.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// Stands for a deleted record in the tests below: LoadCatalogue skips it and IsDeletedRecord finds
// it, even though its other fields hold data, so only the two titles decide whether a record is
// deleted.
TFilmRecord Deleted()
{
    return Film("", "");   // both titles empty, the other fields filled
}

// Records 1 and 3 are deleted; a film that has only one of its two titles still counts as live, so
// three rows come back in the order of their records, and a file that can be written is not marked
// ReadOnly.
TEST(LoadCatalogue, ShowsLiveFilmsInFileOrderAndSkipsDeletedOnes)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord first = Film("Матрица", "The Matrix");
    const TFilmRecord onlyOrig = Film("", "Alien");
    const TFilmRecord onlyTitle = Film("Брат", "");
    WriteCatalogue(path, {first, Deleted(), onlyOrig, Deleted(), onlyTitle});

    const LoadResult loaded = LoadCatalogue(path);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_FALSE(loaded.ReadOnly);
    ASSERT_EQ(loaded.Rows.Count(), 3);
    EXPECT_EQ(loaded.Rows.Row(0), RecordToRow(first));
    EXPECT_EQ(loaded.Rows.Row(1), RecordToRow(onlyOrig));
    EXPECT_EQ(loaded.Rows.Row(2), RecordToRow(onlyTitle));
}

TEST(LoadCatalogue, EachRowKnowsThePositionOfItsRecord)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // With deleted records at 0, 2 and 3, the live ones sit at records 1, 4 and 5, and those
    // record indices are what Position gives, not row numbers; the 100 trailing bytes make no
    // whole record and give no row.
    WriteBytes(path, CatalogueBytes({Deleted(), Film("А"), Deleted(), Deleted(), Film("Б"), Film("В")})
                         + QByteArray(100, 'z'));

    const LoadResult loaded = LoadCatalogue(path);
    ASSERT_EQ(loaded.Rows.Count(), 3);
    EXPECT_EQ(loaded.Rows.Position(0), 1);
    EXPECT_EQ(loaded.Rows.Position(1), 4);
    EXPECT_EQ(loaded.Rows.Position(2), 5);
}

// LoadCatalogue can take the rows of an earlier load and reuse their memory; after a 3000-row load
// the loop goes few, many, few, so the reused rows both shrink and grow, and each time they must
// hold exactly the new file's rows with nothing left over.
TEST(LoadCatalogue, LoadsIntoTheMemoryOfRowsLoadedBefore)
{
    TempFolder folder;
    const QString many = folder.File("many.dat");
    const QString few = folder.File("few.dat");
    QList<TFilmRecord> films;
    for (int i = 0; i < 3000; ++i)
        films << Film(QByteArray::number(i).constData(), "Original title of some length", "DVD", std::uint8_t(i));
    WriteCatalogue(many, films);
    WriteCatalogue(few, {Deleted(), Film("Один")});

    LoadResult loaded = LoadCatalogue(many);
    ASSERT_EQ(loaded.Rows.Count(), 3000);
    // Each pass moves the previous result's rows into the next load, so a stale row or position
    // would show up here.
    for (const QString& path : {few, many, few}) {
        loaded = LoadCatalogue(path, std::move(loaded.Rows));
        const QList<TFilmRecord>& expected = path == few ? QList<TFilmRecord>{Film("Один")} : films;
        ASSERT_EQ(loaded.Rows.Count(), expected.size());
        for (int row = 0; row < loaded.Rows.Count(); ++row) {
            ASSERT_EQ(loaded.Rows.Row(row), RecordToRow(expected[row])) << "row " << row;
            // In few.dat the only live film comes after one deleted record, so its position is 1;
            // in many.dat every record is live, so each position equals its row.
            ASSERT_EQ(loaded.Rows.Position(row), path == few ? 1 : row);
        }
    }
}

// Each live record of a catalogue file, as a reading of one record at a time finds it: its row
// and its position.
std::vector<std::pair<TFilmRow, std::int64_t>> LiveRecordsOneByOne(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    std::vector<std::pair<TFilmRow, std::int64_t>> live;
    // Only whole records are read: the loop stops once fewer than kFilmRecordSize bytes remain, so
    // a trailing partial record is never decoded. The position is the byte offset divided by the
    // record size, the record index.
    for (qsizetype at = 0; at + kFilmRecordSize <= bytes.size(); at += kFilmRecordSize) {
        const char* record = bytes.constData() + at;
        if (!IsDeletedRecord(record))
            live.emplace_back(RecordToRow(DecodeFilmRecord(record)), at / kFilmRecordSize);
    }
    // Decoding one record at a time gives a reference that does not depend on how LoadCatalogue
    // reads the file in blocks.
    return live;
}

TEST(LoadCatalogue, ALargeFileGivesEveryLiveFilmInFileOrderWithItsPositionOnEveryReload)
{
    // Live and deleted records around the middle of a file of many blocks of rows.
    constexpr int kRecords = 40001;
    struct Case {
        const char* what;
        std::vector<int> deleted;   // besides every seventh record
    };
    // The first case adds deleted records at both ends and at 19999 and 20000 around the middle of
    // the 40001; in the second case those same records stay live.
    const Case cases[] = {
        {"deleted first, last and on both sides of the middle", {0, 19999, 20000, 40000}},
        {"live first, last and on both sides of the middle", {}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const QString path = folder.File("Kadrix.dat");
        QList<TFilmRecord> films;
        for (int i = 0; i < kRecords; ++i) {
            // i % 7 == 3 deletes records 3, 10, 17 and so on; none of 0, 19999, 20000 or 40000
            // leaves 3 when divided by 7, so in the second case all four are live.
            const bool deleted = i % 7 == 3 || std::find(c.deleted.begin(), c.deleted.end(), i) != c.deleted.end();
            TFilmRecord film = deleted ? Deleted() : Film(QByteArray::number(i).constData(), "", "DVD", std::uint8_t(i));
            film.Comment = QByteArray(i % 57, 'c');   // rows of many sizes
            films << film;
        }
        WriteCatalogue(path, films);
        // Built from the written file, so the expected rows and positions follow the file's bytes
        // and not the list of films.
        const std::vector<std::pair<TFilmRow, std::int64_t>> expected = LiveRecordsOneByOne(path);

        // A first load into fresh memory, then reloads into the memory of the load before.
        LoadResult loaded = LoadCatalogue(path);
        // Load 0 checks the first load into fresh memory; loads 1 and 2 each reuse the rows moved
        // out of the result before.
        for (int load = 0; load < 3; ++load) {
            if (load > 0)
                loaded = LoadCatalogue(path, std::move(loaded.Rows));
            ASSERT_EQ(loaded.Status, LoadStatus::Loaded) << c.what;
            ASSERT_EQ(loaded.Rows.Count(), int(expected.size())) << c.what << ", load " << load;
            for (int row = 0; row < loaded.Rows.Count(); ++row) {
                ASSERT_EQ(loaded.Rows.Row(row), expected[size_t(row)].first) << c.what << ", load " << load << ", row " << row;
                ASSERT_EQ(loaded.Rows.Position(row), expected[size_t(row)].second)
                    << c.what << ", load " << load << ", row " << row;
            }
        }
    }
}

TEST(LoadCatalogue, AFileReplacedByRenameDuringReloadsGivesTheOldCatalogueOrTheNewNeverAMix)
{
    // Sync tools and careful writers replace a catalogue by renaming a new file onto its name.
    // Each reload reads whichever file the name held when it was opened, whole.
    constexpr int kFilms = 40000;
    constexpr int kReloads = 100;
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QString paths[2] = {folder.File("old.dat"), folder.File("new.dat")};
    const char* const titles[2] = {"Старый", "Новый"};
    // Both files hold 40000 live films of the same number of records; they differ in the title of
    // every row, and the original title i varies the length of each row.
    for (int file = 0; file < 2; ++file) {
        QList<TFilmRecord> films;
        for (int i = 0; i < kFilms; ++i)
            films << Film(titles[file], QByteArray::number(i).constData());   // rows of many sizes
        WriteCatalogue(paths[file], films);
    }
    // The catalogue starts as a copy of the old file, so the first load and the early reloads may
    // find either file.
    ASSERT_TRUE(QFile::copy(paths[0], path));
    // Each file's title in the form the rows hold, W of the plain title, ready to compare with
    // Rows.Text.
    const QByteArray titleOf[2] = {W(titles[0]), W(titles[1])};

    // Another program keeps putting one file, then the other, in the catalogue's place.
    std::atomic<bool> stop{false};
    // Hard-links the next file to swap.tmp, then renames that link over the catalogue's name; the
    // rename puts the whole file in place in one step, so a reader that opens the name meets one
    // file or the other. Errors land in `error` and are ignored, so the loop keeps going until
    // `stop` is set.
    std::thread swapper([&] {
        const std::filesystem::path target(path.toStdU16String());
        const std::filesystem::path link(folder.File("swap.tmp").toStdU16String());
        // turn ^= 1 flips between 0 and 1, so the two files take turns under the catalogue's name.
        for (int turn = 0; !stop; turn ^= 1) {
            std::error_code error;
            std::filesystem::create_hard_link(std::filesystem::path(paths[turn].toStdU16String()), link, error);
            std::filesystem::rename(link, target, error);
        }
    });

    LoadResult loaded = LoadCatalogue(path);
    int mixed = 0;
    for (int reload = 0; reload < kReloads; ++reload) {
        loaded = LoadCatalogue(path, std::move(loaded.Rows));
        // A reload that does not load, or gives a count other than 40000, is reported on its own
        // and skips the row check.
        if (loaded.Status != LoadStatus::Loaded || loaded.Rows.Count() != kFilms) {
            ADD_FAILURE() << "reload " << reload << " gave " << loaded.Rows.Count() << " films";
            continue;
        }
        // The first row's title settles which file this reload read; every row must then carry
        // that same title and sit at its own record, since all records of both files are live.
        const std::string_view first = loaded.Rows.Text(0, ColTitle);
        bool whole = first == View(titleOf[0]) || first == View(titleOf[1]);
        for (int row = 0; row < kFilms && whole; ++row)
            whole = loaded.Rows.Text(row, ColTitle) == first && loaded.Rows.Position(row) == row;
        // One mixed reload is enough to fail the test; counting them all shows how many of the 100
        // reloads mixed the two files.
        mixed += whole ? 0 : 1;
    }
    // Set only after every reload, so the swaps run for the whole loop; join waits for the thread
    // before its captured locals go out of scope.
    stop = true;
    swapper.join();
    EXPECT_EQ(mixed, 0) << "of " << kReloads << " reloads";
}

TEST(LoadCatalogue, IgnoresTrailingBytesOfAPartialRecord)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // 100 bytes is less than one record, so they form no film and are no error either.
    WriteBytes(path, CatalogueBytes({Film("А"), Film("Б")}) + QByteArray(100, 'z'));

    const LoadResult loaded = LoadCatalogue(path);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_EQ(loaded.Rows.Count(), 2);
}

TEST(LoadCatalogue, CreatesAMissingFileEmpty)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");

    // A missing catalogue is no error: the load creates it with zero bytes and reports Created
    // rather than Loaded.
    const LoadResult loaded = LoadCatalogue(path);
    EXPECT_EQ(loaded.Status, LoadStatus::Created);
    EXPECT_TRUE(loaded.Rows.IsEmpty());
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(ReadBytes(path), QByteArray());
}

TEST(LoadCatalogue, ReportsAMissingFileThatCannotBeCreated)
{
    TempFolder folder;
    struct Case {
        const char* what;
        QString path;
    };
    // Each path is one where a new file cannot be made; FileExists must then be false, so a failed
    // load leaves nothing behind at the path.
    const Case cases[] = {
        {"a folder stands there", folder.Path()},
        {"under a file", test::PathUnderAFile(folder)},
        {"in a missing folder", folder.File("missing/Kadrix.dat")},
        {"260 bytes long", test::PathOfLength(folder, 260)},
    };
    for (const Case& c : cases) {
        const LoadResult loaded = LoadCatalogue(c.path);
        EXPECT_EQ(loaded.Status, LoadStatus::CannotCreate) << c.what;
        EXPECT_TRUE(loaded.Rows.IsEmpty()) << c.what;
        EXPECT_FALSE(FileExists(c.path)) << c.what;
    }
}

// The reason must hold the system's own message for each failure, checked as a substring because
// it may hold more words, and Path must be the path as given.
TEST(LoadCatalogue, AFailedLoadNamesThePathAndTheSystemsReason)
{
    TempFolder folder;
    struct Case {
        const char* what;
        QString path;
        LoadStatus status;
        const char* reason;   // the system's words the reason holds
    };
    const Case cases[] = {
        {"in a missing folder", folder.File("missing/Kadrix.dat"), LoadStatus::CannotCreate, "No such file or directory"},
        {"under a file", test::PathUnderAFile(folder), LoadStatus::CannotCreate, "Not a directory"},
        {"every read fails", test::FileThatFailsToRead(), LoadStatus::Unreadable, "Invalid argument"},
    };
    for (const Case& c : cases) {
        const LoadResult loaded = LoadCatalogue(c.path);
        EXPECT_EQ(loaded.Status, c.status) << c.what;
        EXPECT_EQ(loaded.Path, c.path) << c.what;
        EXPECT_TRUE(loaded.Reason.contains(QLatin1String(c.reason))) << c.what << ": " << loaded.Reason.toStdString();
    }
    // A load that works leaves Reason empty, so an empty reason can be read as success.
    const QString loadable = folder.File("Kadrix.dat");
    WriteCatalogue(loadable, {Film("Матрица")});
    const LoadResult loaded = LoadCatalogue(loadable);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_TRUE(loaded.Reason.isEmpty());
}

// The test program's own executable stands in for a file that opens for reading only; its bytes
// are read as records like any catalogue.
TEST(LoadCatalogue, ShowsAFileThatOpensForReadingOnly)
{
    // The running program may be read but not written, by anyone.
    const QString path = test::RunningProgramPath();
    const QByteArray bytes = ReadBytes(path);
    int liveRecords = 0;
    // Counts live records as LoadCatalogue does: whole records only, skipping those
    // IsDeletedRecord marks. At least one must be live so that Row(0) below exists.
    for (qsizetype at = 0; at + kFilmRecordSize <= bytes.size(); at += kFilmRecordSize)
        liveRecords += IsDeletedRecord(bytes.constData() + at) ? 0 : 1;
    ASSERT_GT(liveRecords, 0);

    const LoadResult loaded = LoadCatalogue(path);
    EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
    EXPECT_TRUE(loaded.ReadOnly);
    EXPECT_EQ(loaded.Rows.Count(), liveRecords);

    // Row(0) is a real row of the file, so UpdateFilm and DeleteFilm would find a match; every
    // writer must still fail and leave the bytes unchanged.
    const TFilmRow someRow = loaded.Rows.Row(0);
    EXPECT_FALSE(AppendFilm(path, Film("Новый")));
    EXPECT_FALSE(UpdateFilm(path, someRow, Film("Новый")));
    EXPECT_FALSE(DeleteFilm(path, someRow));
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST(LoadCatalogue, ReportsAnExistingFileThatCannotBeRead)
{
    TempFolder folder;
    // Written by the test's own helper, so the file is really there; the load must still report it
    // as Unreadable rather than as missing.
    const QString tooLong = test::PathOfLength(folder, 260);
    WriteCatalogue(tooLong, {Film("Матрица")});
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"260 bytes long", tooLong},
        {"every read fails", test::FileThatFailsToRead()},
    };
    for (const Case& c : cases) {
        const LoadResult loaded = LoadCatalogue(c.path);
        EXPECT_EQ(loaded.Status, LoadStatus::Unreadable) << c.what;
        EXPECT_TRUE(loaded.Rows.IsEmpty()) << c.what;
    }
    // The failed load did not write to the file or create it anew empty: it still holds the one
    // film it was written with.
    EXPECT_EQ(ReadBytes(tooLong), Encoded(Film("Матрица")));
}

TEST(AppendFilm, WritesAtTheEndOfTheLastWholeRecord)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // The second record is deleted, yet it still counts as a whole record, so the append goes
    // after it.
    const QByteArray twoFilms = CatalogueBytes({Film("А"), Deleted()});
    // The 100-byte tail is less than one record and is written over, so the new film starts right
    // after the two whole records and the file ends with it.
    WriteBytes(path, twoFilms + QByteArray(100, 'z'));

    EXPECT_TRUE(AppendFilm(path, Film("Новый")));
    EXPECT_EQ(ReadBytes(path), twoFilms + Encoded(Film("Новый")));
}

// Films titled "Фильм 0" upward, each title different, so every appended film can be told apart.
std::vector<TFilmRecord> NumberedFilms(int count)
{
    std::vector<TFilmRecord> films;
    for (int i = 0; i < count; ++i)
        films.push_back(Film(("Фильм " + std::to_string(i)).c_str()));
    return films;
}

// The catalogue image of the films in their order, the bytes an append of them must add.
QByteArray BytesOf(const std::vector<TFilmRecord>& films)
{
    return CatalogueBytes(QList<TFilmRecord>(films.begin(), films.end()));
}

// Covers an empty file, a file of whole records, and one ending in a partial record, which the
// first appended film is written over.
TEST(AppendFilms, WritesEveryFilmAfterTheLastWholeRecordAndReportsWhatUndoNeeds)
{
    const QByteArray twoFilms = CatalogueBytes({Film("А"), Deleted()});
    const std::vector<TFilmRecord> films = NumberedFilms(600);
    const QByteArray appendedBytes = BytesOf(films);
    const struct {
        const char* What;
        QByteArray Before;
        QByteArray Tail;   // the partial record written over
    } cases[] = {
        {"an empty file", {}, {}},
        {"two films", twoFilms, {}},
        {"two films and a partial record", twoFilms + QByteArray(100, 'z'), QByteArray(100, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File("Kadrix.dat");
        WriteBytes(path, c.Before);
        // Taken before the append, so the test can show that FileBefore names this same file.
        const TFileIdentity before = ReadFileIdentity(path);
        std::vector<std::int64_t> heard;

        TAppendedFilms appended;
        // The callback gets the count written so far and the total; returning true lets the append
        // go on to the end.
        const TWriteResult result = AppendFilms(path, films, &appended, [&](std::int64_t written, std::int64_t total) {
            EXPECT_EQ(total, 600);
            heard.push_back(written);
            return true;
        });
        ASSERT_TRUE(result);
        EXPECT_EQ(result.Path(), path);
        // The append starts where the last whole record ends: with two films and 100 'z' bytes,
        // whole is two records, so FirstIndex is 2 and the tail is gone afterwards.
        const QByteArray whole = c.Before.left(c.Before.size() - c.Tail.size());
        EXPECT_EQ(ReadBytes(path), whole + appendedBytes);
        EXPECT_EQ(appended.FirstIndex, whole.size() / kFilmRecordSize);
        EXPECT_EQ(appended.Count, 600);
        // SizeBefore counts the partial tail too, and TailBefore keeps its bytes, so the file can
        // be put back exactly as it was before the append.
        EXPECT_EQ(appended.SizeBefore, c.Before.size());
        EXPECT_EQ(appended.SizeAfter, whole.size() + appendedBytes.size());
        EXPECT_EQ(appended.TailBefore, c.Tail);
        // The hash covers only the appended records, computed here in one piece from their bytes.
        TContentHash expectedHash;
        expectedHash.AddData(appendedBytes);
        EXPECT_EQ(appended.Hash, expectedHash.Result());
        EXPECT_TRUE(appended.FileBefore.IsSameAs(before));
        EXPECT_TRUE(appended.FileAfter.IsSameAs(ReadFileIdentity(path)));
        // Heard now and then, counting up to every film.
        ASSERT_FALSE(heard.empty());
        // The counts may skip values, but they never go down and end at every film.
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        EXPECT_EQ(heard.back(), 600);
    }
}

TEST(AppendFilms, StoppedPartWayOrAtTheEndLeavesTheFileAsItWas)
{
    const QByteArray films2 = CatalogueBytes({Film("А"), Deleted()});
    const std::vector<TFilmRecord> films = NumberedFilms(1000);
    // The progress stops the append once it hears this many films written (1000: at the last);
    // a partial record at the end, which the first film is written over, comes back byte for byte.
    for (const QByteArray& before : {films2, films2 + QByteArray(100, 'z'), films2 + QByteArray(450, 'y')})
    for (const std::int64_t stopAt : {1, 300, 999, 1000}) {
        SCOPED_TRACE(stopAt);
        SCOPED_TRACE(before.size());
        TempFolder folder;
        const QString path = folder.File("Kadrix.dat");
        WriteBytes(path, before);
        std::int64_t lastHeard = 0;
        TAppendedFilms appended;
        // Returning false stops the append; with stopAt 1000 the stop comes once the last film is
        // reported written, so even a complete append must be undone.
        const TWriteResult result = AppendFilms(path, films, &appended, [&](std::int64_t written, std::int64_t) {
            lastHeard = written;
            return written < stopAt;
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(result.Failure(), WriteFailure::Cancelled);
        EXPECT_EQ(result.Path(), path);
        EXPECT_TRUE(result.Reason().isEmpty());
        // The file comes back byte for byte, the 100 'z' or 450 'y' tail included, and a cancel
        // gives an empty reason, unlike a failure.
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(appended.Count, 0) << "nothing reported as appended";
        // Reports may skip counts, so the one that stops the append may be past stopAt, but never
        // short of it.
        EXPECT_GE(lastHeard, stopAt);
    }
}

#ifndef _WIN32
// Two programs append to one catalogue at the same time, one a list at a time and the other a
// film at a time: each append lands after the other's, whole, and every film of both is there
// exactly once.
TEST(AppendFilms, TwoProgramsAppendingAtOnceKeepEveryFilmOfBoth)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    WriteCatalogue(path, {Film("Первый")});
    constexpr int kLists = 40;
    constexpr int kListFilms = 25;
    constexpr int kSingles = 600;
    const auto named = [](const char* prefix, int i) { return Film((prefix + std::to_string(i)).c_str()); };
    // Each lambda runs in a child program, which returns its count of failed appends; both codes
    // must be 0 within the 120-second limit.
    const std::vector<std::optional<int>> codes = test::ExitCodesInChildren(
        {[&] {
             int failed = 0;
             for (int list = 0; list < kLists; ++list) {
                 std::vector<TFilmRecord> films;
                 for (int i = 0; i < kListFilms; ++i)
                     films.push_back(named("Список ", list * kListFilms + i));
                 failed += AppendFilms(path, films) ? 0 : 1;
             }
             return failed;
         },
         [&] {
             int failed = 0;
             for (int i = 0; i < kSingles; ++i)
                 failed += AppendFilm(path, named("Один ", i)) ? 0 : 1;
             return failed;
         }},
        std::chrono::seconds(120));
    ASSERT_EQ(codes.size(), 2U);
    EXPECT_EQ(codes[0], std::optional<int>(0));
    EXPECT_EQ(codes[1], std::optional<int>(0));

    const LoadResult loaded = LoadCatalogue(path);
    ASSERT_EQ(loaded.Status, LoadStatus::Loaded);
    // Counts how often each title appears, so a lost film shows as 0 and a duplicated one as 2.
    std::map<QByteArray, int> seen;
    for (int i = 0; i < loaded.Rows.Count(); ++i)
        ++seen[loaded.Rows.Row(i)[ColTitle]];
    const auto timesSeen = [&](const TFilmRecord& film) {
        const auto found = seen.find(film.Title);
        return found == seen.end() ? 0 : found->second;
    };
    EXPECT_EQ(timesSeen(Film("Первый")), 1);
    int wrong = 0;
    for (int i = 0; i < kLists * kListFilms; ++i)
        wrong += timesSeen(named("Список ", i)) == 1 ? 0 : 1;
    for (int i = 0; i < kSingles; ++i)
        wrong += timesSeen(named("Один ", i)) == 1 ? 0 : 1;
    EXPECT_EQ(wrong, 0);
    // 1 + 40 * 25 + 600 = 1601 records exactly: no partial record left and no record written over,
    // since any overwrite would also lose a film counted above.
    EXPECT_EQ(ReadBytes(path).size(), (1 + kLists * kListFilms + kSingles) * kFilmRecordSize);
}
#endif

// The hash that checks appended records is the same however their bytes arrive.
TEST(ContentHash, IsTheSameHoweverTheBytesArriveAndTellsAnyChangedByte)
{
    // About 200 KiB plus 17, so no piece size below divides it evenly and the last piece is always
    // shorter.
    QByteArray bytes(200 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + i / 251);
    // Feeds the data in slices of `piece` bytes, the last one whatever remains.
    const auto hashInPieces = [](const QByteArray& data, qsizetype piece) {
        TContentHash hash;
        for (qsizetype at = 0; at < data.size(); at += piece)
            hash.AddData(QByteArrayView(data).sliced(at, std::min(piece, data.size() - at)));
        return hash.Result();
    };
    const QByteArray whole = hashInPieces(bytes, bytes.size());
    // Sizes on both sides of 64 KiB, and 1 MiB, more than the whole data, so it goes in one call.
    for (const qsizetype piece : {1, 451, 4096, 65536, 65537, 1 << 20})
        EXPECT_EQ(hashInPieces(bytes, piece), whole) << piece;

    // Flipping the lowest bit at the first byte, on either side of 65536, and at the last byte
    // must each change the hash.
    for (const qsizetype changed : {qsizetype(0), qsizetype(65535), qsizetype(65536), bytes.size() - 1}) {
        QByteArray other = bytes;
        other[changed] = char(other[changed] ^ 1);
        EXPECT_NE(hashInPieces(other, 451), whole) << changed;
    }
    // Dropping the last byte must change the hash too.
    EXPECT_NE(hashInPieces(bytes.chopped(1), 451), whole);
}

TEST(AppendFilms, NeverCreatesTheFileAndAddsNothingToAnUnwritableOne)
{
    TempFolder folder;
    // A missing file and one under a file; AppendFilms must fail with a reason and create neither.
    for (const QString& path : {folder.File("missing.dat"), test::PathUnderAFile(folder)}) {
        const TWriteResult result = AppendFilms(path, NumberedFilms(3));
        EXPECT_EQ(result.Failure(), WriteFailure::NotWritten) << path.toStdString();
        EXPECT_EQ(result.Path(), path) << path.toStdString();
        EXPECT_FALSE(result.Reason().isEmpty()) << path.toStdString();
        EXPECT_FALSE(FileExists(path)) << path.toStdString();
    }
    // /dev/full opens but refuses every write, so the failure here comes from writing, not from
    // opening.
    EXPECT_EQ(AppendFilms("/dev/full", NumberedFilms(3)).Failure(), WriteFailure::NotWritten);
}

// A writer called with a path and a film; its key is the film's own row.
struct Writer {
    const char* name;
    std::function<TWriteResult(const QString&, const TFilmRecord&)> write;
};

// Each writer is given the film's own row as key; AppendFilm ignores it, UpdateFilm overwrites the
// matching record, and DeleteFilm deletes it.
const Writer kWriters[] = {
    {"AppendFilm", [](const QString& path, const TFilmRecord& film) { return AppendFilm(path, film); }},
    {"UpdateFilm",
     [](const QString& path, const TFilmRecord& film) { return UpdateFilm(path, RecordToRow(film), film); }},
    {"DeleteFilm", [](const QString& path, const TFilmRecord& film) { return DeleteFilm(path, RecordToRow(film)); }},
};

TEST(CatalogueWriters, FailWithoutCreatingAFileThatCannotBeOpened)
{
    TempFolder folder;
    struct Case {
        const char* what;
        QString path;
    };
    const Case cases[] = {
        {"missing", folder.File("missing.dat")},
        {"a folder", folder.Path()},
        {"under a file", test::PathUnderAFile(folder)},
        {"260 bytes long", test::PathOfLength(folder, 260)},
    };
    // Every writer on every path must fail as NotWritten, name the path, give a reason and create
    // nothing.
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            const TWriteResult result = writer.write(c.path, Film("Матрица"));
            EXPECT_FALSE(result) << writer.name << ", " << c.what;
            EXPECT_EQ(result.Failure(), WriteFailure::NotWritten) << writer.name << ", " << c.what;
            EXPECT_EQ(result.Path(), c.path) << writer.name << ", " << c.what;
            EXPECT_FALSE(result.Reason().isEmpty()) << writer.name << ", " << c.what;
            EXPECT_FALSE(FileExists(c.path)) << writer.name << ", " << c.what;
        }
    }
}

// The file holds the film, so UpdateFilm and DeleteFilm would find a match if the file were
// opened; each writer must still fail and leave its bytes as written.
TEST(CatalogueWriters, TooLongPathIsNeverOpenedEvenWhenTheFileExists)
{
    TempFolder folder;
    const QString path = test::PathOfLength(folder, 260);
    const TFilmRecord film = Film("Матрица");
    WriteCatalogue(path, {film});

    for (const Writer& writer : kWriters) {
        EXPECT_FALSE(writer.write(path, film)) << writer.name;
        EXPECT_EQ(ReadBytes(path), Encoded(film)) << writer.name;
    }
}

TEST(CatalogueWriters, ReportAWriteThatFailsOnAFullDisk)
{
    // On /dev/full both writers must fail; the update finds no match there and so falls back to
    // appending.
    EXPECT_FALSE(AppendFilm("/dev/full", Film("Матрица")));
    EXPECT_FALSE(UpdateFilm("/dev/full", RecordToRow(Film("Матрица")), Film("Матрица")));
}

TEST(CatalogueWriters, ASuccessNamesTheCatalogueAndGivesNoReason)
{
    TempFolder folder;
    const QString path = folder.File("films.dat");
    const TFilmRecord film = Film("Матрица");
    WriteCatalogue(path, {film});

    // The writers run in turn on the same file: Append adds a second copy, Update then overwrites
    // a copy with itself, and Delete marks one deleted; each must succeed with no reason.
    for (const Writer& writer : kWriters) {
        const TWriteResult result = writer.write(path, film);
        EXPECT_TRUE(result) << writer.name;
        EXPECT_EQ(result.Failure(), WriteFailure::None) << writer.name;
        EXPECT_EQ(result.Path(), path) << writer.name;
        EXPECT_TRUE(result.Reason().isEmpty()) << writer.name;
    }
}

TEST(UpdateFilm, OverwritesTheMatchingRecordInPlace)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А"), b = Film("Б"), c = Film("В");
    WriteCatalogue(path, {a, b, c});
    TFilmRecord edited = b;
    edited.Title = W("Б, исправленный");

    // Only the second record changes; the first and third keep their bytes and the file keeps its
    // length.
    EXPECT_TRUE(UpdateFilm(path, RecordToRow(b), edited));
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a, edited, c}));
}

TEST(UpdateFilm, AppendsWhenNoRecordCarriesTheKey)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А"), b = Film("Б");
    WriteCatalogue(path, {a, b});

    // No record matches the key, so the edited film is appended after the last record instead.
    EXPECT_TRUE(UpdateFilm(path, RecordToRow(Film("Пропавший")), Film("Новый")));
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a, b, Film("Новый")}));
}

// The deleted record keeps its slot, so later records keep their positions; the 4-byte "tail"
// after them is left as it was.
TEST(DeleteFilm, WritesOneDeletedRecordAtTheMatchAndKeepsTheLength)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes({Film("А"), Film("Б"), Film("В")}) + "tail";
    WriteBytes(path, before);

    EXPECT_TRUE(DeleteFilm(path, RecordToRow(Film("Б"))));
    const QByteArray after = ReadBytes(path);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.left(kFilmRecordSize), before.left(kFilmRecordSize));
    EXPECT_TRUE(IsDeletedRecord(RecordAt(after, 1).constData()));
    EXPECT_EQ(after.mid(2 * kFilmRecordSize), before.mid(2 * kFilmRecordSize));
}

TEST(DeleteFilm, LeavesAFileWithoutTheKeyUnchangedAndSucceeds)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes({Film("А"), Film("Б")});
    WriteBytes(path, before);

    // Finding no match is still a success, and nothing is written.
    EXPECT_TRUE(DeleteFilm(path, RecordToRow(Film("Пропавший"))));
    EXPECT_EQ(ReadBytes(path), before);
}

// Records are other (0), first (1) and second (2); first and second match the same key and differ
// only in genre.
TEST(CatalogueWriters, PickTheRecordEqualToTheWholeRowBeforeTheFirstKeyMatch)
{
    // Two films sharing title, original title, format and media, told apart by their genre.
    TFilmRecord first = Film("Гамлет", "Hamlet", "DVD", 1);
    TFilmRecord second = first;
    second.Genre = W("Мюзикл");
    const TFilmRecord other = Film("Другой");
    TFilmRow neitherWhole = RecordToRow(first);
    neitherWhole[ColComment] = W("изменённый комментарий");
    TFilmRecord edited = second;
    edited.Comment = W("новый");

    struct Case {
        const char* what;
        TFilmRow key;
        int expectedIndex;
    };
    // A key equal to record 2 in every column picks it, though record 1 matches the key first; a
    // key equal to no record in full, here first with its comment changed, falls back to the first
    // key match, record 1.
    const Case cases[] = {
        {"the second equals the row", RecordToRow(second), 2},
        {"the first equals the row", RecordToRow(first), 1},
        {"none equals the row wholly", neitherWhole, 1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const QString path = folder.File("Kadrix.dat");
        const QList<TFilmRecord> films = {other, first, second};
        const QByteArray before = CatalogueBytes(films);

        // The update and the delete each start from the same bytes, so each case checks both
        // writers.
        WriteBytes(path, before);
        EXPECT_TRUE(UpdateFilm(path, c.key, edited)) << c.what;
        QList<TFilmRecord> updated = films;
        updated[c.expectedIndex] = edited;
        EXPECT_EQ(ReadBytes(path), CatalogueBytes(updated)) << c.what;

        WriteBytes(path, before);
        EXPECT_TRUE(DeleteFilm(path, c.key)) << c.what;
        const QByteArray after = ReadBytes(path);
        // Exactly the expected record is marked deleted, and the other two keep their films.
        for (int index = 0; index < films.size(); ++index) {
            const bool deleted = IsDeletedRecord(RecordAt(after, index).constData());
            EXPECT_EQ(deleted, index == c.expectedIndex) << c.what << ", record " << index;
        }
    }
}

// Title, original title, format and media decide a match; genre and comment are left out of it.
TEST(MatchesRow, ComparesTitlesAndFormatAsExactBytesAndMediaAsANumber)
{
    const TFilmRecord film = Film("Матрица", "The Matrix", "DivX", 2);
    struct Case {
        const char* what;
        int column;
        QByteArray text;
        bool matches;
    };
    // "02" still matches media 2 because media is compared as a number, while a change of letter
    // case or a trailing space in a title does not match.
    const Case cases[] = {
        {"the record's own row", ColTitle, W("Матрица"), true},
        {"title in other letter case", ColTitle, W("матрица"), false},
        {"Latin title in other letter case", ColOrigTitle, "the matrix", false},
        {"title with a trailing space", ColTitle, W("Матрица "), false},
        {"other format", ColFormat, "DVD", false},
        {"other media", ColMedia, "3", false},
        {"media written with a leading zero", ColMedia, "02", true},
        {"other genre (not part of the key)", ColGenre, W("Комедия"), true},
        {"other comment (not part of the key)", ColComment, "", true},
    };
    for (const Case& c : cases) {
        TFilmRow row = RecordToRow(film);
        // Replaces one column of the film's own row, so each case changes a single field.
        row[size_t(c.column)] = c.text;
        EXPECT_EQ(MatchesRow(film, row), c.matches) << c.what;
    }
}

TEST(CatalogueWriters, TitleDifferingOnlyInLetterCaseFindsNoRecord)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes({Film("Матрица")});
    WriteBytes(path, before);
    const TFilmRow otherCase = RecordToRow(Film("МАТРИЦА"));

    // A title that differs only in letter case matches nothing, so the delete succeeds without
    // writing and the update appends a new record.
    EXPECT_TRUE(DeleteFilm(path, otherCase));
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(UpdateFilm(path, otherCase, Film("Новый")));
    EXPECT_EQ(ReadBytes(path), before + Encoded(Film("Новый")));
}

} // namespace
} // namespace kadrix
