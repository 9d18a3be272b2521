// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file that exists but cannot be read (mode 0222, as a user the mode holds for, or
// larger than the program reads): reads give the defaults, and every write is refused without
// touching the file, so settings no one can see are never replaced by the few keys of one write.
#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/unprivileged.h"
#include <sys/stat.h>
#endif

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

bool Refused(const std::function<void()>& write)
{
    try {
        write();
    } catch (const SettingsWriteError&) {
        return true;
    }
    return false;
}

// Every kind of write the program makes; true when each of them was refused.
bool EveryWriteIsRefused(TIniFile& ini)
{
    const std::function<void()> writes[] = {
        [&] { WriteConfirm(ini, true); },
        [&] { WriteDBPath(ini, "/films/Other.dat"); },
        [&] { WriteColumnWidths(ini, {}); },
        [&] { WriteChoiceList(ini, kFormatsSection, "DivX", {"DVD"}); },
        [&] { ini.EraseSection("Formats"); },
        [&] {
            ini.BeginUpdate();
            WriteConfirm(ini, true);
            ini.EndUpdate();
        },
    };
    return std::all_of(std::begin(writes), std::end(writes), Refused);
}

const QByteArray kSettings = "[Prefs]\r\nconfirm=0\r\nDBPath=/films/Kadrix.dat\r\n[Formats]\r\ndefault=DVD\r\n";

// A file larger than any settings the program writes: the settings above, then zeros up to
// `size` bytes (a sparse file, cheap to make).
void WriteLargeSettings(const QString& path, qint64 size)
{
    WriteBytes(path, kSettings);
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

TEST(TooLargeSettings, AFileOver64MiBReadsAsDefaultsAndNoWriteTouchesIt)
{
    TempFolder folder;
    const QString path = folder.File("kadrix.ini");
    const qint64 size = kMaxSettingsFileBytes + (qint64(1) << 20);
    WriteLargeSettings(path, size);

    TIniFile ini(path);
    EXPECT_EQ(ini.UnreadableReason(), "The file is larger than 64 MiB");
    EXPECT_TRUE(ReadConfirm(ini));
    EXPECT_EQ(ReadDBPath(ini, "/program/"), "/program//Kadrix.dat");
    EXPECT_TRUE(ReadChoiceList(ini, kFormatsSection).isEmpty());
    EXPECT_TRUE(EveryWriteIsRefused(ini));
    QFile file(path);
    EXPECT_EQ(file.size(), size);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(kSettings.size()), kSettings);
}

TEST(TooLargeSettings, AWriteThatWouldMakeTheFileTooLargeIsRefusedLeavingItAlone)
{
    TempFolder folder;
    const QString path = folder.File("kadrix.ini");
    WriteBytes(path, kSettings);
    TIniFile ini(path);
    EXPECT_TRUE(Refused([&] { ini.WriteString("Notes", "long", QByteArray(kMaxSettingsFileBytes, 'x')); }));
    EXPECT_EQ(ReadBytes(path), kSettings);
    EXPECT_FALSE(ReadConfirm(ini));
}

#ifndef _WIN32

TEST(UnreadableSettings, ReadsGiveDefaultsAndEveryWriteIsRefusedLeavingTheFileAlone)
{
    TempFolder folder;
    // The folder is open to everyone, so nothing but the file's own mode stands in a write's way.
    ASSERT_EQ(chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
    const QString path = folder.File("kadrix.ini");
    const QByteArray bytes = kSettings;
    WriteBytes(path, bytes);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0222), 0);

    const std::optional<int> exitCode = test::ExitCodeAsUnprivilegedUser([&] {
        TIniFile ini(path);
        if (!ReadConfirm(ini) || ReadDBPath(ini, "/program/") != "/program//Kadrix.dat")
            return 1;
        if (!ini.UnreadableReason().contains("ermission"))
            return 3;
        return EveryWriteIsRefused(ini) ? 0 : 2;
    });
    ASSERT_TRUE(exitCode.has_value());
    if (*exitCode == test::kNoUnprivilegedUser)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(*exitCode, 0);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0644), 0);
    EXPECT_EQ(ReadBytes(path), bytes);
}
#endif

} // namespace
} // namespace kadrix
