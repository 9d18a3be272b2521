// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian packages built from this tree by dpkg-buildpackage (through scripts/build-package, in
// the fixture that runs before these tests): their control fields, every file the program's
// package installs, its debugging symbols, the hardening of the program, lintian's verdict, the
// manual pages, and the unpacked program running as an installed one.
#include "support/manual_pages.h"
#include "support/program_runs.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace kadrix::test {
namespace {

// These values come from the build as macros: the desktop id, the folder the packaging fixture
// leaves its files in, and the project version.
const QString kAppId = QStringLiteral(KADRIX_APP_ID);
const QString kPackageDir = QStringLiteral(KADRIX_PACKAGE_DIR);
const QString kVersion = QStringLiteral(KADRIX_VERSION);

// The one file of the fixture's folder whose name matches `pattern`, or an empty text.
QString BuiltFile(const QStringList& patterns)
{
    // The patterns are alternatives, and exactly one file may match any of them. If both a .deb
    // and a .ddeb match, the count is 2: the test fails and gets an empty path.
    const QStringList files = QDir(kPackageDir).entryList(patterns, QDir::Files);
    EXPECT_EQ(files.size(), 1) << patterns.join(' ').toStdString() << " in " << kPackageDir.toStdString() << ": "
                               << files.join(' ').toStdString();
    return files.size() == 1 ? kPackageDir + '/' + files.front() : QString();
}

QString ProgramPackage()
{
    // The underscore right after "kadrix" keeps the kadrix-dbgsym package out of the match.
    return BuiltFile({QStringLiteral("kadrix_%1_*.deb").arg(kVersion)});
}

// Runs a tool to its end; a tool that cannot start or does not end in time fails the test.
FinishedRun RunTool(const QString& program, const QStringList& arguments, int seconds = 60,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    const QString command = program + ' ' + arguments.join(' ');
    EXPECT_TRUE(process.waitForStarted()) << "cannot start " << command.toStdString();
    // On timeout the tool is killed and reaped. Whatever it had printed is still returned.
    if (!process.waitForFinished(seconds * 1000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << command.toStdString() << " did not end within " << seconds << " s";
    }
    // A crashed or killed tool reports -1 instead of an exit code, so callers that expect 0 fail.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

QByteArray DpkgDeb(const QStringList& arguments)
{
    const FinishedRun run = RunTool(QStringLiteral("dpkg-deb"), arguments);
    EXPECT_EQ(run.ExitCode, 0) << "dpkg-deb " << arguments.join(' ').toStdString() << ": " << run.Err.toStdString();
    return run.Out;
}

QByteArray Field(const QString& deb, const char* name)
{
    // dpkg-deb prints the field's value with a trailing newline, and trimmed drops it.
    return DpkgDeb({QStringLiteral("--field"), deb, QString::fromLatin1(name)}).trimmed();
}

// Every file below `root`, as paths relative to it.
std::set<QString> FilesBelow(const QString& root)
{
    std::set<QString> files;
    // QDir::Hidden also counts dot-named files, so none escape the exact comparison of installed
    // files. Folders themselves are not listed.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

QByteArray Gunzipped(const QString& path)
{
    // gzip -dc writes the decompressed bytes to standard output and leaves the file as it is.
    const FinishedRun run = RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
    EXPECT_EQ(run.ExitCode, 0) << path.toStdString() << ": " << run.Err.toStdString();
    return run.Out;
}

// The unpacked program package, removed with the object.
class UnpackedPackage {
public:
    // Extracts the program package into a fresh temporary folder. If no single package was found,
    // the folder stays empty and later file comparisons fail.
    UnpackedPackage()
    {
        const QString deb = ProgramPackage();
        if (!deb.isEmpty())
            DpkgDeb({QStringLiteral("--extract"), deb, m_root.Path()});
    }
    QString File(const QString& relative) const { return m_root.Path() + '/' + relative; }
    std::set<QString> Files() const { return FilesBelow(m_root.Path()); }

private:
    // The folder is deleted with the object, so every test that unpacks gets its own copy.
    TempFolder m_root;
};

TEST(DebPackage, ControlFieldsNameTheProgramWhatItNeedsAndWhatItCanDoWithout)
{
    const QString deb = ProgramPackage();
    ASSERT_FALSE(deb.isEmpty());
    // Holds false means the text must not appear in the field. This keeps the translations out of
    // Depends while the next case wants them in Recommends.
    const struct {
        const char* Field;
        QByteArray Text;
        bool Holds;
    } cases[] = {
        {"Package", "kadrix", true},
        {"Section", "video", true},
        {"Priority", "optional", true},
        {"Maintainer", "Kadrix developers <", true},
        {"Description", "catalogue of the films", true},
        // computed from the libraries the program links
        {"Depends", "libqt6widgets6", true},
        {"Depends", "libqt6gui6", true},
        {"Depends", "libqt6core6", true},
        {"Depends", "libicu", true},
        {"Depends", "libc6", true},
        // found at run time: the windows' font and the one that prints Cyrillic
        {"Depends", "fonts-liberation2", true},
        {"Depends", "fonts-dejavu-core", true},
        // Qt's Russian texts: without them its dialogs keep their English ones
        {"Depends", "qt6-translations-l10n", false},
        {"Recommends", "qt6-translations-l10n", true},
    };
    for (const auto& c : cases) {
        const QByteArray value = Field(deb, c.Field);
        // Matching is by substring, so "Depends" is read from the package again for each case and
        // may list other packages too.
        EXPECT_EQ(value.contains(c.Text), c.Holds) << c.Field << ": " << value.toStdString();
    }
    // debian/changelog and the project's version agree.
    EXPECT_EQ(Field(deb, "Version"), kVersion.toUtf8());
}

TEST(DebPackage, InstallsTheProgramDesktopFilesIconsManualPagesAndItsDocumentsOnly)
{
    const UnpackedPackage unpacked;
    const QString apps = QStringLiteral("usr/share/icons/hicolor/%1/apps/");
    // The set must equal the unpacked files exactly, so any extra file fails as well as a missing
    // one.
    std::set<QString> expected = {
        QStringLiteral("usr/bin/kadrix"),
        "usr/share/applications/" + kAppId + ".desktop",
        "usr/share/metainfo/" + kAppId + ".metainfo.xml",
        apps.arg(QStringLiteral("scalable")) + kAppId + ".svg",
        QStringLiteral("usr/share/man/man1/kadrix.1.gz"),
        QStringLiteral("usr/share/man/ru/man1/kadrix.1.gz"),
        QStringLiteral("usr/share/doc/kadrix/copyright"),
        QStringLiteral("usr/share/doc/kadrix/changelog.gz"),
    };
    // Each size in the comma-separated list becomes a PNG icon. For example, "48" gives
    // usr/share/icons/hicolor/48x48/apps/<id>.png.
    for (const QString& size : QStringLiteral(KADRIX_ICON_SIZES).split(','))
        expected.insert(apps.arg(size + 'x' + size) + kAppId + ".png");
    EXPECT_EQ(unpacked.Files(), expected);
    EXPECT_TRUE(QFileInfo(unpacked.File(QStringLiteral("usr/bin/kadrix"))).isExecutable());

    // The files validated and rendered in this build tree are what is installed.
    const QString built = QStringLiteral(KADRIX_PACKAGING_FILES "/");
    const struct {
        QString Built;
        QString Installed;
        bool Compressed;
    } files[] = {
        {kAppId + ".desktop", "usr/share/applications/" + kAppId + ".desktop", false},
        {kAppId + ".metainfo.xml", "usr/share/metainfo/" + kAppId + ".metainfo.xml", false},
        {QStringLiteral("man/kadrix.1"), QStringLiteral("usr/share/man/man1/kadrix.1.gz"), true},
        {QStringLiteral("man/ru/kadrix.1"), QStringLiteral("usr/share/man/ru/man1/kadrix.1.gz"), true},
    };
    for (const auto& f : files) {
        const QString installed = unpacked.File(f.Installed);
        // Manual pages are installed gzipped, so they are compared decompressed with the rendered
        // pages in the build tree.
        EXPECT_EQ(f.Compressed ? Gunzipped(installed) : ReadBytes(installed), ReadBytes(built + f.Built))
            << f.Installed.toStdString();
    }
}

TEST(DebPackage, DebuggingSymbolsPackageHoldsTheProgramsDebugFileByItsBuildId)
{
    // The debugging package may be named .deb or .ddeb, and exactly one of the two must be
    // present.
    const QString dbgsym = BuiltFile({QStringLiteral("kadrix-dbgsym_%1_*.deb").arg(kVersion),
                                      QStringLiteral("kadrix-dbgsym_%1_*.ddeb").arg(kVersion)});
    ASSERT_FALSE(dbgsym.isEmpty());
    // The symbols package depends on exactly this version of the program.
    EXPECT_EQ(Field(dbgsym, "Depends"), "kadrix (= " + kVersion.toUtf8() + ")");

    const UnpackedPackage unpacked;
    const FinishedRun notes =
        RunTool(QStringLiteral("readelf"), {QStringLiteral("--notes"), unpacked.File(QStringLiteral("usr/bin/kadrix"))});
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("Build ID: ([0-9a-f]{2})([0-9a-f]+)")).match(QString::fromLatin1(notes.Out));
    ASSERT_TRUE(id.hasMatch()) << notes.Out.toStdString();
    TempFolder symbols;
    DpkgDeb({QStringLiteral("--extract"), dbgsym, symbols.Path()});
    const QString debugFile = QStringLiteral("usr/lib/debug/.build-id/%1/%2.debug").arg(id.captured(1), id.captured(2));
    EXPECT_TRUE(FilesBelow(symbols.Path()).count(debugFile)) << debugFile.toStdString();
    // The program itself is stripped: its symbols are in that file only.
    const FinishedRun sections =
        RunTool(QStringLiteral("readelf"), {QStringLiteral("-SW"), unpacked.File(QStringLiteral("usr/bin/kadrix"))});
    // With no .debug_info and no .symtab sections, the installed program holds no symbols of its
    // own.
    EXPECT_FALSE(sections.Out.contains(".debug_info"));
    EXPECT_FALSE(sections.Out.contains(".symtab"));
}

TEST(DebPackage, ProgramIsBuiltPositionIndependentWithReadOnlyRelocationsBoundAtStartAndStackProtector)
{
    const UnpackedPackage unpacked;
    const QString program = unpacked.File(QStringLiteral("usr/bin/kadrix"));
    ASSERT_TRUE(Exists(program));
    const struct {
        const char* Option;
        QByteArray Shows;
    } cases[] = {
        {"--file-header", "DYN (Position-Independent Executable file)"},
        {"--program-headers", "GNU_RELRO"},
        {"--dynamic", "BIND_NOW"},
        {"--dyn-syms", "__stack_chk_fail"},
    };
    for (const auto& c : cases) {
        // -W keeps readelf's lines unshortened, so the searched texts are not cut. A program that
        // imports __stack_chk_fail was built with stack protection.
        const FinishedRun run = RunTool(QStringLiteral("readelf"), {QStringLiteral("-W"), QString::fromLatin1(c.Option), program});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.contains(c.Shows)) << "readelf " << c.Option << " shows no " << c.Shows.toStdString();
    }
}

TEST(DebPackage, LintianFindsNoErrorOrWarning)
{
    // A missing lintian skips this test instead of failing it.
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps --package, which make package runs, installs it)";
    const QString changes = BuiltFile({QStringLiteral("kadrix_%1_*.changes").arg(kVersion)});
    ASSERT_FALSE(changes.isEmpty());
    // The .changes names both packages and the .buildinfo, so lintian checks all three.
    const FinishedRun run =
        RunTool(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), changes}, 600);
    EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString() << run.Err.toStdString();
}

