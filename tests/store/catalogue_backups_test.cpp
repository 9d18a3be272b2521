// SPDX-License-Identifier: GPL-3.0-or-later
// Generations of catalogue files: one before the first change of a run, none for a file already
// kept, each catalogue path apart, the keep rules, and a copy that is whole or absent whatever
// happens while it is made (a kill, a full disk). Restoring backs the state now up first.
#include "store/history/catalogue_backups.h"
#include "store/file/file_copy.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/small_file_system.h"

#include <sys/stat.h>
#endif

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <random>
#include <thread>
#include <tuple>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::Exists;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Films(3) gives three films titled "Фильм 0", "Фильм 1" and "Фильм 2"; a prefix keeps two
// catalogues' films apart.
QList<TFilmRecord> Films(int count, const char* prefix = "Фильм ")
{
    QList<TFilmRecord> films;
    for (int i = 0; i < count; ++i)
        films.append(Film((prefix + QByteArray::number(i)).constData()));
    return films;
}

// The bytes of every generation, newest first.
QList<QByteArray> GenerationBytes(const TCatalogueBackups& backups, const QString& catalogue)
{
    QList<QByteArray> all;
    // Generations come newest first, so element 0 holds the bytes of the latest copy.
    for (const TGeneration& generation : backups.Generations(catalogue))
        all.append(ReadBytes(generation.Path));
    return all;
}

// Every file in a catalogue's generations folder, generations or not.
QStringList FilesIn(const QString& folder)
{
    // Hidden files are included, so a left-over temporary copy shows up too; names are sorted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

class CatalogueBackupsTest : public ::testing::Test {
protected:
    // The backups folder is only named here; no test creates it except through the code under
    // test.
    QString Backups() const { return Folder.File("backups"); }
    QString Catalogue() const { return Folder.File("Kadrix.dat"); }

    TempFolder Folder;
};

TEST_F(CatalogueBackupsTest, TheFirstChangeOfARunCopiesTheFileAndLaterChangesOfThatRunDoNot)
{
    const QByteArray before = CatalogueBytes(Films(3));
    WriteBytes(Catalogue(), before);
    TCatalogueBackups run(Backups());

    // The first backup of a run copies the file as it stands before the change.
    const TBackupResult first = run.BackUpBeforeFirstChange(Catalogue());
    EXPECT_EQ(first.Outcome(), BackupOutcome::Made) << first.Reason().toStdString();
    EXPECT_EQ(GenerationBytes(run, Catalogue()), QList<QByteArray>{before});
    // The copy lands in the catalogue's own generations folder.
    EXPECT_EQ(QFileInfo(first.Path()).dir().path(), run.GenerationsFolder(Catalogue()));

    WriteBytes(Catalogue(), CatalogueBytes(Films(4)));
    // The file changed, but the run already kept one copy of it, so no second copy is made and the
    // generations stay as they were.
    EXPECT_EQ(run.BackUpBeforeFirstChange(Catalogue()).Outcome(), BackupOutcome::DoneThisRun);
    EXPECT_EQ(GenerationBytes(run, Catalogue()), QList<QByteArray>{before});
}

TEST_F(CatalogueBackupsTest, ACopyIdenticalToTheNewestGenerationIsNotMadeAgain)
{
    const QByteArray three = CatalogueBytes(Films(3));
    const QByteArray four = CatalogueBytes(Films(4));
    WriteBytes(Catalogue(), three);
    // A temporary object is one run, and it leaves one generation.
    ASSERT_EQ(TCatalogueBackups(Backups()).BackUpBeforeFirstChange(Catalogue()).Outcome(), BackupOutcome::Made);

    // The next run finds the file as the last one kept it.
    TCatalogueBackups nextRun(Backups());
    // Each new object starts a new run. Bytes equal to the newest generation give Identical, both
    // for the first change of the run and for a plain BackUp.
    EXPECT_EQ(nextRun.BackUpBeforeFirstChange(Catalogue()).Outcome(), BackupOutcome::Identical);
    EXPECT_EQ(nextRun.BackUp(Catalogue()).Outcome(), BackupOutcome::Identical);
    EXPECT_EQ(GenerationBytes(nextRun, Catalogue()), QList<QByteArray>{three});

    WriteBytes(Catalogue(), four);
    // Changed bytes in another new run make a copy. nextRun lists it as well, since generations
    // are read from the folder rather than held by the object.
    EXPECT_EQ(TCatalogueBackups(Backups()).BackUpBeforeFirstChange(Catalogue()).Outcome(), BackupOutcome::Made);
    EXPECT_EQ(GenerationBytes(nextRun, Catalogue()), (QList<QByteArray>{four, three}));
}

TEST_F(CatalogueBackupsTest, AFileWithNothingToKeepGetsNoCopyAndNoFolder)
{
    WriteBytes(Folder.File("empty.dat"), {});
    QDir(Folder.Path()).mkdir("folder.dat");
    // A missing file, an empty file, a folder, a path under a file and an empty path each have
    // nothing to keep.
    const QString cases[] = {Folder.File("missing.dat"), Folder.File("empty.dat"), Folder.File("folder.dat"),
                             test::PathUnderAFile(Folder), QString()};
    for (const QString& path : cases) {
        // A fresh run for each path, so that an earlier case cannot answer DoneThisRun.
        TCatalogueBackups run(Backups());
        EXPECT_EQ(run.BackUpBeforeFirstChange(path).Outcome(), BackupOutcome::NotNeeded) << path.toStdString();
    }
    // No case created the backups folder.
    EXPECT_FALSE(Exists(Backups()));
}

TEST_F(CatalogueBackupsTest, EachCataloguePathHasItsOwnGenerationsAndOtherNamesOfOnePathShareThem)
{
    ASSERT_TRUE(QDir(Folder.Path()).mkpath("a") && QDir(Folder.Path()).mkpath("b"));
    const QString first = Folder.File("a/Kadrix.dat");
    const QString second = Folder.File("b/Kadrix.dat");
    WriteBytes(first, CatalogueBytes(Films(2, "A ")));
    WriteBytes(second, CatalogueBytes(Films(2, "B ")));
    TCatalogueBackups run(Backups());

    ASSERT_EQ(run.BackUpBeforeFirstChange(first).Outcome(), BackupOutcome::Made);
    ASSERT_EQ(run.BackUpBeforeFirstChange(second).Outcome(), BackupOutcome::Made);
    // Two catalogues with the same file name in different folders get separate generations
    // folders.
    EXPECT_NE(run.GenerationsFolder(first), run.GenerationsFolder(second));
    // The folder is named after the catalogue's file name followed by '-' and further characters.
    EXPECT_TRUE(QFileInfo(run.GenerationsFolder(first)).fileName().startsWith("Kadrix.dat-"));
    EXPECT_EQ(GenerationBytes(run, first), QList<QByteArray>{ReadBytes(first)});
    EXPECT_EQ(GenerationBytes(run, second), QList<QByteArray>{ReadBytes(second)});

    // The same file reached through "..": the same generations, and already backed up this run.
    const QString roundabout = Folder.File("b/../a/Kadrix.dat");
    // "b/../a/Kadrix.dat" resolves to the first catalogue, so it maps to the same folder.
    EXPECT_EQ(run.GenerationsFolder(roundabout), run.GenerationsFolder(first));
    // The run remembers the resolved path, so the second name counts as already backed up.
    EXPECT_EQ(run.BackUpBeforeFirstChange(roundabout).Outcome(), BackupOutcome::DoneThisRun);
}

// --- Keep rules ------------------------------------------------------------------------------

// A generation made at a moment: days before the last one, and minutes into that day.
struct Moment {
    // Whole days before lastDay at which the generation is made.
    int DaysAgo;
    // Minutes added to 08:00 on that day.
    int Minute;
};

struct KeepCase {
    const char* What;
    TBackupLimits Limits;
    std::vector<Moment> Made;     // oldest first
    std::vector<int> Kept;        // indexes into Made, newest first
};

// Gives each parameterised case the same fixture and its temporary folder.
class KeepRulesTest : public CatalogueBackupsTest, public ::testing::WithParamInterface<KeepCase> {};

// The rules as the cases apply them: keep the newest N, plus the newest generation of each of the
// latest D days that hold any. The oldest then go while the total exceeds the cap, but never the
// newest generation.
TEST_P(KeepRulesTest, KeepsTheNewestAndTheNewestOfEachLatestDayWithinTheSizeCap)
{
    const KeepCase& c = GetParam();
    TCatalogueBackups run(Backups(), c.Limits);
    // Local time, so that days are counted on the local calendar.
    const QDateTime lastDay(QDate(2024, 6, 10), QTime(8, 0), Qt::LocalTime);
    QList<QByteArray> made;
    for (size_t i = 0; i < c.Made.size(); ++i) {
        // For example {2, 1} becomes 8 June at 08:01 local time.
        const QDateTime moment = lastDay.addDays(-c.Made[i].DaysAgo).addSecs(60 * c.Made[i].Minute);
        // The clock answers in UTC. It is set before each backup so that the generation is named
        // after that moment.
        run.SetClock([moment] { return moment.toUTC(); });
        // Each version has a different title, so no backup can come out Identical.
        made.append(CatalogueBytes(Films(1, ("Версия " + QByteArray::number(int(i)) + " ").constData())));
        WriteBytes(Catalogue(), made.back());
        ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made) << i;
    }
    QList<QByteArray> expected;
    for (int index : c.Kept)
        expected.append(made[index]);
    EXPECT_EQ(GenerationBytes(run, Catalogue()), expected);
}

