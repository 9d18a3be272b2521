// SPDX-License-Identifier: GPL-3.0-or-later
// Records rewritten in place, all or none: checked first, a write that fails put back, a full disk
// that refuses the journal, and a program killed at any moment.
#include "store/file/record_rewrite.h"

#include "store/file/catalogue_file.h"
#include "support/fail_device.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include "support/file_size_limit.h"
#include "support/small_file_system.h"
#endif

#include <QBuffer>
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <cstring>
#include <random>
#include <thread>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::Exists;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Each film is titled `prefix` followed by its 0-based position, so Films(3, "Было ") titles "Было
// 0", "Было 1" and "Было 2". Two calls with the same count but different prefixes give catalogues
// of equal length in which every record differs.
QList<TFilmRecord> Films(int count, const char* prefix)
{
    QList<TFilmRecord> films;
    for (int i = 0; i < count; ++i)
        films.append(Film((prefix + QByteArray::number(i)).constData()));
    return films;
}

// A rewriter that turns each record holding `from`'s record into `to`'s.
TRecordRewriter Turning(const QByteArray& from, const QByteArray& to, const std::vector<std::int64_t>& indexes)
{
    // The lambda holds `from`, `to` and `indexes` by reference, so all three must outlive the
    // RewriteRecords call it is passed to. Call i works on the record at indexes[i]. It refuses
    // that record when the current bytes differ from `from`'s record there, and that refusal is
    // how a changed catalogue shows. For example, with indexes {1, 2, 3, 7, 9}, call 3 compares
    // against `from` at 7 * kFilmRecordSize and copies `to`'s bytes from the same place.
    return [&from, &to, &indexes](size_t i, const char* current, TFilmRecordBytes& next) {
        const qsizetype at = qsizetype(indexes[i]) * kFilmRecordSize;
        if (std::memcmp(current, from.constData() + at, kFilmRecordSize) != 0)
            return false;
        std::memcpy(next.data(), to.constData() + at, kFilmRecordSize);
        return true;
    };
}

// `base` with the records at `indexes` taken from `other`.
QByteArray WithRecords(QByteArray base, const QByteArray& other, const std::vector<std::int64_t>& indexes)
{
    // `base` is taken by value, so the caller's array is left as it was. Each index swaps in one
    // record-sized slice of `other`; index 7 takes `other`'s kFilmRecordSize bytes starting at 7 *
    // kFilmRecordSize.
    for (const std::int64_t index : indexes)
        base.replace(qsizetype(index) * kFilmRecordSize, kFilmRecordSize, other.mid(qsizetype(index) * kFilmRecordSize, kFilmRecordSize));
    return base;
}

// A device that refuses its `failing`-th write (counted from 1) and takes every other.
class RefusesOneWrite : public QBuffer {
public:
    // The buffer works on its own member copy of `content`, so Bytes() shows exactly what the
    // writes left behind.
    RefusesOneWrite(int failing, const QByteArray& content)
        : m_bytes(content), m_failing(failing)
    {
        setBuffer(&m_bytes);
    }
    const QByteArray& Bytes() const { return m_bytes; }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        // The counter grows on every writeData call, so only the `failing`-th call is refused. The
        // calls after it go through, and the rewrite can write the old bytes back with them.
        if (++m_writes == m_failing) {
            // Part of the bytes arrive before the failure, as on a disk that fills.
            QBuffer::writeData(data, length / 2);
            // The test compares Reason with this exact text, so the two must stay the same.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        return QBuffer::writeData(data, length);
    }

private:
    QByteArray m_bytes;
    int m_failing;
    // Starts at 0 so that the first write is counted as 1.
    int m_writes = 0;
};

// Records 0, 4, 5, 6 and 8 are not asked for, so they must keep `before`'s bytes while the other
// five take `after`'s.
TEST(RewriteRecords, RewritesTheRecordsAskedForInPlaceAndReportsWhatItWrote)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes(Films(10, "Было "));
    const QByteArray after = CatalogueBytes(Films(10, "Стало "));
    const std::vector<std::int64_t> indexes{1, 2, 3, 7, 9};
    WriteBytes(path, before);

    TRewrittenRecords rewritten;
    const TRewriteResult result = RewriteRecords(path, indexes, Turning(before, after, indexes), &rewritten);
    EXPECT_EQ(result.Outcome, RewriteOutcome::Written);
    EXPECT_EQ(result.Path, path);
    EXPECT_EQ(ReadBytes(path), WithRecords(before, after, indexes));
    EXPECT_FALSE(Exists(RewriteJournalPath(path)));
    EXPECT_EQ(rewritten.Indexes, indexes);
    ASSERT_EQ(rewritten.Before.size(), indexes.size());
    // Entries in Before and After follow the order of `indexes`, so entry 3 pairs with indexes[3],
    // which is record 7.
    EXPECT_EQ(QByteArray(rewritten.Before[3].data(), kFilmRecordSize), before.mid(7 * kFilmRecordSize, kFilmRecordSize));
    EXPECT_EQ(QByteArray(rewritten.After[3].data(), kFilmRecordSize), after.mid(7 * kFilmRecordSize, kFilmRecordSize));
    // The rewrite is in place, so the file identity read before the writes and the one read after
    // must name the same file.
    EXPECT_TRUE(rewritten.FileAfter.IsSameAs(ReadFileIdentity(path)));
    EXPECT_TRUE(rewritten.FileBefore.IsSameAs(rewritten.FileAfter));
}

