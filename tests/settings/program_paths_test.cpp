// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/program_paths.h"

#include "settings/ini_file.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cctype>
#include <ostream>
#include <string>

namespace kadrix {
namespace {

// "base/kadrix/" gives "base/kadrix//kadrix.ini" and "base/kadrix//Kadrix.dat". A separator is
// always added, and the settings name is lower case while the catalogue name is capitalised.
TEST(ProgramPaths, FilesNamedAfterTheFolderWithTheSeparatorDoubled)
{
    const QString sep = QDir::separator();
    const QString folder = "base" + sep + "kadrix" + sep;
    EXPECT_EQ(IniPathFor(folder), "base" + sep + "kadrix" + sep + sep + "kadrix.ini");
    EXPECT_EQ(DefaultCataloguePath(folder), "base" + sep + "kadrix" + sep + sep + "Kadrix.dat");
}

TEST(ProgramPaths, ProgramFolderIsTheExecutablesFolderEndingInTheSeparator)
{
    const QString folder = ProgramFolder();
    ASSERT_TRUE(folder.endsWith(QDir::separator()));
    // The folder is turned back to '/' separators before QFileInfo resolves it, and both sides are
    // compared canonically so links and relative parts cannot make them differ.
    EXPECT_EQ(QFileInfo(QDir::fromNativeSeparators(folder)).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

TEST(ProgramPaths, SettingsPathWithTheDoubledSeparatorIsWrittenAndReadInTheFolder)
{
    test::TempFolder temp;
    // A settings path that holds the separator twice still names kadrix.ini directly inside the
    // folder, as the bytes read from temp.File show.
    TIniFile ini(IniPathFor(QDir::toNativeSeparators(temp.Path()) + QDir::separator()));
    ini.WriteString("Prefs", "year", "1999");
    EXPECT_EQ(ini.ReadString("Prefs", "year", {}), "1999");
    EXPECT_EQ(test::ReadBytes(temp.File("kadrix.ini")), "[Prefs]\r\nyear=1999\r\n");
}

#ifndef _WIN32
// Where the settings file and the default catalogue go, by the program folder's kind.
struct FolderCase {
    // The case name, printed by PrintTo and turned into the test name.
    const char* Kind;
    // Whether the program folder is made read-only for this process.
    bool ReadOnly;
    // Whether kadrix.ini is put in the program folder beforehand.
    bool HoldsIni;
    bool IsInstallFolder;  // named as the install folder through a symbolic link
    // The expected choice: true for the user's folders, false for portable use beside the program.
    bool Installed;
};

// Lets gtest print a case by its Kind instead of its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.Kind;
}

class ProgramFolderChoice : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramFolderChoice, PortableBesideTheProgramInstalledInTheUsersFolders)
{
    const FolderCase& c = GetParam();
    test::ReadOnlyFolder program;
    test::TempFolder elsewhere;
    // The settings file is written before the folder is made read-only, since it could not be
    // written afterwards.
    if (c.HoldsIni)
        test::WriteBytes(program.File("kadrix.ini"), "[Prefs]\r\nconfirm=0\r\n");
    // By default the install folder is a path that does not exist, so the program folder is not
    // the install folder.
    QString installFolder = elsewhere.File("bin");
    if (c.IsInstallFolder) {
        installFolder = elsewhere.File("linked-bin");
        // The link gives the program folder a second name. ChooseProgramFolders must recognise it
        // as the install folder through that name.
        ASSERT_TRUE(QFile::link(program.Path(), installFolder));
    }
    // The read-only cases run only when MakeReadOnly reports the folder as read-only for this
    // process itself.
    if (c.ReadOnly && program.MakeReadOnly() != test::ReadOnlyFor::ThisProcess)
        GTEST_SKIP() << "no read-only folder for this process: " << program.RefusedReason().toStdString()
                     << " (the program tests run the program as an unprivileged user instead)";