// CatalogueBytes of one film is one record long, so caps are given in records.
const std::int64_t kRecord = kFilmRecordSize;

// Limits are given as newest kept, days kept and size cap in bytes. In the second case, days
// 5,4,4,2,2,1,0,0: the newest two are 7 and 6. The latest three days with generations are day 0
// (already 7), day 1 (5) and day 2 (4), giving {7,6,5,4}. In the third, days 9,6,6 keep 2, then
// day 9 (0), since days without generations are skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRulesTest,
    ::testing::Values(
        KeepCase{"the newest three of one day", {3, 0, 1 << 30}, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}, {4, 3, 2}},
        KeepCase{"the newest of each latest day beside the newest",
                 {2, 3, 1 << 30},
                 {{5, 1}, {4, 1}, {4, 2}, {2, 1}, {2, 2}, {1, 1}, {0, 1}, {0, 2}},
                 {7, 6, 5, 4}},
        KeepCase{"days with no generation do not count",
                 {1, 2, 1 << 30},
                 {{9, 1}, {6, 1}, {6, 2}},
                 {2, 0}},
        KeepCase{"the size cap takes the oldest first", {10, 7, 3 * kRecord}, {{3, 1}, {2, 1}, {1, 1}, {0, 1}, {0, 2}}, {4, 3, 2}},
        KeepCase{"the newest stays whatever the cap", {10, 7, kRecord / 2}, {{1, 1}, {0, 1}}, {1}}),
    [](const ::testing::TestParamInfo<KeepCase>& info) {
        // gtest test names allow only letters, digits and '_', so every other character becomes
        // '_'.
        std::string name = info.param.What;
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST_F(CatalogueBackupsTest, TheSizeCapCountsEveryCatalogueButNeverTakesTheNewestOfOne)
{
    // The cap is three one-record generations, counted over every catalogue in the backups folder.
    TCatalogueBackups run(Backups(), {10, 7, 3 * kRecord});
    const QString other = Folder.File("Other.dat");
    const QDateTime start(QDate(2024, 6, 10), QTime(8, 0), Qt::UTC);
    const auto makeAt = [&](int minute, const QString& path, const char* title) {
        // The lambda copies start and minute, so each backup gets its own time.
        run.SetClock([=] { return start.addSecs(60 * minute); });
        WriteBytes(path, CatalogueBytes({Film(title)}));
        ASSERT_EQ(run.BackUp(path).Outcome(), BackupOutcome::Made);
    };
    makeAt(1, Catalogue(), "K1");
    makeAt(2, other, "O1");
    makeAt(3, Catalogue(), "K2");
    makeAt(4, other, "O2");   // four records: K1, the oldest, goes

    // K2 is the newest of Kadrix.dat and stays even though the cap is shared.
    EXPECT_EQ(GenerationBytes(run, Catalogue()), QList<QByteArray>{CatalogueBytes({Film("K2")})});
    EXPECT_EQ(GenerationBytes(run, other), (QList<QByteArray>{CatalogueBytes({Film("O2")}), CatalogueBytes({Film("O1")})}));
}

// A clock that went back (or a dead clock battery) leaves generations named in the future: the
// copy just made still outranks them, is never pruned, and is the newest listed.
TEST_F(CatalogueBackupsTest, GenerationsNamedInTheFutureNeverOutrankTheCopyJustMade)
{
    TCatalogueBackups run(Backups());
    // Twelve generations named on 1 to 12 March 2031, all later than the clock used next.
    const QDateTime later(QDate(2031, 3, 1), QTime(12, 0), Qt::UTC);
    for (int day = 0; day < 12; ++day) {
        run.SetClock([=] { return later.addDays(day); });
        WriteBytes(Catalogue(), CatalogueBytes(Films(1, ("Будущее " + QByteArray::number(day) + " ").constData())));
        ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made) << day;
    }
    const QByteArray now = CatalogueBytes(Films(2, "Сейчас "));
    WriteBytes(Catalogue(), now);
    // The clock now reads 2026, earlier than every existing name.
    run.SetClock([] { return QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC); });

    const TBackupResult made = run.BackUp(Catalogue());
    ASSERT_EQ(made.Outcome(), BackupOutcome::Made);
    EXPECT_TRUE(Exists(made.Path()));
    const std::vector<TGeneration> listed = run.Generations(Catalogue());
    ASSERT_FALSE(listed.empty());
    // The copy just made is listed first even though its name sorts before all the others.
    EXPECT_EQ(listed.front().Path, made.Path());
    EXPECT_EQ(ReadBytes(listed.front().Path), now);
    // Pruning with the default limits still runs, so no more than NewestKept + DaysKept
    // generations remain.
    EXPECT_LE(listed.size(), size_t(TBackupLimits{}.NewestKept + TBackupLimits{}.DaysKept));
}

