// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file survives the program being killed while it writes, and a disk with no room
// for the new file: it is always one whole file, the one before a write or the one after it.
#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include "support/small_file_system.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;

#ifndef _WIN32
using Keys = QList<std::pair<QByteArray, QByteArray>>;

// Seventeen column widths, all from one set.
Keys Widths(int base)
{
    Keys keys;
    for (int column = 0; column < 17; ++column)
        keys.append({QByteArray::number(column), QByteArray::number(base + column)});
    return keys;
}

// A settings file with a long list beside the widths, so that each write takes a while.
void WriteStartingFile(TIniFile& ini)
{
    QList<QByteArray> formats;
    for (int i = 0; i < 300; ++i)
        formats.append("Format " + QByteArray::number(i) + QByteArray(50, 'f'));
    WriteChoiceList(ini, kFormatsSection, "DivX", formats);
    ini.WriteString("Prefs", "DBPath", "/home/user/Kadrix.dat");
    ini.ReplaceSection("ColWidth", Widths(100));
}

// The file's bytes with the widths of one set, as one write leaves it.
QByteArray FileWithWidths(int base)
{
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    WriteStartingFile(ini);
    ini.ReplaceSection("ColWidth", Widths(base));
    return ReadBytes(ini.FileName());
}

TEST(SettingsCrashSafety, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole)
{
    const QByteArray setA = FileWithWidths(100);
    const QByteArray setB = FileWithWidths(200);
    ASSERT_NE(setA, setB);
    TempFolder folder;
    TIniFile ini(folder.File("kadrix.ini"));
    WriteStartingFile(ini);
    ASSERT_EQ(ReadBytes(ini.FileName()), setA);

    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> delayMicroseconds(0, 20000);
    QByteArray file = setA;
    int changes = 0;
    // 200 kills at random moments; on a machine so loaded that none of them let a write finish,
    // a few more after longer waits, so that finished writes are among the moments tried.
    for (int kill = 0; kill < 200 || (changes == 0 && kill < 220); ++kill) {
        // Each writer starts with the other set, so every write it finishes changes the file.
        const int first = file == setA ? 200 : 100;
        const pid_t writer = test::StartChild([&] {
            for (int base = first;; base = 300 - base)
                ini.ReplaceSection("ColWidth", Widths(base));
        });
        ASSERT_GT(writer, 0);
        const int delay = kill < 200 ? delayMicroseconds(random) : 250000;
        std::this_thread::sleep_for(std::chrono::microseconds(delay));
        ASSERT_TRUE(test::KillChild(writer)) << "the writer stopped by itself at kill " << kill;

        const QByteArray before = file;
        file = ReadBytes(ini.FileName());
        ASSERT_TRUE(file == setA || file == setB) << "kill " << kill << " left " << file.size() << " bytes";
        changes += file != before ? 1 : 0;
    }
    // Some writers finished a write before they were killed (each takes a few milliseconds).
    EXPECT_GT(changes, 0);
}

TEST(SettingsOnAFullDisk, AWriteWithNoRoomLeftIsRefusedAndTheOldFileStaysWhole)
{
    test::SmallFileSystem disk(64);
    if (!disk.IsMounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.RefusedReason().toStdString()
                     << "); the size-cap test of the settings engine stands in for a full disk";
    const QString path = disk.File("kadrix.ini");
    TIniFile ini(path);
    ini.WriteString("Prefs", "DBPath", "/home/user/Kadrix.dat");
    ini.ReplaceSection("ColWidth", Widths(100));
    const QByteArray before = ReadBytes(path);
    disk.Fill();

    EXPECT_THROW(ini.ReplaceSection("ColWidth", Widths(200)), SettingsWriteError);
    EXPECT_THROW(ini.WriteString("Prefs", "country", "Россия"), SettingsWriteError);
    EXPECT_THROW(ini.EraseSection("ColWidth"), SettingsWriteError);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              (QStringList{"filler", "kadrix.ini"}));

    disk.Free();
    ini.ReplaceSection("ColWidth", Widths(200));
    EXPECT_EQ(ini.ReadInteger("ColWidth", "16", 0), 216);
}
#endif

} // namespace
} // namespace kadrix
