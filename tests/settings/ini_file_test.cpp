// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ini_file.h"

#include "support/file_size_limit.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Exists;
using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;

// A settings file in a fresh folder, optionally with initial bytes.
struct IniFixture {
    // Member order matters: path is built from folder, and ini from path.
    TempFolder folder;
    QString path = folder.File("kadrix.ini");
    TIniFile ini{path};

    IniFixture() = default;
    // The bytes are written after ini is built, yet later reads see them, so the object does not
    // fix the file's content when it is constructed.
    explicit IniFixture(const QByteArray& bytes) { WriteBytes(path, bytes); }
};

// --- Writing: the exact file text ------------------------------------------------------------

TEST(IniFileWrite, FirstWriteCreatesTheFileWithItsSection)
{
    IniFixture f;
    f.ini.WriteBool("Prefs", "confirm", true);
    // The first write creates both the file and the section, ending each line with CRLF.
    EXPECT_EQ(ReadBytes(f.path), "[Prefs]\r\nconfirm=1\r\n");
}

TEST(IniFileWrite, WritesAndErasesGiveTheExactFileText)
{
    // A comment before any section, a blank line, a key padded with spaces and a line that is
    // neither key nor header, all of which writes must keep.
    IniFixture f("; kept comment\r\n"
                 "[Prefs]\r\n"
                 "Confirm=1\r\n"
                 "\r\n"
                 "[Other]\r\n"
                 "  a = x \r\n"
                 "junk line\r\n");

    f.ini.WriteString("prefs", "CONFIRM", "0");       // in place, original spelling kept
    f.ini.WriteString("Prefs", "DBPath", "");         // new key after the section's last key
    f.ini.WriteInteger("ColWidth", "0", -75);         // new section at the end
    f.ini.WriteBool("OTHER", "b", true);              // after "a", before the junk line
    f.ini.WriteInteger("ColWidth", "1", 60);
    // Everything not written to stays byte for byte, including the padded "  a = x " line and the
    // junk line. New keys go after a section's last key, so the blank line and the junk line stay
    // at the section's end.
    EXPECT_EQ(ReadBytes(f.path), "; kept comment\r\n"
                                 "[Prefs]\r\n"
                                 "Confirm=0\r\n"
                                 "DBPath=\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "  a = x \r\n"
                                 "b=1\r\n"
                                 "junk line\r\n"
                                 "[ColWidth]\r\n"
                                 "0=-75\r\n"
                                 "1=60\r\n");

    // Erasing a section that isn't there changes nothing.
    f.ini.EraseSection("Missing");
    // The name matches ignoring case. The header, its keys and the junk line go, but the blank
    // line before [Other] stays.
    f.ini.EraseSection("other");
    // After the erase, the section is created again at the end of the file, with the spelling
    // given here.
    f.ini.WriteString("Other", "c", "y");
    EXPECT_EQ(ReadBytes(f.path), "; kept comment\r\n"
                                 "[Prefs]\r\n"
                                 "Confirm=0\r\n"
                                 "DBPath=\r\n"
                                 "\r\n"
                                 "[ColWidth]\r\n"
                                 "0=-75\r\n"
                                 "1=60\r\n"
                                 "[Other]\r\n"
                                 "c=y\r\n");
}

TEST(IniFileWrite, RewriteOfAnLfFileEndsEveryLineWithCrLf)
{
    // The last line has no line end. A rewrite ends every line, that one included, with CRLF.
    IniFixture f("[A]\nx=1\n; note\n[B]\ny=2");
    f.ini.WriteString("B", "z", "3");
    EXPECT_EQ(ReadBytes(f.path), "[A]\r\nx=1\r\n; note\r\n[B]\r\ny=2\r\nz=3\r\n");
}

TEST(IniFileWrite, KeyOrderIsTheOrderOfFirstWritesSinceTheLastErase)
{
    IniFixture f;
    f.ini.WriteString("S", "b", "1");
    f.ini.WriteString("S", "a", "2");
    // Writing b again changes its value in place, so it keeps its first position.
    f.ini.WriteString("S", "b", "3");
    EXPECT_EQ(f.ini.ReadSection("S"), (QList<QByteArray>{"b", "a"}));
    // After an erase, the order starts over from the next writes.
    f.ini.EraseSection("S");
    f.ini.WriteString("S", "a", "4");
    f.ini.WriteString("S", "b", "5");
    EXPECT_EQ(f.ini.ReadSection("S"), (QList<QByteArray>{"a", "b"}));
}