// --- Whole copies or none --------------------------------------------------------------------

#ifndef _WIN32
TEST_F(CatalogueBackupsTest, ACopyKilledAtAnyMomentNeverStandsAsAGeneration)
{
    // Two catalogues of some megabytes, so that a copy takes a while, written in turns.
    const QByteArray versions[] = {CatalogueBytes(Films(12000, "Первый ")), CatalogueBytes(Films(12000, "Второй "))};
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(20240610);
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
    int generations = 0;
    // Forty kills after random delays of up to 30 ms. If none of them left a generation, up to ten
    // more follow after 300 ms each, so that at least one copy can finish.
    for (int kill = 0; kill < 40 || (generations == 0 && kill < 50); ++kill) {
        const pid_t copier = test::StartChild([&] {
            // Only the three newest are kept, with no days and a cap of 2^40 bytes, so only the
            // count prunes.
            TCatalogueBackups run(Backups(), {3, 0, std::int64_t(1) << 40});
            // Starting at turn = kill makes the child's first version alternate from one kill to
            // the next. The loop never ends by itself.
            for (int turn = kill;; ++turn) {
                WriteBytes(Catalogue(), versions[turn % 2]);
                run.BackUp(Catalogue());
            }
        });
        ASSERT_GT(copier, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(kill < 40 ? delayMicroseconds(random) : 300000));
        // The child loops forever, so a failed kill means it ended on its own.
        ASSERT_TRUE(test::KillChild(copier)) << "the copier stopped by itself at kill " << kill;

        // A separate object reads only what is on disk after the kill.
        const TCatalogueBackups look(Backups());
        const QList<QByteArray> kept = GenerationBytes(look, Catalogue());
        // Every listed generation must be one of the two versions, byte for byte: a partial copy
        // must never be listed.
        for (const QByteArray& bytes : kept)
            ASSERT_TRUE(bytes == versions[0] || bytes == versions[1]) << "kill " << kill << " left " << bytes.size() << " bytes";
        // The count left by the last kill decides whether the extra slower kills run.
        generations = int(kept.size());
    }
    EXPECT_GT(generations, 0);
}

TEST_F(CatalogueBackupsTest, ACopyBeyondTheSpaceLeftFailsWithTheReasonAndLeavesNothing)
{
    const QByteArray catalogue = CatalogueBytes(Films(200));
    WriteBytes(Catalogue(), catalogue);
    TCatalogueBackups run(Backups());
    // The result must exist before the limited scope; this first value is replaced inside it.
    TBackupResult result = TBackupResult::Of(BackupOutcome::Made);
    {
        // The process may not write a file longer than ten records while limit lives. The
        // 200-record copy cannot be finished, and the limit is lifted at the closing brace.
        const test::FileSizeLimit limit(10 * kFilmRecordSize);
        result = run.BackUpBeforeFirstChange(Catalogue());
    }
    EXPECT_EQ(result.Outcome(), BackupOutcome::Failed);
    EXPECT_FALSE(result.Reason().isEmpty());
    // Not even the temporary copy is left in the generations folder.
    EXPECT_EQ(FilesIn(run.GenerationsFolder(Catalogue())), QStringList());
    // The catalogue itself is never altered by a backup.
    EXPECT_EQ(ReadBytes(Catalogue()), catalogue);

    // The failure is not remembered: the next change tries again.
    EXPECT_EQ(run.BackUpBeforeFirstChange(Catalogue()).Outcome(), BackupOutcome::Made);
}

