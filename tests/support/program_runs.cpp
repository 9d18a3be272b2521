// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/program_runs.h"

#include "support/unprivileged.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kadrix::test {

namespace {

// One minute is the ceiling for each wait in this file.
constexpr int kPatienceMs = 60000;

} // namespace

QString UserConfigFolder(const QString& home)
{
    return home + QStringLiteral("/.config");
}

QString UserDataFolder(const QString& home)
{
    return home + QStringLiteral("/.local/share");
}

// Points every per-user XDG location into the given home, so the program reads and writes only
// there. Display variables are dropped so nothing connects to the caller's screen, and the
// caller's system-wide XDG search lists are dropped too.
QProcessEnvironment UserEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), UserConfigFolder(home));
    env.insert(QStringLiteral("XDG_DATA_HOME"), UserDataFolder(home));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    return env;
}

FinishedRun RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    FinishedRun run;
    // If the program has not ended in time, it is killed and reaped, and the FinishedRun comes
    // back as constructed, with no output read.
    if (!process.waitForFinished(kPatienceMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash gives -1 instead of exitCode(), so it cannot be mistaken for a clean exit.
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Returns an empty string once every file exists while the program is still running. Otherwise it
// returns a description of what went wrong, followed by the program's error output.
QString RunUntilFilesExist(const QString& program, const QStringList& arguments, QProcessEnvironment env,
                           const QString& workFolder, const QStringList& files, bool unprivileged)
{
    // The offscreen platform lets the program start without a display, whatever the caller's
    // environment held.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    if (unprivileged) {
#ifndef _WIN32
        // Both folders are opened to everyone, so the lowered user can still write in the work
        // folder and in home.
        for (const QString& folder : {workFolder, env.value(QStringLiteral("HOME"))})
            chmod(QFile::encodeName(folder).constData(), 0777);
        // The modifier runs in the child between fork and exec. If privileges cannot be dropped,
        // the child exits with 126 instead of running as the caller's user.
        process.setChildProcessModifier([] {
            if (!BecomeUnprivilegedUser())
                _exit(126);
        });
#else
        return QStringLiteral("no unprivileged runs on this system");
#endif
    }
    process.setWorkingDirectory(workFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(kPatienceMs))
        return QStringLiteral("the program did not start: ") + process.errorString();

    // QFileInfo::exists resolves a relative path against this process's working directory, not
    // workFolder.
    const auto allThere = [&files] {
        for (const QString& file : files) {
            if (!QFileInfo::exists(file))
                return false;
        }
        return true;
    };
    const QDeadlineTimer deadline(kPatienceMs);
    bool ended = false;
    // Checks every 50 ms. If the program ends first, that counts as failure even when it wrote the
    // files just before exiting, because the files must appear while it is still running.
    while (!allThere() && !deadline.hasExpired()) {
        if (process.waitForFinished(50)) {
            ended = true;
            break;
        }
    }
    QString failure;
    if (ended)
        failure = QStringLiteral("the program ended with exit code %1").arg(process.exitCode());
    else if (!allThere())
        failure = QStringLiteral("the program did not write ") + files.join(QStringLiteral(", "));
    // A program still running is killed and reaped, both on success and on failure.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // The error output is read only on failure, after the process has ended, so everything it
    // wrote is available.
    if (!failure.isEmpty())
        failure += QStringLiteral("; its error output: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return failure;
}

// Returns the error output gathered so far. If the text never appears before exit or deadline, the
// caller gets whatever came. If the program fails to start, it gets Qt's error string.
QByteArray ErrorOutputOnceItHolds(const QString& program, const QStringList& arguments, QProcessEnvironment env,
                                  const QString& workFolder, const QByteArray& text)
{
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(kPatienceMs))
        return process.errorString().toLocal8Bit();
    QByteArray err;
    const QDeadlineTimer deadline(kPatienceMs);
    bool ended = false;
    // Output is gathered on every pass, so the search sees text as it arrives. The loop stops at
    // the first of a match, the program's end or the deadline.
    while (!err.contains(text) && !ended && !deadline.hasExpired()) {
        ended = process.waitForFinished(50);
        err += process.readAllStandardError();
    }
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // The final read picks up anything still buffered after the last pass or after the kill.
    return err + process.readAllStandardError();
}

} // namespace kadrix::test