TEST(IniFileWrite, ReplaceSectionGivesTheTextOfAnEraseFollowedByWrites)
{
    const QByteArray start = "[Formats]\r\ndefault=Old\r\n7=Gone\r\n; note\r\n[Prefs]\r\ncds=2\r\n";
    IniFixture replaced(start);
    IniFixture stepwise(start);

    // The old section goes with its comment line, and the new one is added at the end with the
    // spelling given. The second "default" overwrites the first in place, so it still comes before
    // 0, and the newline in the value becomes a space.
    replaced.ini.ReplaceSection("FORMATS", {{"default", "DVD"}, {"0", "Div\nX"}, {"default", "VHS"}});
    stepwise.ini.EraseSection("FORMATS");
    stepwise.ini.WriteString("FORMATS", "default", "DVD");
    stepwise.ini.WriteString("FORMATS", "0", "Div\nX");
    stepwise.ini.WriteString("FORMATS", "default", "VHS");

    EXPECT_EQ(ReadBytes(replaced.path), "[Prefs]\r\ncds=2\r\n[FORMATS]\r\ndefault=VHS\r\n0=Div X\r\n");
    EXPECT_EQ(ReadBytes(replaced.path), ReadBytes(stepwise.path));
}

// With a second section of the same name, the writes after the erase go into that one.
TEST(IniFileWrite, ReplaceSectionOfARepeatedNameGivesTheTextOfAnEraseFollowedByWrites)
{
    // Two sections share a name ignoring case. The erase removes only the first one, so the later
    // writes find the second: key 1 is updated in place, and default is added after it, before the
    // comment.
    const QByteArray start = "[Formats]\r\ndefault=Old\r\n[Prefs]\r\ncds=2\r\n[formats]\r\n1=Second\r\n; end\r\n";
    IniFixture replaced(start);
    IniFixture stepwise(start);

    replaced.ini.ReplaceSection("Formats", {{"default", "DVD"}, {"1", "DivX"}});
    stepwise.ini.EraseSection("Formats");
    stepwise.ini.WriteString("Formats", "default", "DVD");
    stepwise.ini.WriteString("Formats", "1", "DivX");

    EXPECT_EQ(ReadBytes(replaced.path), "[Prefs]\r\ncds=2\r\n[formats]\r\n1=DivX\r\ndefault=DVD\r\n; end\r\n");
    EXPECT_EQ(ReadBytes(replaced.path), ReadBytes(stepwise.path));
}

TEST(IniFileWrite, WriteStringsGivesTheTextOfWritesOneAfterAnother)
{
    const QByteArray start = "[ColWidth]\r\n3=9\r\n[Prefs]\r\ncds=2\r\n";
    IniFixture batched(start);
    IniFixture stepwise(start);

    // The section is found ignoring case and keeps its stored spelling. Key 3 changes in place,
    // and the new keys follow it in the order given.
    batched.ini.WriteStrings("colwidth", {{"0", "50"}, {"3", "7"}, {"1", "4\n2"}});
    stepwise.ini.WriteString("colwidth", "0", "50");
    stepwise.ini.WriteString("colwidth", "3", "7");
    stepwise.ini.WriteString("colwidth", "1", "4\n2");

    EXPECT_EQ(ReadBytes(batched.path), "[ColWidth]\r\n3=7\r\n0=50\r\n1=4 2\r\n[Prefs]\r\ncds=2\r\n");
    EXPECT_EQ(ReadBytes(batched.path), ReadBytes(stepwise.path));
}

TEST(IniFileWrite, LineBreaksInAValueOrKeyAreWrittenAsSpaces)
{
    IniFixture f;
    // Each CR and LF becomes a space, hence the two spaces, so the text that looks like a header
    // stays inside the value and no [Evil] section appears.
    f.ini.WriteString("Genres", "default", "a\r\n[Evil]\r\nx=1");
    f.ini.WriteString("Genres", "k\ney", "v");

    EXPECT_TRUE(f.ini.ReadSection("Evil").isEmpty());
    EXPECT_EQ(f.ini.ReadString("Genres", "default", "?"), "a  [Evil]  x=1");
    EXPECT_EQ(f.ini.ReadString("Genres", "k ey", "?"), "v");
    EXPECT_EQ(ReadBytes(f.path), "[Genres]\r\ndefault=a  [Evil]  x=1\r\nk ey=v\r\n");
}