TEST_F(CatalogueBackupsTest, ACopyOnAFullDiskFailsWithTheReasonAndLeavesNothing)
{
    test::SmallFileSystem disk(256);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the file size cap stands in for a full disk";
    const QByteArray catalogue = CatalogueBytes(Films(200));
    WriteBytes(Catalogue(), catalogue);
    // The generations go on the small file system, while the catalogue stays in the test's
    // temporary folder.
    TCatalogueBackups run(disk.File("backups"));
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    WriteBytes(Catalogue(), CatalogueBytes(Films(201)));
    // Fill leaves no free space on the small file system for the next copy.
    disk.Fill();

    const TBackupResult result = run.BackUp(Catalogue());
    EXPECT_EQ(result.Outcome(), BackupOutcome::Failed);
    EXPECT_TRUE(result.Reason().contains("space", Qt::CaseInsensitive)) << result.Reason().toStdString();
    // Only the earlier generation remains; the failed copy left no temporary copy beside it.
    EXPECT_EQ(FilesIn(run.GenerationsFolder(Catalogue())).size(), 1);
    EXPECT_EQ(GenerationBytes(run, Catalogue()), QList<QByteArray>{catalogue});
}

TEST_F(CatalogueBackupsTest, AnUnwritableBackupFolderFailsWithTheReason)
{
    WriteBytes(Catalogue(), CatalogueBytes(Films(2)));
    // The backups folder lies under a regular file, so it can never be created.
    TCatalogueBackups run(test::PathUnderAFile(Folder));
    const TBackupResult result = run.BackUpBeforeFirstChange(Catalogue());
    EXPECT_EQ(result.Outcome(), BackupOutcome::Failed);
    EXPECT_FALSE(result.Reason().isEmpty());
}
#endif

// --- Planted links and left-over parts --------------------------------------------------------

// The temporary copy is made new under its name: a link planted there, to a file outside the
// backups or to nowhere, is never followed, and the copy is made under the next free name.
TEST_F(CatalogueBackupsTest, ALinkPlantedAtTheTemporaryNameIsNeverFollowed)
{
    const QString outside = Folder.File("outside.dat");
    const QString nowhere = Folder.File("nowhere.dat");
    WriteBytes(outside, "not a catalogue");
    TCatalogueBackups run(Backups());
    const QString folder = run.GenerationsFolder(Catalogue());
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* What;
        QString Target;
        QDateTime Moment;
    } cases[] = {
        {"a link to a file", outside, QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC)},
        {"a link to nowhere", nowhere, QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC)},
    };
    // One more film in each case changes the catalogue, so that no backup is Identical.
    int films = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The name the temporary copy would take at c.Moment: '~', the timestamp, ".dat.part".
        const QString part = folder + "/~" + c.Moment.toString("yyyyMMdd-HHmmss-zzz") + ".dat.part";
        ASSERT_TRUE(QFile::link(c.Target, part));
        const QByteArray catalogue = CatalogueBytes(Films(films++));
        WriteBytes(Catalogue(), catalogue);
        // The clock is set so that the backup meets the planted link under its own temporary name.
        run.SetClock([=] { return c.Moment; });
        const TBackupResult made = run.BackUp(Catalogue());
        EXPECT_EQ(made.Outcome(), BackupOutcome::Made) << made.Reason().toStdString();
        // The generation holds the catalogue; the link's target keeps its bytes, and the missing
        // target is not created.
        EXPECT_EQ(ReadBytes(made.Path()), catalogue);
        EXPECT_EQ(ReadBytes(outside), "not a catalogue");
        EXPECT_FALSE(Exists(nowhere));
    }
}

#ifndef _WIN32
// A folder in the backups that is a link to another folder, and a generation that is a link to
// a file: neither is listed, counted or pruned, and nothing outside the backups is deleted; a
// catalogue whose own folder is a link is not backed up into it.
TEST_F(CatalogueBackupsTest, LinksInTheBackupFolderAreNeverFollowed)
{
    const QString outside = Folder.File("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    QStringList planted;
    for (int i = 0; i < 15; ++i) {
        // Fifteen files named like generations from 1 January 2020, minutes 0 to 14, in a folder
        // outside the backups.
        planted.append(QDateTime(QDate(2020, 1, 1), QTime(0, i), Qt::UTC).toString("yyyyMMdd-HHmmss-zzz") + ".dat");
        WriteBytes(outside + "/" + planted.back(), CatalogueBytes(Films(1)));
    }
    WriteBytes(Folder.File("lone.dat"), "outside the backups");
    ASSERT_TRUE(QDir().mkpath(Backups()));
    // A link inside the backups, named like another catalogue's generations folder, pointing at
    // that outside folder.
    ASSERT_TRUE(QFile::link(outside, Backups() + "/Other.dat-12345678"));

    // Keeping only the three newest means the six backups below force pruning.
    TCatalogueBackups run(Backups(), {3, 0, std::int64_t(1) << 30});
    const QString own = run.GenerationsFolder(Catalogue());
    ASSERT_TRUE(QDir().mkpath(own));
    // A link named as the oldest possible generation, pointing at a file outside the backups.
    ASSERT_TRUE(QFile::link(Folder.File("lone.dat"), own + "/20000101-000000-000.dat"));
    for (int i = 0; i < 6; ++i) {
        run.SetClock([=] { return QDateTime(QDate(2024, 6, 1), QTime(10, i), Qt::UTC); });
        WriteBytes(Catalogue(), CatalogueBytes(Films(i + 1)));
        ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made) << i;
    }
    // Pruning deleted none of the outside files reached through the linked folder.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files, QDir::Name), planted);
    EXPECT_EQ(ReadBytes(Folder.File("lone.dat")), "outside the backups");
    // Only real generations are counted: three are left after pruning six, and the planted link is
    // not among them.
    EXPECT_EQ(run.Generations(Catalogue()).size(), 3U);
    EXPECT_TRUE(QFileInfo(own + "/20000101-000000-000.dat").isSymLink());

    const QString linked = Folder.File("Linked.dat");
    WriteBytes(linked, CatalogueBytes(Films(2)));
    // The second catalogue's own generations folder is itself a link to the outside folder.
    ASSERT_TRUE(QFile::link(outside, run.GenerationsFolder(linked)));
    const TBackupResult refused = run.BackUp(linked);
    EXPECT_EQ(refused.Outcome(), BackupOutcome::Failed);
    EXPECT_FALSE(refused.Reason().isEmpty());
    // Nothing was written there, not even a hidden temporary copy.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden, QDir::Name), planted);
    EXPECT_TRUE(run.Generations(linked).empty());
}