    // Neither user folder exists yet. An installed choice must create both, while a portable one
    // must leave them absent.
    const QString settings = elsewhere.File("config/Kadrix");
    const QString data = elsewhere.File("share/Kadrix");
    const ProgramFolders chosen = ChooseProgramFolders(program.Path(), installFolder, settings, data);

    const QString sep = QDir::separator();
    EXPECT_EQ(chosen.Installed, c.Installed) << c.Kind;
    if (c.Installed) {
        // The user's folders end without a separator: the paths built from them hold one.
        EXPECT_EQ(chosen.Settings, QDir::toNativeSeparators(settings)) << c.Kind;
        EXPECT_EQ(chosen.Data, QDir::toNativeSeparators(data)) << c.Kind;
        EXPECT_EQ(IniPathFor(chosen.Settings), QDir::toNativeSeparators(settings + "/kadrix.ini")) << c.Kind;
        EXPECT_EQ(DefaultCataloguePath(chosen.Data), QDir::toNativeSeparators(data + "/Kadrix.dat")) << c.Kind;
        EXPECT_TRUE(QFileInfo(settings).isDir()) << c.Kind << ": the settings folder is created";
        EXPECT_TRUE(QFileInfo(data).isDir()) << c.Kind << ": the data folder is created";
    } else {
        EXPECT_EQ(chosen.Settings, QDir::toNativeSeparators(program.Path()) + sep) << c.Kind;
        EXPECT_EQ(chosen.Data, chosen.Settings) << c.Kind;
        EXPECT_FALSE(test::Exists(settings)) << c.Kind << ": no user folder for a portable program";
        EXPECT_FALSE(test::Exists(data)) << c.Kind << ": no user folder for a portable program";
    }
}

// As the cases show, a portable folder is writable or already holds kadrix.ini. A read-only folder
// without the file, or the install folder however it is set up, gives the user's folders.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProgramFolderChoice,
    ::testing::Values(FolderCase{"writable folder", false, false, false, false},
                      FolderCase{"writable folder holding kadrix.ini", false, true, false, false},
                      FolderCase{"read-only folder holding kadrix.ini", true, true, false, false},
                      FolderCase{"read-only folder without kadrix.ini", true, false, false, true},
                      FolderCase{"the install folder, writable, holding kadrix.ini", false, true, true, true},
                      FolderCase{"the install folder, read-only", true, false, true, true}),
    [](const ::testing::TestParamInfo<FolderCase>& info) {
        // gtest parameter names take only letters, digits and '_', so every other character of the
        // Kind becomes '_'.
        std::string name = info.param.Kind;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        }
        return name;
    });

TEST(ProgramPaths, AnUnsetOrEmptyHomeIsTakenFromTheUserDatabase)
{
    // The HOME value at the start, put back at the end.
    const QByteArray saved = qgetenv("HOME");
    // The home folder recorded for this user in the system's user database.
    const passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir || user->pw_dir[0] == '\0')
        GTEST_SKIP() << "this user has no home folder in the user database";
    // Runs twice: once with HOME removed and once with HOME set but empty.
    for (const bool unset : {true, false}) {
        if (unset)
            qunsetenv("HOME");
        else
            qputenv("HOME", "");
        // Either way UseHomeFolder succeeds and fills HOME from the user database.
        EXPECT_TRUE(UseHomeFolder()) << unset;
        EXPECT_EQ(qgetenv("HOME"), QByteArray(user->pw_dir)) << unset;
        // Qt's home location then is not the root folder, unless the user database names the root
        // as this user's home.
        EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) != QStringLiteral("/")
                    || QByteArray(user->pw_dir) == "/")
            << unset;
    }
    // A HOME that is already set is left as it is.
    qputenv("HOME", "/somewhere/else");
    EXPECT_TRUE(UseHomeFolder());
    EXPECT_EQ(qgetenv("HOME"), "/somewhere/else") << "a HOME that is set is kept";
    qputenv("HOME", saved);
}
#endif

} // namespace
} // namespace kadrix
