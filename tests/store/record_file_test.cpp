// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/file_paths.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "support/unusual_files.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#include <sys/stat.h>
#endif

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace kadrix {
namespace {

using test::Exists;
using test::PathOfLength;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Records of 10 bytes keep the test files short and easy to build from Record.
constexpr int kSize = 10;

QByteArray Record(char fill)
{
    return QByteArray(kSize, fill);
}

// The limit is counted in Windows-1251 bytes: 259 pass and 260 fail. An empty path is never
// openable.
TEST(RecordFile, PathIsOpenableWhenNotEmptyAndAtMost259Windows1251Bytes)
{
    EXPECT_FALSE(IsOpenablePath(""));
    EXPECT_TRUE(IsOpenablePath(QString(259, 'a')));
    EXPECT_FALSE(IsOpenablePath(QString(260, 'a')));
    // Cyrillic letters are one byte each in Windows-1251, though two in UTF-8.
    EXPECT_TRUE(IsOpenablePath(QString(259, QChar(0x0416))));
}

// Only regular files count: a folder or a missing path gives false.
TEST(RecordFile, FileExistsForFilesButNotForFoldersOrMissingPaths)
{
    TempFolder folder;
    WriteBytes(folder.File("a.dat"), "");
    EXPECT_TRUE(FileExists(folder.File("a.dat")));
    EXPECT_FALSE(FileExists(folder.Path()));
    EXPECT_FALSE(FileExists(folder.File("missing.dat")));
}

// After every failed Open the file is closed, reports AtEnd and refuses writes. No file is
// created, and Create leaves an existing folder as it was.
TEST(RecordFile, RefusesToOpenWhatIsNotAnOpenableFileAndCreatesNothing)
{
    TempFolder folder;
    const QString longPath = PathOfLength(folder, 260);
    const QString underAFile = test::PathUnderAFile(folder);
    struct Case {
        const char* what;
        QString path;
        RecordFile::Mode mode;
    };
    const Case cases[] = {
        {"missing, read-write", folder.File("missing.dat"), RecordFile::Mode::ReadWrite},
        {"missing, read-only", folder.File("missing.dat"), RecordFile::Mode::ReadOnly},
        {"folder, read-write", folder.Path(), RecordFile::Mode::ReadWrite},
        {"folder, read-only", folder.Path(), RecordFile::Mode::ReadOnly},
        {"folder, create", folder.Path(), RecordFile::Mode::Create},
        {"under a file, create", underAFile, RecordFile::Mode::Create},
        {"260 bytes, create", longPath, RecordFile::Mode::Create},
        {"empty, create", QString(), RecordFile::Mode::Create},
    };
    for (const Case& c : cases) {
        RecordFile file(kSize);
        EXPECT_FALSE(file.Open(c.path, c.mode)) << c.what;
        EXPECT_FALSE(file.IsOpen()) << c.what;
        EXPECT_TRUE(file.AtEnd()) << c.what;
        EXPECT_FALSE(file.Write(Record('x').constData())) << c.what;
    }
    EXPECT_FALSE(Exists(folder.File("missing.dat")));
    EXPECT_FALSE(Exists(longPath));
    EXPECT_TRUE(QFileInfo(folder.Path()).isDir());
}

// Create on a 259-byte path, the longest openable one, truncates the existing 20 bytes to an empty
// file.
TEST(RecordFile, CreateOpensAPathOf259BytesAndEmptiesAnExistingFile)
{
    TempFolder folder;
    const QString path = PathOfLength(folder, 259);
    WriteBytes(path, Record('a') + Record('b'));

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::Create));
    EXPECT_EQ(file.RecordCount(), 0);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), QByteArray());
}

// The 34-byte file holds three whole records; the 4-byte tail is not counted. From record 1, a
// read of up to 5 records returns 2 and leaves the position at 3, the end, where a read returns 0.
// Seeking to 4, past the record count, fails.
TEST(RecordFile, CountsWholeRecordsOnlyAndReadsThemInBlocks)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a') + Record('b') + Record('c') + "tail");

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadOnly));
    EXPECT_EQ(file.RecordCount(), 3);
    ASSERT_TRUE(file.Seek(1));
    std::vector<char> buffer(5 * kSize);
    EXPECT_EQ(file.Read(buffer.data(), 5), 2);
    EXPECT_EQ(QByteArray(buffer.data(), 2 * kSize), Record('b') + Record('c'));
    EXPECT_EQ(file.Position(), 3);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Read(buffer.data(), 5), 0);
    EXPECT_FALSE(file.Seek(4));
    EXPECT_TRUE(file.Close());
}