// The bytes a file takes on disk (holes take none).
std::int64_t DiskBytes(const QString& path)
{
    struct stat status {};
    // st_blocks counts 512-byte units, so this is the space taken on disk; -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? std::int64_t(status.st_blocks) * 512 : -1;
}

// A catalogue with a hole of some hundred megabytes between two films (a file made by seeking
// past its end).
QByteArray MakeSparseCatalogue(const QString& path, std::int64_t records)
{
    const QByteArray first = CatalogueBytes({Film("Первый")});
    const QByteArray last = CatalogueBytes({Film("Последний")});
    QFile file(path);
    // Truncate starts from an empty file, so only the two written records hold data.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(first);
    // Seeking past the end leaves the records in between as a hole that reads as zeros.
    file.seek((records - 1) * kFilmRecordSize);
    file.write(last);
    file.close();
    return first + last;
}

TEST_F(CatalogueBackupsTest, ASparseCatalogueIsCopiedWithItsHolesAndCountedByTheBytesItTakes)
{
    constexpr std::int64_t kRecords = 400000;   // about 180 MB, nearly all of it a hole
    MakeSparseCatalogue(Catalogue(), kRecords);
    // The test needs a file system that keeps holes: under 1 MiB on disk for a file of about 180
    // MB.
    ASSERT_LT(DiskBytes(Catalogue()), 1 << 20) << "this file system keeps no holes";
    // A cap far below the file's length: only the bytes it takes count against it.
    TCatalogueBackups run(Backups(), {10, 7, 4 << 20});
    run.SetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC); });
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    {
        QFile file(Catalogue());
        // ReadWrite without truncation changes the first record in place and keeps the hole.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(CatalogueBytes({Film("Другой первый")}));
    }
    run.SetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 1), Qt::UTC); });
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    ASSERT_EQ(run.Generations(Catalogue()).size(), 2U) << "the older copy was counted by its length";

    const QString copy = run.Generations(Catalogue()).front().Path;
    // The copy has the full length but takes under 1 MiB, so its holes were kept.
    EXPECT_EQ(QFileInfo(copy).size(), kRecords * kFilmRecordSize);
    EXPECT_LT(DiskBytes(copy), 1 << 20);
    QFile original(Catalogue());
    QFile copied(copy);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copied.open(QIODevice::ReadOnly));
    // Compares the first record, one in the middle of the hole, and the last.
    for (const std::int64_t offset : {std::int64_t(0), kRecords * kFilmRecordSize / 2, (kRecords - 1) * kFilmRecordSize}) {
        original.seek(offset);
        copied.seek(offset);
        EXPECT_EQ(copied.read(kFilmRecordSize), original.read(kFilmRecordSize)) << offset;
    }
}

TEST_F(CatalogueBackupsTest, OnASmallDiskASparseCatalogueIsCopiedAndOneThatWouldNotFitIsRefusedFirst)
{
    test::SmallFileSystem disk(256);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString() << ")";
    TCatalogueBackups run(disk.File("backups"));
    MakeSparseCatalogue(Catalogue(), 400000);
    // Because holes take no space, the sparse catalogue fits on the small disk.
    const TBackupResult sparse = run.BackUp(Catalogue());
    EXPECT_EQ(sparse.Outcome(), BackupOutcome::Made) << sparse.Reason().toStdString();

    // A megabyte of films where less than a quarter of that is free: refused before any byte is
    // written, naming the bytes the copy needs.
    const QString large = Folder.File("Large.dat");
    // 2400 films, about a megabyte.
    const QByteArray bytes = CatalogueBytes(Films(2400));
    WriteBytes(large, bytes);
    const TBackupResult refused = run.BackUp(large);
    EXPECT_EQ(refused.Outcome(), BackupOutcome::Failed);
    // The reason names the exact number of bytes the copy needs.
    EXPECT_TRUE(refused.Reason().contains(QString::number(bytes.size()))) << refused.Reason().toStdString();
    EXPECT_TRUE(refused.Reason().contains("space", Qt::CaseInsensitive)) << refused.Reason().toStdString();
    // The refusal comes before anything is written into the large catalogue's generations folder.
    EXPECT_EQ(FilesIn(run.GenerationsFolder(large)), QStringList());
}

// A run killed while copying leaves a temporary copy: a later backup of any catalogue removes it
// once it is older than a copy at work could be, and a recent one counts against the size cap.
TEST_F(CatalogueBackupsTest, LeftOverPartsOfEveryCatalogueAreRemovedOrCountedInTheCap)
{
    TCatalogueBackups run(Backups(), {10, 7, 3 * kRecord});
    const QString other = Folder.File("Other.dat");
    WriteBytes(other, CatalogueBytes({Film("O1")}));
    ASSERT_EQ(run.BackUp(other).Outcome(), BackupOutcome::Made);
    const QString otherFolder = run.GenerationsFolder(other);
    // A temporary copy named in 2020 in the other catalogue's folder.
    const QString stale = otherFolder + "/~20200101-000000-000.dat.part";
    WriteBytes(stale, CatalogueBytes(Films(5)));
    QFile staleFile(stale);
    ASSERT_TRUE(staleFile.open(QIODevice::ReadWrite));
    // Its modification time is set an hour back, which the test expects to be past the age of a
    // copy still at work.
    ASSERT_TRUE(staleFile.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    staleFile.close();

    WriteBytes(Catalogue(), CatalogueBytes({Film("K1")}));
    // Backing up a different catalogue removes the stale part as well.
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    EXPECT_FALSE(Exists(stale));

    // A part still being written by another run: two records that count, so the oldest goes.
    const QString working = otherFolder + "/~29991231-000000-000.dat.part";
    // Named far in the future and written just now, so it counts as a copy at work.
    WriteBytes(working, CatalogueBytes(Films(2)));
    WriteBytes(Catalogue(), CatalogueBytes({Film("K2")}));
    // Against a cap of three records: O1 (1) + K1 (1) + K2 (1) + the working part (2) = 5. K1, the
    // oldest, goes. The remaining 4 still exceed the cap, but O1 and K2 are each the newest of
    // their catalogue, so they stay.
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    // A part at work is counted, never removed.
    EXPECT_TRUE(Exists(working));
    EXPECT_EQ(GenerationBytes(run, Catalogue()), QList<QByteArray>{CatalogueBytes({Film("K2")})});
    EXPECT_EQ(GenerationBytes(run, other), QList<QByteArray>{CatalogueBytes({Film("O1")})});
}
#endif

// --- Restore ---------------------------------------------------------------------------------

TEST_F(CatalogueBackupsTest, RestoreBacksTheStateNowUpFirstThenWritesTheGenerationOverTheCatalogue)
{
    const QByteArray then = CatalogueBytes(Films(3));
    // The same length as then, three records, but with different bytes: film 0 and two empty
    // slots.
    const QByteArray now = CatalogueBytes({Film("Фильм 0"), TFilmRecord{}, TFilmRecord{}});
    WriteBytes(Catalogue(), then);
    // Keep only one: the generation restored must survive the one made of the state now.
    TCatalogueBackups run(Backups(), {1, 0, std::int64_t(1) << 30});
    run.SetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC); });
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    WriteBytes(Catalogue(), now);
    const TGeneration chosen = run.Generations(Catalogue()).front();

    // A later clock gives the backup of the state now its own name.
    run.SetClock([] { return QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC); });
    const TRestoreResult restored = run.Restore(chosen, Catalogue());
    EXPECT_EQ(restored.Backup.Outcome(), BackupOutcome::Made);
    EXPECT_TRUE(restored.Written.Ok()) << restored.Written.Reason().toStdString();
    EXPECT_EQ(ReadBytes(Catalogue()), then);
    // Both generations survive the keep-one limit: now is the newest and then is the one restored.
    EXPECT_EQ(GenerationBytes(run, Catalogue()), (QList<QByteArray>{now, then}));
}

