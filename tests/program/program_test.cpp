// The built program as a person starts it: its command line, and where it keeps its settings file
// and default catalogue when it runs from a writable folder, from a read-only folder holding
// kadrix.ini, and from a read-only folder without one.
#include "support/program_runs.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

const QString kProgram = QStringLiteral(KADRIX_PROGRAM);

// The program copied into `folder`, as a person unpacks it anywhere.
QString CopyProgramInto(const QString& folder)
{
    const QString copy = folder + QStringLiteral("/kadrix");
    EXPECT_TRUE(QFile::copy(kProgram, copy));
    return copy;
}

TEST(CommandLine, HelpAndVersionArePrintedWithoutAWindowSystem)
{
    TempFolder home;
    const struct {
        QStringList Arguments;
        QByteArray Printed;
    } cases[] = {
        {{"--help"}, "Usage: "},
        {{"-h"}, "[file]"},
        {{"--help"}, "The catalogue file to open"},
        {{"--version"}, "Kadrix " KADRIX_VERSION "\n"},
        {{"-v"}, "Kadrix " KADRIX_VERSION "\n"},
        {{"some.dat", "--version"}, "Kadrix " KADRIX_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const FinishedRun run = RunToEnd(kProgram, c.Arguments, UserEnvironment(home.Path()));
        const std::string args = c.Arguments.join(' ').toStdString();
        EXPECT_EQ(run.ExitCode, 0) << args << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains(c.Printed)) << args << " printed: " << run.Out.toStdString();
    }
    EXPECT_FALSE(Exists(home.File(".config/Kadrix"))) << "printing the help writes no settings";
}

TEST(CommandLine, MoreThanOneFileIsRefused)
{
    TempFolder home;
    QProcessEnvironment env = UserEnvironment(home.Path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const FinishedRun run = RunToEnd(kProgram, {"a.dat", "b.dat"}, env);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.contains("only one catalogue file")) << run.Err.toStdString();
}

TEST(ProgramFolder, WritableFolderKeepsTheFilesBesideTheProgramAndFileArgumentIsStoredAbsolute)
{
    TempFolder program, home, work;
    const QString copy = CopyProgramInto(program.Path());
    const QString films = QDir::toNativeSeparators(work.File("films.dat"));

    const QString failure = RunUntilFilesExist(copy, {"films.dat"}, UserEnvironment(home.Path()), work.Path(),
                                               {program.File("kadrix.ini"), program.File("Kadrix.dat"), films});
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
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
    WriteBytes(program.File("kadrix.ini"), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
    const ReadOnlyFor readOnly = program.MakeReadOnly();
    if (readOnly == ReadOnlyFor::NoOne)
        GTEST_SKIP() << "no read-only folder: " << program.RefusedReason().toStdString();
    const bool unprivileged = readOnly == ReadOnlyFor::UnprivilegedUser;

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
    const QString ini = UserConfigFolder(home.Path()) + "/Kadrix/kadrix.ini";
    const QString catalogue = UserDataFolder(home.Path()) + "/Kadrix/Kadrix.dat";
    const QString films = QDir::toNativeSeparators(work.File("films.dat"));

    const QString failure = RunUntilFilesExist(copy, {films}, UserEnvironment(home.Path()), work.Path(),
                                               {ini, catalogue, films}, unprivileged);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(ReadBytes(ini), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
}

} // namespace
} // namespace kadrix::test