TEST(IniFileWrite, LongValueIsWrittenWholeButReadBackCut)
{
    IniFixture f;
    // The file holds the whole value, but a read returns only its first kMaxValueBytes bytes.
    const QByteArray value = QByteArray(kMaxValueBytes, 'a') + "tail";
    f.ini.WriteString("S", "k", value);
    EXPECT_TRUE(ReadBytes(f.path).contains("k=" + value + "\r\n"));
    EXPECT_EQ(f.ini.ReadString("S", "k", {}), QByteArray(kMaxValueBytes, 'a'));
}

// --- Reading ---------------------------------------------------------------------------------

TEST(IniFileRead, LfCrLfAndMissingFinalLineEndReadAlike)
{
    // LF ends, CRLF ends, and a mix with no final line end all parse to the same keys.
    const QList<QByteArray> files = {
        "[Prefs]\nconfirm=0\nDBPath=C:\\x.dat\n",
        "[Prefs]\r\nconfirm=0\r\nDBPath=C:\\x.dat\r\n",
        "[Prefs]\r\nconfirm=0\nDBPath=C:\\x.dat",
    };
    for (const QByteArray& bytes : files) {
        IniFixture f(bytes);
        EXPECT_FALSE(f.ini.ReadBool("Prefs", "confirm", true)) << bytes.toStdString();
        EXPECT_EQ(f.ini.ReadString("Prefs", "DBPath", {}), "C:\\x.dat") << bytes.toStdString();
        EXPECT_EQ(f.ini.ReadSection("Prefs"), (QList<QByteArray>{"confirm", "DBPath"}));
    }
}

// Some editors save the file with a UTF-8 byte-order mark: it is no part of the first section's
// header, and a write keeps it and adds no second section.
TEST(IniFileRead, ALeadingByteOrderMarkIsIgnoredAndKept)
{
    IniFixture f("\xEF\xBB\xBF[Prefs]\r\nconfirm=0\r\nDBPath=x.dat\r\n");
    EXPECT_FALSE(f.ini.ReadBool("Prefs", "confirm", true));
    EXPECT_EQ(f.ini.ReadString("prefs", "DBPath", {}), "x.dat");
    EXPECT_EQ(f.ini.ReadSection("Prefs"), (QList<QByteArray>{"confirm", "DBPath"}));

    f.ini.WriteInteger("Prefs", "cds", 2);
    EXPECT_EQ(ReadBytes(f.path), "\xEF\xBB\xBF[Prefs]\r\nconfirm=0\r\nDBPath=x.dat\r\ncds=2\r\n");

    // Only a mark at the very start is one; the same bytes later are text.
    IniFixture later("[A]\r\n\xEF\xBB\xBF[Prefs]\r\nconfirm=0\r\n");
    // Here the mark is part of the second header's text, so no [Prefs] section exists and the
    // default true is returned.
    EXPECT_TRUE(later.ini.ReadBool("Prefs", "confirm", true));
}

TEST(IniFileRead, NamesAndValuesAreTrimmedAndOtherLinesIgnored)
{
    // The key before any header belongs to no section. Lines without '=' and the broken header
    // neither count nor end [Prefs], so country still belongs to it. A value is split at its first
    // '='.
    IniFixture f("orphan=before any section\r\n"
                 " \t[ Prefs ]\t\r\n"
                 "  year \t=\t 1999  \r\n"
                 "; comment=not a key\r\n"
                 "no equals sign here\r\n"
                 "[broken header\r\n"
                 "\r\n"
                 "country = inner = sign\r\n");
    EXPECT_EQ(f.ini.ReadString("Prefs", "year", {}), "1999");
    EXPECT_EQ(f.ini.ReadString("Prefs", "country", {}), "inner = sign");
    EXPECT_EQ(f.ini.ReadString("Prefs", "; comment", "none"), "none");
    EXPECT_EQ(f.ini.ReadSection("Prefs"), (QList<QByteArray>{"year", "country"}));
}