#ifndef _WIN32
TEST_F(CatalogueBackupsTest, ARestoreThatCannotBeWrittenWholeLeavesTheCatalogueAsItWas)
{
    const QByteArray then = CatalogueBytes(Films(40));
    const QByteArray now = CatalogueBytes(Films(2));
    WriteBytes(Catalogue(), then);
    TCatalogueBackups run(Backups());
    ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    WriteBytes(Catalogue(), now);
    const TGeneration chosen = run.Generations(Catalogue()).front();

    // The result must exist before the limited scope; these values are replaced inside it.
    TRestoreResult restored{TBackupResult::Of(BackupOutcome::NotNeeded), TWriteResult::Written({})};
    {
        // Room for the small state now, not for the larger generation.
        const test::FileSizeLimit limit(10 * kFilmRecordSize);
        restored = run.Restore(chosen, Catalogue());
    }
    // The backup of the small state now fit within the limit; writing the 40-record generation did
    // not.
    EXPECT_TRUE(restored.Backup.Ok());
    EXPECT_FALSE(restored.Written.Ok());
    EXPECT_EQ(ReadBytes(Catalogue()), now);
    // QDir::Files leaves out the backups folder, so the catalogue is the only file: no temporary
    // copy is left beside it.
    EXPECT_EQ(QDir(Folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kadrix.dat"});
}
#endif

TEST_F(CatalogueBackupsTest, ARestoreWhoseBackupFailsWritesNothing)
{
    WriteBytes(Catalogue(), CatalogueBytes(Films(3)));
    const TGeneration fromElsewhere{Folder.File("copy.dat"), QDateTime::currentDateTime(), 0};
    WriteBytes(fromElsewhere.Path, CatalogueBytes(Films(1)));
    // The backups folder cannot be created, so the backup before the restore fails.
    TCatalogueBackups run(test::PathUnderAFile(Folder));
    const TRestoreResult restored = run.Restore(fromElsewhere, Catalogue());
    EXPECT_FALSE(restored.Backup.Ok());
    EXPECT_FALSE(restored.Written.Ok());
    // The catalogue keeps its three films, since no write follows a failed backup.
    EXPECT_EQ(ReadBytes(Catalogue()), CatalogueBytes(Films(3)));
}

// --- What the window shows -------------------------------------------------------------------

TEST_F(CatalogueBackupsTest, AGenerationIsComparedWithTheCatalogueRecordByRecord)
{
    // Four slots with one empty, so the generation holds three films. Slots are compared by index.
    const QList<TFilmRecord> then = {Film("A"), Film("B"), TFilmRecord{}, Film("D")};
    const struct {
        const char* what;
        QList<TFilmRecord> now;
        TGenerationSummary expected;
    } cases[] = {
        {"the same", then, {true, 3, 0, 0, 0}},
        {"one deleted", {Film("A"), TFilmRecord{}, TFilmRecord{}, Film("D")}, {true, 3, 0, 1, 0}},
        {"one edited", {Film("A"), Film("B2"), TFilmRecord{}, Film("D")}, {true, 3, 0, 0, 1}},
        {"two added", {Film("A"), Film("B"), TFilmRecord{}, Film("D"), Film("E"), Film("F")}, {true, 3, 2, 0, 0}},
        {"every film gone", {}, {true, 3, 0, 3, 0}},
    };
    const QString generation = Folder.File("generation.dat");
    test::WriteCatalogue(generation, then);
    for (const auto& c : cases) {
        test::WriteCatalogue(Catalogue(), c.now);
        const TGenerationSummary got = CompareGeneration(generation, Catalogue());
        EXPECT_EQ(std::make_tuple(got.Read, got.Films, got.Added, got.Removed, got.Changed),
                  std::make_tuple(c.expected.Read, c.expected.Films, c.expected.Added, c.expected.Removed,
                                  c.expected.Changed))
            << c.what;
    }
    QFile::remove(Catalogue());
    // A missing catalogue counts as one with no films.
    EXPECT_EQ(CompareGeneration(generation, Catalogue()).Removed, 3) << "a missing catalogue has no films";
    // An unreadable generation gives Read false.
    EXPECT_FALSE(CompareGeneration(Folder.File("no such generation"), Catalogue()).Read);
}

TEST_F(CatalogueBackupsTest, TheFilmsChangedSinceAGenerationAreListedByTitleWithTheFieldsChanged)
{
    TFilmRecord renamed = Film("Б 2");
    // Title and year both change in slot 1, so its Columns has the ColTitle and ColYear bits.
    renamed.Year = "1961";
    // Only the comment changes. The film's first field is empty, so the list shows "Only original"
    // as its title.
    TFilmRecord commented = Film("", "Only original");
    commented.Comment = "new";
    const QString generation = Folder.File("generation.dat");
    test::WriteCatalogue(generation, {Film("А"), Film("Б"), TFilmRecord{}, Film("", "Only original"), Film("Д")});
    // Slot 0 emptied, so Removed; slot 1 renamed; slot 2 empty in both and not listed; slot 3
    // commented; slot 4 the same; slot 5 new, so Added.
    test::WriteCatalogue(Catalogue(), {TFilmRecord{}, renamed, TFilmRecord{}, commented, Film("Д"), Film("Е")});

    const TGenerationDifferences got = ListGenerationDifferences(generation, Catalogue());
    ASSERT_TRUE(got.Read);
    std::vector<std::tuple<TFilmDifference::Kind, std::int64_t, QByteArray, std::uint32_t>> films;
    for (const TFilmDifference& film : got.Films)
        films.emplace_back(film.What, film.Index, film.Title, film.Columns);
    const std::vector<std::tuple<TFilmDifference::Kind, std::int64_t, QByteArray, std::uint32_t>> expected = {
        {TFilmDifference::Removed, 0, test::W("А"), 0},
        {TFilmDifference::Changed, 1, test::W("Б 2"), (1u << ColTitle) | (1u << ColYear)},
        {TFilmDifference::Changed, 3, "Only original", 1u << ColComment},
        {TFilmDifference::Added, 5, test::W("Е"), 0},
    };
    EXPECT_EQ(films, expected);

    // The list counts what the comparison counts.
    const TGenerationSummary summary = CompareGeneration(generation, Catalogue());
    // From the list: one Added, one Removed, two Changed.
    EXPECT_EQ(std::make_tuple(summary.Added, summary.Removed, summary.Changed), std::make_tuple(1, 1, 2));
    EXPECT_FALSE(ListGenerationDifferences(Folder.File("no such generation"), Catalogue()).Read);
}

TEST_F(CatalogueBackupsTest, TheGenerationMadeBeforeARestoreIsMarkedSoBeyondTheRunAndTheMarkIsNoGeneration)
{
    const QByteArray then = CatalogueBytes(Films(3));
    const QByteArray now = CatalogueBytes(Films(1));
    WriteBytes(Catalogue(), then);
    {
        // Keep one, as in the restore test above.
        TCatalogueBackups run(Backups(), {1, 0, std::int64_t(1) << 30});
        run.SetClock([] { return QDateTime(QDate(2024, 6, 1), QTime(10, 0), Qt::UTC); });
        ASSERT_EQ(run.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
        WriteBytes(Catalogue(), now);
        run.SetClock([] { return QDateTime(QDate(2024, 6, 2), QTime(10, 0), Qt::UTC); });
        // The backup made before the restore is named after 2 June and gets a marker file.
        ASSERT_TRUE(run.Restore(run.Generations(Catalogue()).front(), Catalogue()).Written.Ok());
    }
    // Another run sees the same generations, the one made before the restore marked.
    TCatalogueBackups later(Backups(), {1, 0, std::int64_t(1) << 30});
    const std::vector<TGeneration> generations = later.Generations(Catalogue());
    // The marker is not counted as a generation.
    ASSERT_EQ(generations.size(), 2u);
    EXPECT_EQ(ReadBytes(generations[0].Path), now);
    EXPECT_TRUE(TCatalogueBackups::MadeBeforeRestore(generations[0]));
    EXPECT_EQ(ReadBytes(generations[1].Path), then);
    EXPECT_FALSE(TCatalogueBackups::MadeBeforeRestore(generations[1]));
    const QString folder = later.GenerationsFolder(Catalogue());
    // Generations are named yyyyMMdd-HHmmss-zzz plus ".dat", and the marker takes the generation's
    // name plus ".before-restore".
    EXPECT_EQ(FilesIn(folder), QStringList({"20240601-100000-000.dat", "20240602-100000-000.dat",
                                            "20240602-100000-000.dat.before-restore"}));

    // A restore after the keep rules took a marked generation: the mark left alone goes.
    later.SetClock([] { return QDateTime(QDate(2024, 6, 3), QTime(10, 0), Qt::UTC); });
    WriteBytes(Catalogue(), CatalogueBytes(Films(2)));
    ASSERT_EQ(later.BackUp(Catalogue()).Outcome(), BackupOutcome::Made);
    later.SetClock([] { return QDateTime(QDate(2024, 6, 4), QTime(10, 0), Qt::UTC); });
    WriteBytes(Catalogue(), CatalogueBytes(Films(4)));
    // This restore's backup is named after 4 June. By then 1 and 2 June are gone, along with the 2
    // June marker, and only the 3 June generation, the 4 June one and its marker are left.
    ASSERT_TRUE(later.Restore(later.Generations(Catalogue()).front(), Catalogue()).Written.Ok());
    EXPECT_EQ(FilesIn(folder), QStringList({"20240603-100000-000.dat", "20240604-100000-000.dat",
                                            "20240604-100000-000.dat.before-restore"}));
}

TEST_F(CatalogueBackupsTest, AFileCopyIsByteForByteOrNamesWhatFailed)
{
    const QByteArray bytes = CatalogueBytes(Films(5000));
    WriteBytes(Catalogue(), bytes);
    EXPECT_TRUE(CopyFileBytes(Catalogue(), Folder.File("copy.dat")).Ok());
    EXPECT_EQ(ReadBytes(Folder.File("copy.dat")), bytes);

    const TWriteResult notRead = CopyFileBytes(Folder.File("missing.dat"), Folder.File("copy2.dat"));
    // A source that cannot be read fails as NotRead and names the source path.
    EXPECT_EQ(notRead.Failure(), WriteFailure::NotRead);
    EXPECT_EQ(notRead.Path(), Folder.File("missing.dat"));
    const QString unwritable = test::PathUnderAFile(Folder);
    const TWriteResult notWritten = CopyFileBytes(Catalogue(), unwritable);
    // A target that cannot be written fails as NotWritten and names the target path, with a
    // reason.
    EXPECT_EQ(notWritten.Failure(), WriteFailure::NotWritten);
    EXPECT_EQ(notWritten.Path(), unwritable);
    EXPECT_FALSE(notWritten.Reason().isEmpty());
}

// Stopped by its progress at its first report or at its very end, a copy leaves nothing behind:
// a backup makes no generation and no part (and the next change of the run tries again), a file
// copy no target, and a restore or a generation saved elsewhere leaves the file it was to replace
// as it was.
TEST_F(CatalogueBackupsTest, ACopyStoppedByItsProgressLeavesNothingAndReplacesNothing)
{
    const QByteArray then = CatalogueBytes(Films(3000));
    const QByteArray now = CatalogueBytes(Films(2));
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd);
        TempFolder folder;
        const QString catalogue = folder.File("Kadrix.dat");
        WriteBytes(catalogue, then);
        TCatalogueBackups run(folder.File("backups"));
        std::int64_t total = -1;
        // A false answer stops the copy. With atTheEnd it answers true while done < all, so the
        // copy stops at its final report; otherwise it stops at the first.
        const TProgress stop = [&](std::int64_t done, std::int64_t all) {
            total = all;
            return atTheEnd ? done < all : false;
        };

        EXPECT_EQ(CopyFileBytes(catalogue, folder.File("copy.dat"), stop).Failure(), WriteFailure::Cancelled);
        // The total reported is the source's size in bytes.
        EXPECT_EQ(total, then.size());
        EXPECT_FALSE(Exists(folder.File("copy.dat")));

        EXPECT_EQ(run.BackUpBeforeFirstChange(catalogue, stop).Outcome(), BackupOutcome::Cancelled);
        EXPECT_TRUE(run.Generations(catalogue).empty());
        EXPECT_TRUE(FilesIn(run.GenerationsFolder(catalogue)).isEmpty());
        // A cancelled backup is not remembered: the next change of the run makes the copy.
        ASSERT_EQ(run.BackUpBeforeFirstChange(catalogue).Outcome(), BackupOutcome::Made);
        const TGeneration kept = run.Generations(catalogue).front();

        // The restore: stopped in its backup of the state now, or in its copy over the catalogue.
        WriteBytes(catalogue, now);
        // This progress stops the restore while it is backing up the state now.
        const TRestoreResult inBackup = run.Restore(kept, catalogue, [&](std::int64_t done, std::int64_t all) {
            return atTheEnd ? done < all / 2 : false;
        });
        EXPECT_EQ(inBackup.Backup.Outcome(), BackupOutcome::Cancelled);
        EXPECT_EQ(inBackup.Written.Failure(), WriteFailure::Cancelled);
        EXPECT_EQ(ReadBytes(catalogue), now);
        // The cancelled backup added no generation of the state now.
        EXPECT_EQ(GenerationBytes(run, catalogue), QList<QByteArray>{then});
        // This progress lets the backup finish and stops the copy over the catalogue.
        const TRestoreResult inCopy = run.Restore(kept, catalogue, [&](std::int64_t done, std::int64_t all) {
            return done < (atTheEnd ? all : all / 2 + 1);
        });
        EXPECT_EQ(inCopy.Backup.Outcome(), BackupOutcome::Made);
        EXPECT_EQ(inCopy.Written.Failure(), WriteFailure::Cancelled);
        EXPECT_EQ(ReadBytes(catalogue), now);

        const QString elsewhere = folder.File("elsewhere.dat");
        WriteBytes(elsewhere, "earlier");
        // Cancelling a copy to an existing file leaves that file's bytes as they were.
        EXPECT_EQ(run.CopyGeneration(kept, elsewhere, stop).Failure(), WriteFailure::Cancelled);
        EXPECT_EQ(ReadBytes(elsewhere), QByteArray("earlier"));
        // No temporary copy is left beside the target files, and copy.dat was never created.
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{QStringLiteral("Kadrix.dat"), QStringLiteral("elsewhere.dat")}));
    }
}

