// SPDX-License-Identifier: GPL-3.0-or-later
// The built program as a person starts it: its command line, and where it keeps its settings file
// and default catalogue when it runs from a writable folder, from a read-only folder holding
// kadrix.ini, and from a read-only folder without one.
#include "support/manual_pages.h"
#include "support/program_runs.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

// Path of the built program, taken from the KADRIX_PROGRAM build definition; the command-line
// tests run it where it was built, and the folder tests run copies of it.
const QString kProgram = QStringLiteral(KADRIX_PROGRAM);

// The program copied into `folder`, as a person unpacks it anywhere.
QString CopyProgramInto(const QString& folder)
{
    // The copy lets each test choose the folder the program starts from, and the folder tests show
    // that this folder decides where the settings file and catalogue go.
    const QString copy = folder + QStringLiteral("/kadrix");
    // A failed copy is reported here, but the path is still returned, so the test goes on and
    // fails later at the run.
    EXPECT_TRUE(QFile::copy(kProgram, copy));
    return copy;
}

TEST(CommandLine, IsAnsweredInRussianWithoutAWindowSystemAndAWrongOneEndsWithCodeTwo)
{
    TempFolder home;
    // The usage line opens the help and also follows every error message after a blank line, so it
    // is built once and joined into both kinds of expected output.
    const QByteArray usage = "Использование: kadrix [ФАЙЛ]\n";
    const QByteArray version = "Kadrix " KADRIX_VERSION "\n";
    const struct {
        QStringList Arguments;
        int ExitCode;
        QByteArray Out;   // how standard output begins; empty: nothing printed there
        QByteArray Err;   // how the error output begins; empty: nothing printed there
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"--version"}, 0, version, ""},
        {{"-v"}, 0, version, ""},
        {{"some.dat", "--version"}, 0, version, ""},
        {{"a.dat", "b.dat"}, 2, "", "kadrix: можно открыть только один файл базы\n\n" + usage},
        {{"--bogus"}, 2, "", "kadrix: неизвестный параметр --bogus\n\n" + usage},
        {{"a.dat", "-x"}, 2, "", "kadrix: неизвестный параметр -x\n\n" + usage},
        {{"--help=all"}, 2, "", "kadrix: неверный параметр в командной строке\n\n" + usage},
    };
    // Every case runs with the same empty home. "some.dat --version" still prints the version and
    // exits 0, so the version option ends the run before the file is used. Two files, an unknown
    // option or an option given a value all exit with code 2.
    for (const auto& c : cases) {
        const FinishedRun run = RunToEnd(kProgram, c.Arguments, UserEnvironment(home.Path()));
        // Each failure is labelled with the case's arguments joined by spaces, so the failing one
        // of the nine can be told apart.
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err.toStdString();
        // Only the start of the output is compared, so the help text after the usage line can grow
        // without breaking the table. An empty expectation means the stream must stay empty.
        EXPECT_TRUE(c.Out.isEmpty() ? run.Out.isEmpty() : run.Out.startsWith(c.Out)) << run.Out.toStdString();
        EXPECT_TRUE(c.Err.isEmpty() ? run.Err.isEmpty() : run.Err.startsWith(c.Err)) << run.Err.toStdString();
    }
    // This holds across all nine runs, the refused ones included, since each uses the same home.
    EXPECT_FALSE(Exists(home.File(".config/Kadrix"))) << "printing the help writes no settings";

    // A separate run checks the help lines that the table's prefix doesn't reach: both spellings
    // of each option, the file argument, and the mention of the "Обзор" button.
    const FinishedRun help = RunToEnd(kProgram, {"--help"}, UserEnvironment(home.Path()));
    for (const QByteArray& line : {QByteArray("  -h, --help "), QByteArray("  -v, --version "),
                                   QByteArray("  ФАЙЛ "), QByteArray("кнопка \"Обзор\"")})
        EXPECT_TRUE(help.Out.contains(line)) << line.toStdString() << " in " << help.Out.toStdString();
}

TEST(CommandLine, AFileArgumentThatCannotBeOpenedIsAlsoToldOnTheTerminal)
{
    TempFolder program, home, work;
    const QString copy = CopyProgramInto(program.Path());
    // A folder named films stands where the file argument points, so the program can't create its
    // catalogue there.
    ASSERT_TRUE(QDir(work.Path()).mkdir(QStringLiteral("films")));
    // The relative argument "films" is reported as an absolute path under the working folder, in
    // the file-name encoding.
    const QByteArray told = "kadrix: Не удалось создать файл " + QFile::encodeName(work.File("films")) + "\n";

    // The program is started with work as its working folder, where "films" resolves. The helper
    // is given the text to look for and returns the error output it gathered.
    const QByteArray err = ErrorOutputOnceItHolds(copy, {"films"}, UserEnvironment(home.Path()), work.Path(), told);
    EXPECT_TRUE(err.contains(told)) << err.toStdString();
}