TEST(RewriteRecords, ACatalogueChangedSinceItWasReadIsLeftAsItIs)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes(Films(6, "Было "));
    const QByteArray after = CatalogueBytes(Films(6, "Стало "));
    const QByteArray other = CatalogueBytes(Films(6, "Другое "));
    // Every case must end with RecordChanged, the stored bytes untouched and no journal.
    const struct {
        const char* What;
        QByteArray Stored;
        std::vector<std::int64_t> Indexes;
    } cases[] = {
        {"the last record asked for holds other bytes", WithRecords(before, other, {5}), {0, 1, 5}},
        {"the first one does", WithRecords(before, other, {0}), {0, 1, 5}},
        {"a record past the end", before.left(4 * kFilmRecordSize), {0, 1, 5}},
        {"a record before the first", before, {-1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(path, c.Stored);
        const TRewriteResult result = RewriteRecords(path, c.Indexes, Turning(before, after, c.Indexes));
        EXPECT_EQ(result.Outcome, RewriteOutcome::RecordChanged);
        // In the first case only the last record asked for differs, yet records 0 and 1 are not
        // written either, so every record is checked before any write. The file of 4 records with
        // index 5 asked for, and index -1, are refused the same way.
        EXPECT_EQ(ReadBytes(path), c.Stored);
        EXPECT_FALSE(Exists(RewriteJournalPath(path)));
    }
}

TEST(RewriteRecords, AWriteThatFailsPartWayPutsBackWhatWasWritten)
{
    const QByteArray before = CatalogueBytes(Films(5000, "Было "));
    const QByteArray after = CatalogueBytes(Films(5000, "Стало "));
    // Runs of neighbouring records and records apart, so that the writes are many.
    std::vector<std::int64_t> indexes;
    // Skipping i % 7 == 3 leaves runs such as 0–2, 4–9 and 11–16, each separated by one untouched
    // record.
    for (std::int64_t i = 0; i < 5000; ++i) {
        if (i % 7 != 3)
            indexes.push_back(i);
    }
    // Refusing write 1, 2, 50 or 700 puts the failure at the very start, just after it and deep
    // into the writes. In each case every byte must come back to `before`.
    for (const int failing : {1, 2, 50, 700}) {
        SCOPED_TRACE(failing);
        // Each case gets a fresh device holding `before`, so no case inherits another's
        // half-written bytes.
        RefusesOneWrite device(failing, before);
        ASSERT_TRUE(device.open(QIODevice::ReadWrite));
        const TRewriteResult result = RewriteRecords(device, indexes, Turning(before, after, indexes));
        EXPECT_EQ(result.Outcome, RewriteOutcome::NotWritten);
        EXPECT_EQ(result.Reason, QStringLiteral("Input/output error"));
        EXPECT_EQ(device.Bytes(), before);
    }
    // A device that takes no more after it fails cannot have the records back: that is said.
    test::FailDevice full(300 * kFilmRecordSize, before);
    ASSERT_TRUE(full.open(QIODevice::ReadWrite));
    EXPECT_EQ(RewriteRecords(full, indexes, Turning(before, after, indexes)).Outcome, RewriteOutcome::NotPutBack);
}

TEST(RewriteRecords, AJournalThatIsNoWholeJournalOfOursPutsNothingBack)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray catalogue = CatalogueBytes(Films(3, "Фильм "));
    // Writes the index as eight bytes, least significant first, followed by one record of 'x'.
    // entry(-1) therefore becomes eight 0xFF bytes. Any record of 'x' that got applied would
    // change the catalogue's bytes.
    const auto entry = [](std::int64_t index) {
        QByteArray bytes(8, '\0');
        for (int i = 0; i < 8; ++i)
            bytes[i] = char((quint64(index) >> (8 * i)) & 0xFF);
        return bytes + QByteArray(kFilmRecordSize, 'x');
    };
    // Each case that is not simply empty or foreign starts with this mark, then an eight-byte
    // count in the same byte order that `entry` uses.
    const QByteArray mark("KDXRWJ01");
    const struct {
        const char* What;
        QByteArray Journal;
    } cases[] = {
        {"empty", QByteArray()},
        {"another file's bytes", QByteArray(1000, 'z')},
        {"a count past its bytes", mark + QByteArray("\xff\xff\xff\xff\xff\xff\xff\x7f", 8) + entry(0)},
        {"a negative count", mark + QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8)},
        {"records out of order", mark + QByteArray("\x02\0\0\0\0\0\0\0", 8) + entry(2) + entry(1)},
        {"a negative record", mark + QByteArray("\x01\0\0\0\0\0\0\0", 8) + entry(-1)},
        {"cut short", mark + QByteArray("\x02\0\0\0\0\0\0\0", 8) + entry(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(path, catalogue);
        WriteBytes(RewriteJournalPath(path), c.Journal);
        // The catalogue must still load with its 3 rows and the same bytes. That shows none of the
        // journal's 'x' records was applied.
        EXPECT_FALSE(FinishCutShortRewrite(path));
        const LoadResult loaded = LoadCatalogue(path);
        EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
        EXPECT_EQ(loaded.Rows.Count(), 3);
        EXPECT_EQ(ReadBytes(path), catalogue);
    }
}

#ifndef _WIN32
TEST(RewriteRecords, ADiskWithoutRoomForTheJournalLeavesTheCatalogueAsItWas)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QByteArray before = CatalogueBytes(Films(200, "Было "));
    const QByteArray after = CatalogueBytes(Films(200, "Стало "));
    // Every one of the 200 records is rewritten.
    std::vector<std::int64_t> indexes(200);
    std::iota(indexes.begin(), indexes.end(), 0);
    WriteBytes(path, before);
    TRewriteResult result;
    {
        // The limit lives only inside this block, so the checks after it read the file without the
        // cap.
        const test::FileSizeLimit limit(before.size());
        result = RewriteRecords(path, indexes, Turning(before, after, indexes));
    }
    EXPECT_EQ(result.Outcome, RewriteOutcome::NotWritten);
    EXPECT_FALSE(result.Reason.isEmpty());
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_FALSE(Exists(RewriteJournalPath(path)));

    // Fill leaves no room, and the rewrite must refuse. Free then gives room back, and the same
    // rewrite must succeed, which ties the refusal to the lack of room.
    test::SmallFileSystem disk(256);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the file size cap stood in for a full disk";
    const QString onDisk = disk.File("Kadrix.dat");
    WriteBytes(onDisk, before);
    disk.Fill();
    EXPECT_EQ(RewriteRecords(onDisk, indexes, Turning(before, after, indexes)).Outcome, RewriteOutcome::NotWritten);
    EXPECT_EQ(ReadBytes(onDisk), before);
    disk.Free();
    EXPECT_EQ(RewriteRecords(onDisk, indexes, Turning(before, after, indexes)).Outcome, RewriteOutcome::Written);
    EXPECT_EQ(ReadBytes(onDisk), after);
}

