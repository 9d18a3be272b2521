// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer's platform calls, on Linux and on Windows alike: the advisory lock of catalogue
// writes, the identity that tells a file from one that later takes its name, and (Windows) a
// whole-file write onto a file another program holds open.
#include "store/file/file_lock.h"
#include "store/file/file_paths.h"
#include "store/file/save_file.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>

#ifdef _WIN32
#include "store/file/windows_api.h"
#endif

namespace kadrix {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Two opens of one catalogue, as two copies of the program have them.
struct TwoOpens {
    explicit TwoOpens(const QString& path) : First(path), Second(path)
    {
        WriteBytes(path, QByteArray(451, 'x'));
        EXPECT_TRUE(First.open(QIODevice::ReadWrite));
        EXPECT_TRUE(Second.open(QIODevice::ReadWrite));
    }
    QFile First;
    QFile Second;
};

TEST(FileLock, TheSecondWriterWaitsForTheFirstThenGivesUpWithTheReasonAndTakesItOnceLetGo)
{
    TempFolder folder;
    // A Cyrillic name: the lock opens the file by its path on Windows.
    TwoOpens opens(folder.File(QString::fromUtf8("База.dat")));
    TFileLock first;
    ASSERT_TRUE(first.Acquire(opens.First, 0ms)) << first.IsHeld();
    ASSERT_TRUE(first.IsHeld());

    TFileLock second;
    const TFileStatus refused = second.Acquire(opens.Second, 100ms);
    EXPECT_FALSE(refused.Ok());
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(refused.Reason().startsWith(QStringLiteral("Another program kept the file locked")))
        << refused.Reason().toStdString();

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.Acquire(opens.Second, 100ms).Ok());
    EXPECT_TRUE(second.IsHeld());
    // The locked byte lies past the end: the file's own reads and writes never meet it.
    EXPECT_EQ(opens.First.readAll(), QByteArray(451, 'x'));
    EXPECT_TRUE(opens.First.seek(451));
    EXPECT_EQ(opens.First.write("y"), 1);
    EXPECT_TRUE(opens.First.flush());
}

TEST(FileIdentity, AFileCopiedOverInPlaceKeepsItsIdentityAndOneRenamedOntoItsNameHasAnother)
{
    TempFolder folder;
    const QString path = folder.File(QString::fromUtf8("Фильмы.dat"));
    WriteBytes(path, QByteArray(451, 'a'));
    const TFileIdentity before = ReadFileIdentity(path);
    ASSERT_TRUE(before.Known);

    // Written over in place, same size: the same file.
    WriteBytes(path, QByteArray(451, 'b'));
    EXPECT_TRUE(ReadFileIdentity(path).IsSameAs(before));

    // Another file put in its place under the same name: not the same file.
    const QString other = folder.File("other.dat");
    WriteBytes(other, QByteArray(451, 'a'));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_FALSE(ReadFileIdentity(path).IsSameAs(before));

    EXPECT_FALSE(ReadFileIdentity(folder.File("missing.dat")).Known);
}

#ifdef _WIN32
// The path as Windows writes it: drive letter and backslashes.
QString WindowsPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

TEST(WindowsFiles, AWholeFileWriteOntoAFileAnotherProgramHoldsOpenFailsAndLeavesItAsItWas)
{
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.Path()).mkdir(QString::fromUtf8("Фильмы")));
    const QString path = WindowsPath(folder.File(QString::fromUtf8("Фильмы/kadrix.ini")));
    WriteBytes(path, "[Prefs]\r\nconfirm=1\r\n");
    // Another program has the file open and lets others read and write it, but not replace it.
    const HANDLE held = CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto result = SaveWholeFile(path, [](QIODevice& device) { return device.write("[Prefs]\r\n") == 9; });
    CloseHandle(held);

    EXPECT_FALSE(bool(result));
    EXPECT_EQ(result.Path(), path);
    EXPECT_FALSE(result.Reason().isEmpty());
    EXPECT_EQ(ReadBytes(path), "[Prefs]\r\nconfirm=1\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"kadrix.ini"});
}

TEST(WindowsFiles, PathsWithADriveLetterBackslashesAndCyrillicNamesAreFilesLikeAnyOther)
{
    TempFolder folder;
    const QString path = WindowsPath(folder.File(QString::fromUtf8("База.dat")));
    ASSERT_TRUE(path.size() > 2 && path[1] == QLatin1Char(':') && path.contains(QLatin1Char('\\')));
    WriteBytes(path, QByteArray(451, 'x'));
    EXPECT_TRUE(IsUsableFilePath(path));
    EXPECT_TRUE(FileExists(path));
    EXPECT_FALSE(IsSpecialFile(path));
    EXPECT_TRUE(IsSameFile(path, QDir::fromNativeSeparators(path)));
    EXPECT_TRUE(ReadFileIdentity(path).IsSameAs(ReadFileIdentity(QDir::fromNativeSeparators(path))));
    EXPECT_EQ(ReadFileStamp(path).Size, 451);
    EXPECT_EQ(FileDiskBytes(path), 451);
}
#endif

} // namespace
} // namespace kadrix
