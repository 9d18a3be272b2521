// The Debian package built from this tree (by the fixture that runs cpack before these tests): its
// control fields, every file it installs, and the unpacked program running as an installed one.
#include "support/program_runs.h"
#include "support/read_only_folder.h"
#include "support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace kadrix::test {
namespace {

const QString kAppId = QStringLiteral(KADRIX_APP_ID);
const QString kPrefix = QStringLiteral(KADRIX_INSTALL_PREFIX);

// The one package the fixture built, or an empty text.
QString BuiltPackage()
{
    const QStringList debs = QDir(QStringLiteral(KADRIX_PACKAGE_DIR)).entryList({"kadrix_*.deb"}, QDir::Files);
    EXPECT_EQ(debs.size(), 1) << "packages in " KADRIX_PACKAGE_DIR ": " << debs.join(' ').toStdString();
    return debs.size() == 1 ? QStringLiteral(KADRIX_PACKAGE_DIR "/") + debs.front() : QString();
}

QByteArray DpkgDeb(const QStringList& arguments)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg-deb"), arguments);
    EXPECT_TRUE(dpkg.waitForFinished(60000)) << "dpkg-deb " << arguments.join(' ').toStdString();
    EXPECT_EQ(dpkg.exitCode(), 0) << dpkg.readAllStandardError().toStdString();
    return dpkg.readAllStandardOutput();
}

// The path inside the unpacked tree of a file installed under the prefix.
QString Installed(const QString& root, const QString& relative)
{
    return root + kPrefix + '/' + relative;
}

TEST(DebPackage, ControlFieldsNameTheProgramAndEveryPackageItNeeds)
{
    const QString deb = BuiltPackage();
    ASSERT_FALSE(deb.isEmpty());
    const struct {
        const char* Field;
        QByteArray Holds;
    } cases[] = {
        {"Package", "kadrix"},
        {"Version", KADRIX_VERSION "-1"},
        {"Section", "video"},
        {"Maintainer", "Kadrix <"},
        {"Description", "catalogue of the films"},
        // computed from the libraries the program links
        {"Depends", "libqt6widgets6"},
        {"Depends", "libqt6gui6"},
        {"Depends", "libqt6core6"},
        {"Depends", "libc6"},
        // found at run time
        {"Depends", "fonts-liberation2"},
        {"Depends", "fonts-dejavu-core"},
        {"Depends", "qt6-translations-l10n"},
    };
    for (const auto& c : cases) {
        const QByteArray value = DpkgDeb({"--field", deb, c.Field}).trimmed();
        EXPECT_TRUE(value.contains(c.Holds)) << c.Field << ": " << value.toStdString();
    }
}

TEST(DebPackage, InstallsTheProgramDesktopEntryMetainfoAndIconsAndNothingElse)
{
    const QString deb = BuiltPackage();
    ASSERT_FALSE(deb.isEmpty());
    TempFolder root;
    DpkgDeb({"--extract", deb, root.Path()});

    const QString apps = QStringLiteral(KADRIX_INSTALL_DATADIR "/icons/hicolor/%1/apps/");
    std::set<QString> expected = {
        QStringLiteral(KADRIX_INSTALL_BINDIR "/kadrix"),
        QStringLiteral(KADRIX_INSTALL_DATADIR "/applications/") + kAppId + ".desktop",
        QStringLiteral(KADRIX_INSTALL_DATADIR "/metainfo/") + kAppId + ".metainfo.xml",
        apps.arg("scalable") + kAppId + ".svg",
    };
    for (const QString& size : QStringLiteral(KADRIX_ICON_SIZES).split(','))
        expected.insert(apps.arg(size + 'x' + size) + kAppId + ".png");

    std::set<QString> unpacked;
    QDirIterator it(root.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        unpacked.insert(QDir(root.Path() + kPrefix).relativeFilePath(it.next()));
    EXPECT_EQ(unpacked, expected);

    EXPECT_TRUE(QFileInfo(Installed(root.Path(), KADRIX_INSTALL_BINDIR "/kadrix")).isExecutable());
    // The validated files are what is installed.
    const QString source = QStringLiteral(KADRIX_PACKAGING_FILES "/");
    for (const QString& file : {kAppId + ".desktop", kAppId + ".metainfo.xml"}) {
        const QString folder = file.endsWith(".desktop") ? "applications/" : "metainfo/";
        EXPECT_EQ(ReadBytes(Installed(root.Path(), KADRIX_INSTALL_DATADIR "/" + folder + file)), ReadBytes(source + file))
            << file.toStdString();
    }
}

TEST(DebPackage, UnpackedProgramRunsAsInstalledWithItsFilesInTheUsersFolders)
{
    const QString deb = BuiltPackage();
    ASSERT_FALSE(deb.isEmpty());
    ReadOnlyFolder root;
    TempFolder home, work;
    DpkgDeb({"--extract", deb, root.Path()});
    const QString program = Installed(root.Path(), KADRIX_INSTALL_BINDIR "/kadrix");
    const QString films = QDir::toNativeSeparators(work.File("films.dat"));
    const QString ini = UserConfigFolder(home.Path()) + "/Kadrix/kadrix.ini";
    const QString catalogue = UserDataFolder(home.Path()) + "/Kadrix/Kadrix.dat";

    const ReadOnlyFor readOnly = root.MakeReadOnly();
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
    const QString failure = RunUntilFilesExist(program, {films}, UserEnvironment(home.Path()), work.Path(),
                                               {ini, catalogue, films}, readOnly == ReadOnlyFor::UnprivilegedUser);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(ReadBytes(ini), "[Prefs]\r\nDBPath=" + QFile::encodeName(films) + "\r\n");
}

} // namespace
} // namespace kadrix::test
