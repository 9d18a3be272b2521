// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running the built program as a separate process: to the end for the texts it prints, or on the
// offscreen platform until the files it writes at start-up are there.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kadrix::test {

// HOME and the XDG folders inside `home`, no display, no platform chosen.
QProcessEnvironment UserEnvironment(const QString& home);
QString UserConfigFolder(const QString& home);   // the XDG_CONFIG_HOME of UserEnvironment
QString UserDataFolder(const QString& home);     // the XDG_DATA_HOME of UserEnvironment

struct FinishedRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};
// Runs the program to its end (killed after a minute).
FinishedRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& env);

// Starts the program on the offscreen platform in `workFolder`, waits until every one of `files`
// exists (at most a minute), then ends it. Returns an empty text, or what went wrong with the
// program's error output. `unprivileged` runs it as the user "nobody" (the test runs as root),
// after letting every user write the work folder and HOME.
QString RunUntilFilesExist(const QString& program, const QStringList& arguments, QProcessEnvironment env,
                           const QString& workFolder, const QStringList& files, bool unprivileged = false);

// Starts the program on the offscreen platform in `workFolder`, waits until its error output holds
// `text` or it ends (at most a minute), then ends it. Returns its error output.
QByteArray ErrorOutputOnceItHolds(const QString& program, const QStringList& arguments, QProcessEnvironment env,
                                  const QString& workFolder, const QByteArray& text);

} // namespace kadrix::test