TEST(RewriteRecords, ARewriteKilledAtAnyMomentIsPutBackWholeByTheNextLoad)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // Two versions of every record, some megabytes, rewritten from one to the other in turns.
    const QByteArray versions[] = {CatalogueBytes(Films(6000, "Первый ")), CatalogueBytes(Films(6000, "Второй "))};
    std::vector<std::int64_t> indexes(6000);
    std::iota(indexes.begin(), indexes.end(), 0);
    // A fixed seed makes the delays repeat from run to run.
    std::mt19937 random(20261214);
    // A rewrite of them takes some tens of milliseconds (the first in a new process some hundreds):
    // the kills fall in every part of the first turns.
    std::uniform_int_distribution<int> delayMicroseconds(0, 400000);
    int putBack = 0;
    // Kill k starts from versions[k % 2]. The child's first turn is also k, so its first rewrite
    // turns that version into the other one. After that it keeps turning the file back and forth
    // until it is killed.
    for (int kill = 0; kill < 20; ++kill) {
        WriteBytes(path, versions[kill % 2]);
        const pid_t writer = test::StartChild([&] {
            for (int turn = kill;; ++turn) {
                const QByteArray& from = versions[turn % 2];
                const QByteArray& to = versions[(turn + 1) % 2];
                RewriteRecords(path, indexes, Turning(from, to, indexes));
            }
        });
        ASSERT_GT(writer, 0);
        // Even kills fall after a random 0–400 ms. Odd kills wait up to 5 s for the journal to
        // appear, then sleep at most 400000 / 400 = 1000 µs, so they land among the writes in
        // place.
        if (kill % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        } else {
            // Killed while it writes in place: once its journal stands, within a few writes.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!Exists(RewriteJournalPath(path)) && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random) / 400));
        }
        // A false result is taken to mean the writer had already stopped on its own, and the test
        // stops there.
        ASSERT_TRUE(test::KillChild(writer)) << "the writer stopped by itself at kill " << kill;

        // A journal still standing after the kill means the kill fell during the writes in place;
        // the load below must then finish or undo that rewrite.
        putBack += Exists(RewriteJournalPath(path)) ? 1 : 0;
        const LoadResult loaded = LoadCatalogue(path);
        EXPECT_EQ(loaded.Status, LoadStatus::Loaded);
        const QByteArray bytes = ReadBytes(path);
        // Anything other than one whole version means a rewrite was left half done.
        ASSERT_TRUE(bytes == versions[0] || bytes == versions[1]) << "kill " << kill << " left a mix";
        EXPECT_FALSE(Exists(RewriteJournalPath(path)));
    }
    // Kills fell in the middle of the writes in place.
    EXPECT_GT(putBack, 0);
}
#endif

} // namespace
} // namespace kadrix