// The records a reader gives, block by block: "first:records" for each block.
QString ReadBlocks(RecordReader& reader)
{
    QString blocks;
    // Next loads the next block. First is the index of its first record, and each record's first
    // byte is its fill letter. The final trim drops the last separator space.
    while (reader.Next()) {
        blocks += QString::number(reader.First()) + QLatin1Char(':');
        for (std::int64_t i = 0; i < reader.Count(); ++i)
            blocks += QLatin1Char(reader.Record(i)[0]);
        blocks += QLatin1Char(' ');
    }
    return blocks.trimmed();
}

// "most" caps the records in each block, and "end" is an exclusive record index. From 1, with 2
// per block and the end at 4, the blocks are "1:bc 3:d". An end of 9, past the five records, stops
// at the file's end. Starting at 5, the record count, gives no block.
TEST(RecordReader, ReadsWholeRecordsInBlocksFromThePositionToAnEndOrTheFileEnd)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a') + Record('b') + Record('c') + Record('d') + Record('e') + "tail");
    const struct {
        const char* what;
        std::int64_t from;
        std::int64_t most;
        std::int64_t end;
        const char* blocks;
    } cases[] = {
        {"to the file's end, the partial record left out", 0, 2, RecordReader::kToTheEnd, "0:ab 2:cd 4:e"},
        {"from a later record", 3, 4, RecordReader::kToTheEnd, "3:de"},
        {"to a fixed record", 1, 2, 4, "1:bc 3:d"},
        {"an end past the file's records", 0, 8, 9, "0:abcde"},
        {"nothing left", 5, 2, RecordReader::kToTheEnd, ""},
    };
    for (const auto& c : cases) {
        RecordFile file(kSize);
        ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadOnly));
        ASSERT_TRUE(file.Seek(c.from));
        RecordReader reader(file, kSize, c.most, c.end);
        EXPECT_EQ(ReadBlocks(reader), QString::fromLatin1(c.blocks)) << c.what;
        EXPECT_FALSE(reader.Failed()) << c.what;
    }
}

// Record c is appended after the first block has been read. A reader with kToTheEnd, which is
// negative as the expectation shows, still reaches it. A fixed end of 2 stops before it.
TEST(RecordReader, FollowsAFileThatGrowsToItsEndButNotPastAFixedEnd)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a') + Record('b'));
    for (const std::int64_t end : {RecordReader::kToTheEnd, std::int64_t(2)}) {
        WriteBytes(path, Record('a') + Record('b'));
        RecordFile file(kSize);
        ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadOnly));
        RecordReader reader(file, kSize, 1, end);
        ASSERT_TRUE(reader.Next());
        QFile grown(path);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        grown.write(Record('c'));
        grown.close();
        QString read(QLatin1Char(reader.Record(0)[0]));
        while (reader.Next())
            read += QLatin1Char(reader.Record(0)[0]);
        EXPECT_EQ(read, end < 0 ? QStringLiteral("abc") : QStringLiteral("ab")) << end;
    }
}

// The third argument is left out here. On a failing read the reader gives no block, reports Failed
// with a count of zero, and the file keeps an error text.
TEST(RecordReader, StopsAtAFailedRead)
{
    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(test::FileThatFailsToRead(), RecordFile::Mode::ReadOnly));
    RecordReader reader(file, kSize, 4);
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_FALSE(file.ErrorString().isEmpty());
}

// Writing at record 0 overwrites it and moves the position to 1. Seeking to RecordCount, 2, writes
// at byte 20 over the 4-byte "tail", so the file ends exactly after the new record, at 30 bytes.
TEST(RecordFile, WritesOverARecordAndAtTheEndOfTheLastWholeRecord)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a') + Record('b') + "tail");

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadWrite));
    ASSERT_TRUE(file.Seek(0));
    EXPECT_TRUE(file.Write(Record('x').constData()));
    EXPECT_EQ(file.Position(), 1);
    ASSERT_TRUE(file.Seek(file.RecordCount()));
    EXPECT_TRUE(file.Write(Record('y').constData()));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), Record('x') + Record('b') + Record('y'));
}

