// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/preferences.h"

#include "settings/program_paths.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;

// A program folder (ending in the separator) with its settings path, the file not yet there.
struct ProgramFixture {
    // Members are built in the order they are declared, so the folder exists before programFolder,
    // iniPath and ini are derived from it.
    TempFolder folder;
    // The folder path is made native and given a trailing separator.
    QString programFolder = QDir::toNativeSeparators(folder.Path()) + QDir::separator();
    // IniPathFor adds a separator of its own, so this settings path holds the separator twice.
    QString iniPath = IniPathFor(programFolder);
    // Building the object reads nothing into being: the file stays absent until a write.
    TIniFile ini{iniPath};
};

// With no settings file, every preference reads as its default and reading never creates the file.
TEST(PreferencesDefaults, FirstRunWithoutSettingsFileReadsTheDefaults)
{
    ProgramFixture f;
    EXPECT_TRUE(ReadConfirm(f.ini));
    // The default catalogue sits in the program folder, again with the separator doubled, since
    // the folder already ends in one.
    EXPECT_EQ(ReadDBPath(f.ini, f.programFolder), f.programFolder + QDir::separator() + "Kadrix.dat");
    EXPECT_EQ(ReadMediaPreset(f.ini), 1);
    EXPECT_EQ(ReadCountryPreset(f.ini), "");
    EXPECT_EQ(ReadYearPreset(f.ini), "");
    EXPECT_FALSE(ReadColourColumns(f.ini));
    // Checks every column from 0 to kColumnCount - 1: the width defaults to 50 and no column is
    // chosen for export.
    for (int column = 0; column < kColumnCount; ++column) {
        EXPECT_EQ(ReadColumnWidth(f.ini, column), 50) << column;
        EXPECT_FALSE(ReadExportColumnChosen(f.ini, column)) << column;
    }
    EXPECT_FALSE(test::Exists(f.iniPath));
}

TEST(PreferencesDefaults, DefaultCataloguePathKeepsCharactersOutsideWindows1251)
{
    // The program folder holds characters that Windows-1251 has no code for. The default path must
    // come back exactly as DefaultCataloguePath builds it, not re-encoded.
    const QString folder = QString::fromUtf8("/home/用户/");
    TempFolder temp;
    const TIniFile ini(temp.File("kadrix.ini"));
    EXPECT_EQ(ReadDBPath(ini, folder), DefaultCataloguePath(folder));
}

// Keys go under their section in the order they are first written, and sections follow in the same
// way. Lines end in CRLF, booleans are stored as 0 or 1, and text is stored in Windows-1251 (as W
// gives it).
TEST(PreferencesKeys, EveryKeyIsWrittenUnderItsOwnSectionAndName)
{
    ProgramFixture f;
    WriteConfirm(f.ini, false);
    WriteDBPath(f.ini, QString::fromUtf8("D:\\Фильмы\\Kadrix.dat"));
    WriteMediaPreset(f.ini, 3);
    WriteCountryPreset(f.ini, W("Россия"));
    WriteYearPreset(f.ini, "1999");
    WriteColourColumns(f.ini, true);
    WriteColumnWidth(f.ini, 0, 120);
    WriteColumnWidth(f.ini, 16, 7);
    WriteExportColumnChosen(f.ini, 4, true);
    WriteExportColumnChosen(f.ini, 16, false);

    // The exact bytes pin the section names, the key names and the layout.
    EXPECT_EQ(ReadBytes(f.iniPath), "[Prefs]\r\n"
                                    "confirm=0\r\n" +
                                        W("DBPath=D:\\Фильмы\\Kadrix.dat\r\n") +
                                        "cds=3\r\n" +
                                        W("country=Россия\r\n") +
                                        "year=1999\r\n"
                                        "colorcols=1\r\n"
                                        "[ColWidth]\r\n"
                                        "0=120\r\n"
                                        "16=7\r\n"
                                        "[htmlfiles]\r\n"
                                        "4=1\r\n"
                                        "16=0\r\n");

    EXPECT_FALSE(ReadConfirm(f.ini));
    EXPECT_EQ(ReadDBPath(f.ini, f.programFolder), QString::fromUtf8("D:\\Фильмы\\Kadrix.dat"));
    EXPECT_EQ(ReadMediaPreset(f.ini), 3);
    EXPECT_EQ(ReadCountryPreset(f.ini), W("Россия"));
    EXPECT_EQ(ReadYearPreset(f.ini), "1999");
    EXPECT_TRUE(ReadColourColumns(f.ini));
    EXPECT_EQ(ReadColumnWidth(f.ini, 0), 120);
    // Column 1 was never written, so its width reads as the default 50 while its neighbours keep
    // their stored values.
    EXPECT_EQ(ReadColumnWidth(f.ini, 1), 50);
    EXPECT_EQ(ReadColumnWidth(f.ini, 16), 7);
    EXPECT_TRUE(ReadExportColumnChosen(f.ini, 4));
    EXPECT_FALSE(ReadExportColumnChosen(f.ini, 16));
}