TEST(ProgramFolder, WritableFolderKeepsTheFilesBesideTheProgramAndFileArgumentIsStoredAbsolute)
{
    TempFolder program, home, work;
    const QString copy = CopyProgramInto(program.Path());
    // The native form is used both as the argument and as the value that kadrix.ini is expected to
    // store.
    const QString films = QDir::toNativeSeparators(work.File("films.dat"));

    // An empty string means all three files appeared; otherwise it describes what went wrong. The
    // relative "films.dat" is resolved against work.
    const QString failure = RunUntilFilesExist(copy, {"films.dat"}, UserEnvironment(home.Path()), work.Path(),
                                               {program.File("kadrix.ini"), program.File("Kadrix.dat"), films});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The stored DBPath is the absolute path, not the relative argument, written with CRLF line
    // ends.
    EXPECT_EQ(ReadBytes(program.File("kadrix.ini")), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
    EXPECT_EQ(ReadBytes(films), QByteArray()) << "the named catalogue is created empty";
    EXPECT_FALSE(Exists(UserConfigFolder(home.Path()) + "/Kadrix"));
    EXPECT_FALSE(Exists(UserDataFolder(home.Path()) + "/Kadrix"));
}

TEST(ProgramFolder, ReadOnlyFolderHoldingSettingsStaysPortable)
{
    ReadOnlyFolder program;
    TempFolder home, work;
    const QString copy = CopyProgramInto(program.Path());
    const QString films = work.File("films.dat");
    // The settings must be written before MakeReadOnly, because the folder takes no writes
    // afterwards.
    WriteBytes(program.File("kadrix.ini"), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
    const ReadOnlyFor readOnly = program.MakeReadOnly();
    // NoOne means the folder could not be made read-only at all, so the case can't be tried here.
    if (readOnly == ReadOnlyFor::NoOne)
        GTEST_SKIP() << "no read-only folder: " << program.RefusedReason().toStdString();
    // This flag records whether the folder is read-only only for an unprivileged user, and it is
    // passed on to the run.
    const bool unprivileged = readOnly == ReadOnlyFor::UnprivilegedUser;

    // No file argument is given: the catalogue path comes from the kadrix.ini beside the program,
    // so films.dat appearing shows that file was read.
    const QString failure = RunUntilFilesExist(copy, {}, UserEnvironment(home.Path()), work.Path(), {films}, unprivileged);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_FALSE(Exists(UserConfigFolder(home.Path()) + "/Kadrix")) << "the settings beside the program are used";
    EXPECT_FALSE(Exists(UserDataFolder(home.Path()) + "/Kadrix"));
}

TEST(ProgramFolder, ReadOnlyFolderWithoutSettingsKeepsTheFilesInTheUsersFolders)
{
    ReadOnlyFolder program;
    TempFolder home, work;
    const QString copy = CopyProgramInto(program.Path());
    const ReadOnlyFor readOnly = program.MakeReadOnly();
    if (readOnly == ReadOnlyFor::NoOne)
        GTEST_SKIP() << "no read-only folder: " << program.RefusedReason().toStdString();
    const bool unprivileged = readOnly == ReadOnlyFor::UnprivilegedUser;
    // With the program's own folder closed to writes and holding no kadrix.ini, both files are
    // expected under Kadrix in the user's config and data folders.
    const QString ini = UserConfigFolder(home.Path()) + "/Kadrix/kadrix.ini";
    const QString catalogue = UserDataFolder(home.Path()) + "/Kadrix/Kadrix.dat";
    const QString films = QDir::toNativeSeparators(work.File("films.dat"));

    const QString failure = RunUntilFilesExist(copy, {films}, UserEnvironment(home.Path()), work.Path(),
                                               {ini, catalogue, films}, unprivileged);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The settings file in the user's folder stores the file argument's path as DBPath, just as
    // the one beside the program does in the writable case.
    EXPECT_EQ(ReadBytes(ini), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
}

// The pages the build installs, checked without building the Debian package (which
// `make package-check` builds and checks as installed).
TEST(ManualPages, RenderWithoutWarningsAndListTheOptionsTheProgramPrints)
{
    // Both the English page and the Russian one are checked against the options the built program
    // prints.
    ExpectManualPagesRenderAndListTheOptions(kProgram, QStringLiteral(KADRIX_MAN_DIR "/kadrix.1"),
                                             QStringLiteral(KADRIX_MAN_DIR "/ru/kadrix.1"));
}

// The package's version comes from debian/changelog: its newest entry names the program's version.
TEST(Changelog, NewestEntryIsTheProgramsVersion)
{
    const QByteArray changelog = ReadBytes(QStringLiteral(KADRIX_SOURCE_DIR "/debian/changelog"));
    // On failure, the first 80 bytes are shown, which is enough to see the newest entry's header
    // line.
    EXPECT_TRUE(changelog.startsWith("kadrix (" KADRIX_VERSION ") ")) << changelog.left(80).toStdString();
}

} // namespace
} // namespace kadrix::test