// The refused write is also reported by Close, and the file keeps its bytes.
TEST(RecordFile, ReadOnlyFileTakesNoWrites)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a'));

    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadOnly));
    EXPECT_FALSE(file.Write(Record('x').constData()));
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(ReadBytes(path), Record('a'));
}

#ifndef _WIN32
// The 15-byte limit falls inside the record written at bytes 10 to 20. The failure may show up at
// Write or only at Close, so the test only asks that the two are not both reported as successful.
TEST(RecordFile, CloseReportsWritesThatNeverReachedTheDisk)
{
    TempFolder folder;
    const QString path = folder.File("a.dat");
    WriteBytes(path, Record('a'));
    RecordFile file(kSize);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadWrite));
    const test::FileSizeLimit limit(kSize + kSize / 2);   // the disk fills inside the new record
    ASSERT_TRUE(file.Seek(1));
    const bool written = file.Write(Record('x').constData());
    const bool closed = file.Close().Ok();
    EXPECT_FALSE(written && closed);
}

// Devices and a named pipe are special and cannot be opened in any mode. A regular file, a
// symbolic link to one, a folder and a missing path are not special.
TEST(RecordFile, DevicesAndPipesAreNeverOpened)
{
    TempFolder folder;
    const QString pipe = folder.File("pipe.dat");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    for (const QString& path : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), QStringLiteral("/dev/full"), pipe}) {
        EXPECT_TRUE(IsSpecialFile(path)) << path.toStdString();
        for (const RecordFile::Mode mode : {RecordFile::Mode::ReadWrite, RecordFile::Mode::ReadOnly, RecordFile::Mode::Create}) {
            RecordFile file(kSize);
            EXPECT_FALSE(file.Open(path, mode)) << path.toStdString() << " mode " << int(mode);
        }
    }
    WriteBytes(folder.File("a.dat"), Record('a'));
    ASSERT_TRUE(QFile::link(folder.File("a.dat"), folder.File("link.dat")));
    for (const QString& path : {folder.File("a.dat"), folder.File("link.dat"), folder.Path(), folder.File("missing.dat")})
        EXPECT_FALSE(IsSpecialFile(path)) << path.toStdString();
}
#endif

// This file cannot be opened for writing. Opened read-only, it reports records, but reading one
// returns -1.
TEST(RecordFile, ReportsAFailedRead)
{
    RecordFile file(kSize);
    EXPECT_FALSE(file.Open(test::FileThatFailsToRead(), RecordFile::Mode::ReadWrite));
    ASSERT_TRUE(file.Open(test::FileThatFailsToRead(), RecordFile::Mode::ReadOnly));
    ASSERT_GT(file.RecordCount(), 0);
    std::vector<char> buffer(kSize);
    EXPECT_EQ(file.Read(buffer.data(), 1), -1);
}

// The file is 5 GiB + 3 = 5368709123 bytes: 11904011 whole 451-byte records and a 162-byte tail.
// The last record starts at byte 5368708961, past 2^32. Writing at the record count overwrites the
// tail, so the file ends at (records + 1) × 451 bytes.
TEST(RecordFile, ReachesRecordsBeyondFourGibibytes)
{
    TempFolder folder;
    const QString path = folder.File("big.dat");
    constexpr int kRecord = 451;
    const qint64 size = (qint64(5) << 30) + 3;   // sparse: only the written record takes space
    {
        QFile big(path);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(size));
    }
    const std::int64_t records = size / kRecord;
    const QByteArray record(kRecord, 'r');

    RecordFile file(kRecord);
    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadWrite));
    EXPECT_EQ(file.RecordCount(), records);
    ASSERT_TRUE(file.Seek(records));
    EXPECT_TRUE(file.Write(record.constData()));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(QFileInfo(path).size(), (records + 1) * kRecord);

    ASSERT_TRUE(file.Open(path, RecordFile::Mode::ReadOnly));
    ASSERT_TRUE(file.Seek(records));
    QByteArray readBack(kRecord, '\0');
    EXPECT_EQ(file.Read(readBack.data(), 1), 1);
    EXPECT_EQ(readBack, record);
    EXPECT_TRUE(file.AtEnd());
}

} // namespace
} // namespace kadrix