TEST(IniFileRead, NamesMatchIgnoringLetterCaseAndTheFirstMatchWins)
{
    IniFixture f("[PREFS]\r\nCds=3\r\ncds=4\r\n[prefs]\r\ncds=5\r\nyear=1\r\n" +
                 W("[Жанры]\r\nКлюч=да\r\n"));
    // Of the two keys in the first section, the first one (3) wins; the later [prefs] section is
    // never looked at.
    EXPECT_EQ(f.ini.ReadInteger("Prefs", "CDS", 0), 3);
    EXPECT_EQ(f.ini.ReadString("Prefs", "year", "none"), "none");  // only the first section counts
    // Case is also ignored for Cyrillic letters in both the section and key names.
    EXPECT_EQ(f.ini.ReadString(W("жАНРЫ"), W("кЛЮЧ"), {}), W("да"));
    EXPECT_TRUE(f.ini.ValueExists("prefs", "CDS"));
    EXPECT_FALSE(f.ini.ValueExists("Prefs", "DBPath"));
}

TEST(IniFileRead, EmptyValueIsPresentAndReadAsEmpty)
{
    IniFixture f("[Prefs]\r\nDBPath=\r\n");
    EXPECT_TRUE(f.ini.ValueExists("Prefs", "DBPath"));
    EXPECT_EQ(f.ini.ReadString("Prefs", "DBPath", "default"), "");
    // An empty value is not a number, so the integer read falls back to the default.
    EXPECT_EQ(f.ini.ReadInteger("Prefs", "DBPath", 7), 7);
}

TEST(IniFileRead, IntegersAcceptDecimalWithSignAndHexadecimalOnly)
{
    struct Case {
        QByteArray stored;
        int expected;
    };
    const int fallback = -999;
    // Decimal with an optional sign, and hexadecimal with "$" or "0x" in either case, are
    // accepted, with surrounding spaces trimmed and the whole int range allowed. Overflow,
    // trailing text, a bare prefix or sign, and a decimal point all give the fallback.
    const Case cases[] = {
        {"12", 12},          {"-5", -5},          {"+7", 7},
        {"$1F", 31},         {"0x1f", 31},        {"0X1F", 31},
        {"-$10", -16},       {" 3 ", 3},          {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"12abc", fallback}, {"", fallback},      {"abc", fallback},
        {"99999999999", fallback},                {"2147483648", fallback},
        {"$", fallback},     {"0x", fallback},    {"-", fallback},
        {"1 2", fallback},   {"$1G", fallback},   {"1.5", fallback},
    };
    IniFixture f;
    for (const Case& c : cases) {
        f.ini.WriteString("S", "n", c.stored);
        EXPECT_EQ(f.ini.ReadInteger("S", "n", fallback), c.expected) << '"' << c.stored.toStdString() << '"';
    }
    EXPECT_EQ(f.ini.ReadInteger("S", "absent", fallback), fallback);
}

TEST(IniFileRead, BooleansAreIntegersTrueWhenNotZero)
{
    struct Case {
        QByteArray stored;
        bool defaultValue;
        bool expected;
    };
    // A value is read as an integer and is true when non-zero. A value that doesn't parse, or an
    // empty one, gives the default, whichever it is.
    const Case cases[] = {
        {"0", true, false},    {"1", false, true},   {"2", false, true},  {"-1", false, true},
        {"$0", true, false},   {"abc", true, true},  {"abc", false, false}, {"", true, true},
    };
    IniFixture f;
    for (const Case& c : cases) {
        f.ini.WriteString("S", "b", c.stored);
        EXPECT_EQ(f.ini.ReadBool("S", "b", c.defaultValue), c.expected)
            << '"' << c.stored.toStdString() << "\" default " << c.defaultValue;
    }
}

TEST(IniFileRead, KeyListStopsBeforeTheNameThatNoLongerFits)
{
    // Each 99-byte name takes 100 bytes of the list: 163 fit in 16384, the 164th does not.
    QByteArray bytes = "[Big]\r\n";
    QList<QByteArray> names;
    for (int i = 0; i < 200; ++i) {
        names.append(QByteArray::number(i).rightJustified(99, 'k'));
        bytes += names.last() + "=v\r\n";
    }
    IniFixture f(bytes);
    // The list stops at the first name that doesn't fit; it does not skip that name and carry on
    // with later ones.
    EXPECT_EQ(f.ini.ReadSection("Big"), names.mid(0, 163));
}