TEST(DebPackage, ManualPagesRenderWithoutWarningsAndListTheOptionsTheProgramPrints)
{
    const UnpackedPackage unpacked;
    ExpectManualPagesRenderAndListTheOptions(unpacked.File(QStringLiteral("usr/bin/kadrix")),
                                             unpacked.File(QStringLiteral("usr/share/man/man1/kadrix.1.gz")),
                                             unpacked.File(QStringLiteral("usr/share/man/ru/man1/kadrix.1.gz")));
}

TEST(DebPackage, UnpackedProgramRunsAsInstalledWithItsFilesInTheUsersFolders)
{
    const QString deb = ProgramPackage();
    ASSERT_FALSE(deb.isEmpty());
    // The package is extracted into a folder that can be made read-only, so the program cannot
    // write beside itself.
    ReadOnlyFolder root;
    TempFolder home, work;
    DpkgDeb({QStringLiteral("--extract"), deb, root.Path()});
    const QString program = root.File(QStringLiteral("usr/bin/kadrix"));
    const QString films = QDir::toNativeSeparators(work.File(QStringLiteral("films.dat")));
    const QString ini = UserConfigFolder(home.Path()) + "/Kadrix/kadrix.ini";
    const QString catalogue = UserDataFolder(home.Path()) + "/Kadrix/Kadrix.dat";

    const ReadOnlyFor readOnly = root.MakeReadOnly();
    // When no one can be denied writing there, the program falls back to writing its settings and
    // catalogue next to itself.
    if (readOnly == ReadOnlyFor::NoOne) {
        // Still proves that the packaged program starts, as a portable one.
        std::printf("read-only unpacked tree refused (%s): running it as a portable program\n",
                    qPrintable(root.RefusedReason()));
        const QString beside = QFileInfo(program).path();
        const QString failure = RunUntilFilesExist(program, {films}, UserEnvironment(home.Path()), work.Path(),
                                                   {beside + "/kadrix.ini", beside + "/Kadrix.dat", films});
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return;
    }
    // The program is run with the films file as its argument, and the run succeeds once the
    // settings, the catalogue and the films file all exist in the user's folders under `home`.
    const QString failure = RunUntilFilesExist(program, {films}, UserEnvironment(home.Path()), work.Path(),
                                               {ini, catalogue, films}, readOnly == ReadOnlyFor::UnprivilegedUser);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // The settings file must hold exactly one section with CRLF line ends and the films path in
    // the encoding QFile uses for file names.
    EXPECT_EQ(ReadBytes(ini), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
}

} // namespace
} // namespace kadrix::test
