// SPDX-License-Identifier: GPL-3.0-or-later
// A settings path that names a named pipe, a symbolic-link loop or a 4000-byte path: reads give
// the defaults, writes are refused with the usual error or make a plain file, nothing waits.
#include "settings/ini_file.h"
#include "support/unusual_files.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/child_process.h"
#include <sys/stat.h>
#endif

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::TempFolder;

#ifndef _WIN32
// Reads the defaults; a write either is refused with the usual error or leaves a plain settings
// file that holds the value.
bool ReadsDefaultsAndWritesSafely(const QString& path)
{
    TIniFile ini(path);
    if (ini.ReadString("Prefs", "DBPath", "default") != "default" || !ini.ReadSection("Prefs").isEmpty())
        return false;
    try {
        ini.WriteString("Prefs", "DBPath", "written");
    } catch (const SettingsWriteError& error) {
        return error.Message() == "Unable to write to " + path;
    }
    return QFileInfo(path).isFile() && ini.ReadString("Prefs", "DBPath", {}) == "written";
}

TEST(HostileSettingsPaths, ALinkLoopOrA4000BytePathReadsDefaultsAndWritesSafely)
{
    TempFolder folder;
    const QString loop = folder.File("kadrix.ini");
    ASSERT_TRUE(QFile::link(folder.File("other.ini"), loop));
    ASSERT_TRUE(QFile::link(loop, folder.File("other.ini")));

    EXPECT_TRUE(ReadsDefaultsAndWritesSafely(loop));
    EXPECT_TRUE(ReadsDefaultsAndWritesSafely(test::PathOfLength(folder, 4000)));
}

TEST(HostileSettingsPaths, ANamedPipeReadsDefaultsAndNothingWaitsOnIt)
{
    TempFolder folder;
    const QString pipe = folder.File("kadrix.ini");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    const std::optional<int> exitCode = test::ExitCodeInChild(
        [&] { return ReadsDefaultsAndWritesSafely(pipe) ? 0 : 1; }, std::chrono::seconds(5));
    ASSERT_TRUE(exitCode.has_value()) << "the settings engine still waits after 5 s";
    EXPECT_EQ(*exitCode, 0);
}
#endif

} // namespace
} // namespace kadrix