TEST(IniFileRead, MissingFileReadsAsDefaultsAndIsNotCreated)
{
    IniFixture f;
    EXPECT_EQ(f.ini.ReadString("Prefs", "DBPath", "def"), "def");
    EXPECT_EQ(f.ini.ReadInteger("ColWidth", "0", 50), 50);
    EXPECT_TRUE(f.ini.ReadBool("Prefs", "confirm", true));
    EXPECT_TRUE(f.ini.ReadSection("Formats").isEmpty());
    EXPECT_FALSE(f.ini.ValueExists("Prefs", "DBPath"));
    // Erasing a section of a file that doesn't exist changes nothing and creates no file.
    f.ini.EraseSection("Formats");
    EXPECT_FALSE(Exists(f.path));
}

TEST(IniFileRead, FolderInPlaceOfTheFileReadsAsDefaults)
{
    TempFolder folder;
    // The path names a folder, which is read as an empty settings file.
    TIniFile ini(folder.Path());
    EXPECT_EQ(ini.ReadString("Prefs", "DBPath", "def"), "def");
    EXPECT_TRUE(ini.ReadSection("Prefs").isEmpty());
}

// --- Refused writes --------------------------------------------------------------------------

TEST(IniFileRefusedWrite, UnusablePathThrowsUnableToWriteAndCreatesNothing)
{
    TempFolder folder;
    const QString folderPath = folder.File("settings-folder");
    ASSERT_TRUE(QDir().mkdir(folderPath));
    WriteBytes(folder.File("settings-folder/inside.txt"), "kept");
    // A path running through a file, and a path naming a non-empty folder.
    const QString paths[] = {test::PathUnderAFile(folder), folderPath};

    for (const QString& path : paths) {
        TIniFile ini(path);
        const QString expected = "Unable to write to " + path;
        try {
            ini.WriteString("Prefs", "confirm", "1");
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const SettingsWriteError& error) {
            EXPECT_EQ(error.Message(), expected);
            // what() gives the same message, encoded as UTF-8.
            EXPECT_EQ(QString::fromUtf8(error.what()), expected);
        }
        // Every write form throws the same error for these paths, not only WriteString.
        EXPECT_THROW(ini.EraseSection("Prefs"), SettingsWriteError) << path.toStdString();
        EXPECT_THROW(ini.ReplaceSection("Prefs", {{"cds", "1"}}), SettingsWriteError);
        EXPECT_THROW(ini.WriteStrings("Prefs", {{"cds", "1"}}), SettingsWriteError);
        EXPECT_THROW(ini.WriteInteger("ColWidth", "0", 1), SettingsWriteError);
        EXPECT_THROW(ini.WriteBool("Prefs", "confirm", true), SettingsWriteError);
    }
    EXPECT_FALSE(Exists(paths[0]));
    // The folder keeps its contents: the write did not replace or empty it.
    EXPECT_EQ(QDir(folderPath).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"inside.txt"});
    // The file named not-a-folder, which the first path runs through, keeps its one byte.
    EXPECT_EQ(ReadBytes(folder.File("not-a-folder")), "x");
}

#ifndef _WIN32
TEST(IniFileRefusedWrite, WriteThatRunsOutOfSpaceLeavesTheOldFileExactlyAsItWas)
{
    const QByteArray original = "[Prefs]\nconfirm=1\n";  // LF: any rewrite would change it
    IniFixture f(original);
    try {
        // The limit lasts only until the end of the try block, so the reads after it are not
        // limited. The 200-byte value makes the file larger than 64 bytes.
        const test::FileSizeLimit limit(64);
        f.ini.WriteString("Prefs", "country", QByteArray(200, 'c'));
        ADD_FAILURE() << "no error";
    } catch (const SettingsWriteError& error) {
        EXPECT_EQ(error.Message(), "Unable to write to " + f.path);
    }
    EXPECT_EQ(ReadBytes(f.path), original);
    // Hidden entries are listed too, so a left-over temporary file would show here.
    EXPECT_EQ(QDir(f.folder.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
              QStringList{"kadrix.ini"});
}
#endif

} // namespace
} // namespace kadrix
