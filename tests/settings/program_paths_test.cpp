#include "settings/program_paths.h"

#include "settings/ini_file.h"
#include "support/test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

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
    EXPECT_EQ(QFileInfo(QDir::fromNativeSeparators(folder)).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationFilePath()).canonicalPath());
}

TEST(ProgramPaths, SettingsPathWithTheDoubledSeparatorIsWrittenAndReadInTheFolder)
{
    test::TempFolder temp;
    TIniFile ini(IniPathFor(QDir::toNativeSeparators(temp.Path()) + QDir::separator()));
    ini.WriteString("Prefs", "year", "1999");
    EXPECT_EQ(ini.ReadString("Prefs", "year", {}), "1999");
    EXPECT_EQ(test::ReadBytes(temp.File("kadrix.ini")), "[Prefs]\r\nyear=1999\r\n");
}

} // namespace
} // namespace kadrix
