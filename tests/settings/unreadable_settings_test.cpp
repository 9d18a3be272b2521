// A settings file that exists but cannot be read (mode 0222, as a user the mode holds for): reads
// give the defaults, and every write is refused without touching the file, so settings no one can
// see are never replaced by the few keys of one write.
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

#include <functional>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

#ifndef _WIN32
bool Refused(const std::function<void()>& write)
{
    try {
        write();
    } catch (const SettingsWriteError&) {
        return true;
    }
    return false;
}

TEST(UnreadableSettings, ReadsGiveDefaultsAndEveryWriteIsRefusedLeavingTheFileAlone)
{
    TempFolder folder;
    // The folder is open to everyone, so nothing but the file's own mode stands in a write's way.
    ASSERT_EQ(chmod(QFile::encodeName(folder.Path()).constData(), 0777), 0);
    const QString path = folder.File("kadrix.ini");
    const QByteArray bytes = "[Prefs]\r\nconfirm=0\r\nDBPath=/films/Kadrix.dat\r\n[Formats]\r\ndefault=DVD\r\n";
    WriteBytes(path, bytes);
    ASSERT_EQ(chmod(QFile::encodeName(path).constData(), 0222), 0);

    const std::optional<int> exitCode = test::ExitCodeAsUnprivilegedUser([&] {
        TIniFile ini(path);
        if (!ReadConfirm(ini) || ReadDBPath(ini, "/program/") != "/program//Kadrix.dat")
            return 1;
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
        int refused = 0;
        for (const auto& write : writes)
            refused += Refused(write) ? 1 : 0;
        return refused == int(std::size(writes)) ? 0 : 2;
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