// A comparison stopped by its progress, at its first report or at its end, says so and counts or
// lists nothing; not stopped, it hears the records of the longer file, up to all of them.
TEST_F(CatalogueBackupsTest, AComparisonStoppedByItsProgressSaysSoAndGivesNothing)
{
    const QString generation = Folder.File("generation.dat");
    test::WriteCatalogue(generation, Films(5000));
    test::WriteCatalogue(Catalogue(), Films(3));
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd);
        // Answers false at the first report, or with atTheEnd only at the report where done
        // reaches total.
        const TProgress stop = [&](std::int64_t done, std::int64_t total) { return atTheEnd && done < total; };
        const TGenerationSummary summary = CompareGeneration(generation, Catalogue(), stop);
        EXPECT_TRUE(summary.Cancelled);
        EXPECT_FALSE(summary.Read);
        EXPECT_EQ(summary.Removed, 0);
        const TGenerationDifferences differences = ListGenerationDifferences(generation, Catalogue(), stop);
        EXPECT_TRUE(differences.Cancelled);
        EXPECT_FALSE(differences.Read);
        EXPECT_TRUE(differences.Films.empty());
    }
    std::int64_t last = -1;
    const TGenerationSummary whole = CompareGeneration(generation, Catalogue(), [&](std::int64_t done, std::int64_t total) {
        // The total is the record count of the longer file, 5000.
        EXPECT_EQ(total, 5000);
        EXPECT_GE(done, last);
        last = done;
        return true;
    });
    EXPECT_TRUE(whole.Read);
    EXPECT_FALSE(whole.Cancelled);
    // The catalogue's three films match the generation's first three, so 5000 - 3 = 4997 are
    // removed.
    EXPECT_EQ(whole.Removed, 4997);
    // The last report reaches the total.
    EXPECT_EQ(last, 5000);
}

} // namespace
} // namespace kadrix
