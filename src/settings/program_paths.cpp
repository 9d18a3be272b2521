// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

QString WithSeparator(const QString& folder)
{
    return QDir::toNativeSeparators(folder) + QDir::separator();
}

bool SameFolder(const QString& a, const QString& b)
{
    const QString canonicalA = QFileInfo(QDir::fromNativeSeparators(a)).canonicalFilePath();
    const QString canonicalB = QFileInfo(QDir::fromNativeSeparators(b)).canonicalFilePath();
#ifdef _WIN32
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return !canonicalA.isEmpty() && canonicalA.compare(canonicalB, cs) == 0;
}

// Whether a file can be created in the folder: tried, since permission bits, access lists and
// read-only mounts each decide it in their own way.
bool CanCreateFileIn(const QString& folder)
{
    QTemporaryFile probe(QDir::fromNativeSeparators(folder) + QStringLiteral("/.kadrix-XXXXXX"));
    return probe.open();
}

// A user's folder, made when missing; without a closing separator, so the paths built from it
// (IniPathFor, DefaultCataloguePath) hold a single one.
QString UserFolder(const QString& folder)
{
    QDir().mkpath(folder);
    return QDir::toNativeSeparators(QDir::cleanPath(folder));
}

} // namespace

QString ProgramFolder()
{
    return WithSeparator(QCoreApplication::applicationDirPath());
}

QString IniPathFor(const QString& programFolder)
{
    return programFolder + QDir::separator() + QStringLiteral("kadrix.ini");
}

QString DefaultCataloguePath(const QString& programFolder)
{
    return programFolder + QDir::separator() + QStringLiteral("Kadrix.dat");
}

ProgramFolders ChooseProgramFolders(const QString& programFolder, const QString& installFolder,
                                    const QString& userSettingsFolder, const QString& userDataFolder)
{
    const QString own = QDir::fromNativeSeparators(programFolder);
    const bool installed = SameFolder(own, installFolder)
        || (!QFileInfo::exists(IniPathFor(programFolder)) && !CanCreateFileIn(own));
    if (!installed) {
        const QString folder = WithSeparator(QDir::cleanPath(own));
        return {folder, folder, false};
    }
    return {UserFolder(userSettingsFolder), UserFolder(userDataFolder), true};
}

bool UseHomeFolder()
{
    if (!qEnvironmentVariableIsEmpty("HOME"))
        return true;
#ifndef _WIN32
    // The user database names the home folder of a session that did not set HOME (a service, a
    // cron job, "env -i"); Qt would take the file system's root instead.
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && user->pw_dir[0] != '\0') {
        qputenv("HOME", QByteArray(user->pw_dir));
        return true;
    }
    return false;
#else
    return true;   // Windows finds the user's folders without HOME
#endif
}

ProgramFolders StartUpFolders(const QString& installFolder)
{
    return ChooseProgramFolders(ProgramFolder(), installFolder,
                                QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace kadrix