TEST(PreferencesKeys, HandEditedValuesReadByTheirRules)
{
    struct Case {
        QByteArray confirm;
        bool expected;
    };
    // Only a value that parses as the integer zero, "0" or the "$"-prefixed "$0", turns
    // confirmation off. Text that does not parse, an empty value and other numbers all read as
    // true.
    const Case cases[] = {{"abc", true}, {"0", false}, {"2", true}, {"", true}, {"$0", false}};
    ProgramFixture f;
    for (const Case& c : cases) {
        // Each case rewrites the file under the same TIniFile, which still sees the new bytes.
        // Section and key match whatever their case, and blanks around "=" are ignored.
        WriteBytes(f.iniPath, "[PREFS]\nConfirm = " + c.confirm + "\n");
        EXPECT_EQ(ReadConfirm(f.ini), c.expected) << '"' << c.confirm.toStdString() << '"';
    }

    WriteBytes(f.iniPath, "[ColWidth]\n0=wide\n1=$40\n[Prefs]\ncds=x\nDBPath=\n");
    // "wide" is no number, so the default 50 is read; "$40" parses with the "$" prefix as
    // hexadecimal, giving 64.
    EXPECT_EQ(ReadColumnWidth(f.ini, 0), 50);
    EXPECT_EQ(ReadColumnWidth(f.ini, 1), 64);
    // An unparsable cds falls back to media preset 1.
    EXPECT_EQ(ReadMediaPreset(f.ini), 1);
    EXPECT_EQ(ReadDBPath(f.ini, f.programFolder), "");  // a stored empty path is a path, not absent
}

// A width the table cannot take reads as the default, not as whatever the table would make of it.
TEST(PreferencesKeys, ColumnWidthsOutsideZeroTo32767ReadAsTheDefault)
{
    const struct {
        const char* stored;
        int read;
    } cases[] = {{"2147483647", 50}, {"-2147483648", 50}, {"100000000", 50}, {"32768", 50}, {"-1", 50},
                 {"32767", 32767}, {"0", 0}, {"120", 120}};
    ProgramFixture f;
    for (const auto& c : cases) {
        WriteBytes(f.iniPath, QByteArray("[ColWidth]\n3=") + c.stored + "\n");
        EXPECT_EQ(ReadColumnWidth(f.ini, 3), c.read) << c.stored;
    }
}

// A catalogue path is stored only when it reads back as the same name: Windows-1251 text, no line
// break, no blank at either end, and no longer than a value is read back.
TEST(PreferencesKeys, OnlyPathsThatReadBackUnchangedCanBeStored)
{
    const struct {
        const char* path;
        bool storable;
    } cases[] = {
        {"D:\\Фильмы\\Kadrix.dat", true},
        {"/home/ёж/a;b=c [d].dat", true},
        {"/films/Médiathèque.dat", false},
        {"/films/Ελληνικά.dat", false},
        {"/films/Kadrix.dat ", false},
        {"\tKadrix.dat", false},
        {"/films/a\r\nb.dat", false},
        {"", true},
    };
    // Each storable path is also written and read back through a fresh fixture, so no earlier
    // case's file mixes in.
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(CanStoreDBPath(path), c.storable) << c.path;
        if (!c.storable)
            continue;
        ProgramFixture f;
        WriteDBPath(f.ini, path);
        EXPECT_EQ(ReadDBPath(f.ini, f.programFolder), path) << c.path;
    }
    // The limit counts bytes. An ASCII 'a' takes one byte, so exactly kMaxValueBytes fits and one
    // more does not.
    EXPECT_TRUE(CanStoreDBPath(QString(kMaxValueBytes, 'a')));
    EXPECT_FALSE(CanStoreDBPath(QString(kMaxValueBytes + 1, 'a')));
}

TEST(PreferencesKeys, RefusedWriteThrowsWithTheSettingsPath)
{
    TempFolder folder;
    // A path under a regular file cannot be created, so every write to it fails.
    const QString path = test::PathUnderAFile(folder);
    TIniFile ini(path);
    try {
        WriteConfirm(ini, true);
        // Reached only when the write returned without throwing.
        ADD_FAILURE() << "no error";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + path);
    }
    // Each other kind of write is refused in the same way.
    EXPECT_THROW(WriteDBPath(ini, "x.dat"), SettingsWriteError);
    EXPECT_THROW(WriteColumnWidth(ini, 0, 10), SettingsWriteError);
    EXPECT_THROW(WriteExportColumnChosen(ini, 0, true), SettingsWriteError);
}

} // namespace
} // namespace kadrix
