// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QStandardPaths>
#include <QThread>

namespace kadrix::test {

namespace {

// Time for a step to reach the program and be handled before the next one is sent.
constexpr int kStepMs = 150;

void Settle()
{
    // Blocks only this test thread. The program runs in its own process, so it handles the input
    // sent meanwhile.
    QThread::msleep(kStepMs);
}

// A caption as an exact-match pattern for xdotool's regular expressions.
QString ExactPattern(const QString& caption)
{
    // Each regular-expression metacharacter gets a backslash and the pattern is anchored at both
    // ends. For example, "Печать (1)" becomes ^Печать \(1\)$, which matches that caption only and
    // not a longer one that contains it.
    QString pattern = QStringLiteral("^");
    for (const QChar c : caption) {
        if (QStringLiteral(".[]{}()\\*+?|^$").contains(c))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern + QLatin1Char('$');
}

} // namespace

// done is always called at least once, even with a timeout of 0. It is then polled every 50 ms,
// and false is returned only after timeoutMs has passed with done still false.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

XSession::XSession()
{
    // The window manager needs the display number that StartServer records, so it starts only once
    // a server runs.
    if (StartServer())
        StartWindowManager();
}

XSession::~XSession()
{
    // The window manager is stopped before the server it runs on. Each gets terminate and 3 s to
    // exit, then kill and another 3 s. A process never started is NotRunning and is skipped.
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(3000)) {
            process->kill();
            process->waitForFinished(3000);
        }
    }
}

bool XSession::StartServer()
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty()) {
        // A missing Xvfb marks the whole session unavailable, whereas openbox failing below only
        // records a problem.
        m_unavailable = true;
        m_problem = QStringLiteral("no X server can start here: Xvfb is not installed (scripts/install-deps installs it)");
        return false;
    }
    // Xvfb picks a free display itself and writes its number to standard output when it is ready.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1 makes Xvfb write its display number to file descriptor 1, which is read below
    // on the separate output channel. -noreset keeps the server from resetting when its last
    // client disconnects.
    m_server.start(server, {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    QByteArray number;
    // Xvfb exiting also ends the wait, so the check after it has to tell a full line apart from an
    // exit.
    const bool started = WaitUntil([&] {
        m_server.waitForReadyRead(50);
        number += m_server.readAllStandardOutput();
        return number.contains('\n') || m_server.state() == QProcess::NotRunning;
    });
    if (!started || !number.contains('\n')) {
        m_unavailable = true;
        m_problem = QStringLiteral("no X server can start here: Xvfb said ")
            + QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed().right(400);
        return false;
    }
    // The number, trimmed of its newline, becomes a display name: "5\n" gives ":5".
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    return true;
}

bool XSession::StartWindowManager()
{
    const QString windowManager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (windowManager.isEmpty()) {
        m_problem = QStringLiteral("openbox is not installed (scripts/install-deps installs it)");
        return false;
    }
    // openbox gets the session's environment, so it connects to this display. Its output is
    // discarded and its errors are forwarded.
    m_windowManager.setProcessEnvironment(Environment());
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(windowManager, {"--sm-disable"});
    // A window manager that follows the EWMH standard sets _NET_SUPPORTING_WM_CHECK on the root
    // window once it manages the screen, and xprop then prints a window id. openbox exiting early
    // also ends the wait.
    const bool managing = WaitUntil([this] {
        return Run("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains(QStringLiteral("window id"))
            || m_windowManager.state() == QProcess::NotRunning;
    });
    if (!managing || m_windowManager.state() == QProcess::NotRunning) {
        m_problem = QStringLiteral("openbox did not start on ") + m_display;
        return false;
    }
    // A keyboard map that holds the Russian letters, so that xdotool can type them.
    Run("setxkbmap", {"-layout", "us,ru"});
    return true;
}

QProcessEnvironment XSession::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // DISPLAY and QT_QPA_PLATFORM point Qt programs at this Xvfb. The XDG folders under m_home
    // keep their settings and caches apart. Dropping WAYLAND_DISPLAY and the session bus address
    // keeps them off the desktop session outside.
    environment.insert("DISPLAY", m_display);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
    environment.insert("XDG_CACHE_HOME", m_home.filePath("cache"));
    environment.insert("XDG_DATA_HOME", m_home.filePath("data"));
    environment.insert("XDG_RUNTIME_DIR", m_home.path());
    environment.insert("NO_AT_BRIDGE", "1");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    // The variables in m_variables are applied last, so they override any of the above.
    for (const QString& name : m_variables.keys())
        environment.insert(name, m_variables.value(name));
    return environment;
}

QString XSession::Run(const QString& tool, const QStringList& arguments, int timeoutMs) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, arguments);
    // A tool that times out is killed and gives an empty string, which is the same result as a
    // tool printing nothing. Output is trimmed so that one-line answers compare directly, as
    // Activate's window id does.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

ProgramUnderX::ProgramUnderX(const XSession& x) : m_x(x) {}

ProgramUnderX::~ProgramUnderX()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The program is killed without a terminate request first.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

bool ProgramUnderX::Launch()
{
    // The program built with the suite, or another build named by KADRIX_UNDER_TEST.
    const QString built = qEnvironmentVariable("KADRIX_UNDER_TEST", QStringLiteral(KADRIX_PROGRAM));
    // It is a copy of the build that runs, under the name File gives. QFile::copy does not
    // overwrite an existing file, so a second Launch on the same object returns false.
    const QString program = File("kadrix");
    if (!QFile::copy(built, program))
        return false;
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_process.setProcessEnvironment(m_x.Environment());
    m_process.setWorkingDirectory(m_folder.Path());
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(program, {});
    // This only says the process started. Start then waits for its window.
    return m_process.waitForStarted(10000);
}

bool ProgramUnderX::Start(QString* problem)
{
    // problem is written without a null check, so callers must pass one.
    if (!Launch()) {
        *problem = QStringLiteral("kadrix did not start from ") + File("kadrix");
        return false;
    }
    m_mainWindow = WaitForWindow(QStringLiteral("Kadrix"));
    if (m_mainWindow.isEmpty()) {
        *problem = QStringLiteral("the main window did not appear");
        return false;
    }
    Activate(m_mainWindow);
    return true;
}

QString ProgramUnderX::WaitForWindow(const QString& caption, int timeoutMs) const
{
    QString window;
    WaitUntil([&] {
        // Of xdotool's newline-separated window ids, only the first is kept.
        window = m_x.Xdo({"search", "--onlyvisible", "--name", ExactPattern(caption)}).section(QLatin1Char('\n'), 0, 0);
        return !window.isEmpty();
    }, timeoutMs);
    if (!window.isEmpty())
        Settle();   // the window is mapped; give the program time to finish showing it
    return window;
}

bool ProgramUnderX::WaitForWindowGone(const QString& caption, int timeoutMs) const
{
    // This uses the same exact match, so it returns true only once no visible window has that
    // caption.
    return WaitUntil([&] { return m_x.Xdo({"search", "--onlyvisible", "--name", ExactPattern(caption)}).isEmpty(); },
                     timeoutMs);
}

std::vector<quint32> XSession::ScreenLine(int x, int y, int width) const
{
    // The few calls of libX11 needed, looked up at run time: the suite builds without X headers.
    QLibrary xlib(QStringLiteral("X11"), 6);
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    using RootWindow = unsigned long (*)(void*);
    using GetImage = void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using GetPixel = unsigned long (*)(void*, int, int);
    using DestroyImage = int (*)(void*);
    const auto open = reinterpret_cast<OpenDisplay>(xlib.resolve("XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(xlib.resolve("XCloseDisplay"));
    const auto root = reinterpret_cast<RootWindow>(xlib.resolve("XDefaultRootWindow"));
    const auto getImage = reinterpret_cast<GetImage>(xlib.resolve("XGetImage"));
    const auto getPixel = reinterpret_cast<GetPixel>(xlib.resolve("XGetPixel"));
    const auto destroyImage = reinterpret_cast<DestroyImage>(xlib.resolve("XDestroyImage"));
    // Any missing libX11 symbol or a width that is not positive gives an empty result, as does a
    // display that will not open.
    if (!open || !close || !root || !getImage || !getPixel || !destroyImage || width <= 0)
        return {};
    void* display = open(m_display.toLatin1().constData());
    if (!display)
        return {};
    constexpr unsigned long kAllPlanes = ~0ul;
    constexpr int kZPixmap = 2;
    std::vector<quint32> pixels;
    // A ZPixmap image of all planes holds full pixel values. The 0xFFFFFF mask keeps the low 24
    // bits, the depth the screen was started with. If XGetImage fails, the result is empty.
    if (void* image = getImage(display, root(display), x, y, unsigned(width), 1, kAllPlanes, kZPixmap)) {
        for (int at = 0; at < width; ++at)
            pixels.push_back(quint32(getPixel(image, at, 0) & 0xFFFFFF));
        destroyImage(image);
    }
    close(display);
    return pixels;
}

void ProgramUnderX::Key(const QStringList& keys) const
{
    // Each entry is a separate xdotool call followed by a pause, so a combination such as "ctrl+f"
    // must be a single entry.
    for (const QString& key : keys) {
        m_x.Xdo({"key", key});
        Settle();
    }
}

void ProgramUnderX::Type(const QString& text) const
{
    // There is an 80 ms delay between characters, on top of the pause after the whole text.
    m_x.Xdo({"type", "--delay", "80", text});
    Settle();
}

void ProgramUnderX::Click(const QString& window, int x, int y) const
{
    // The move, press and release each pause after themselves, whereas RightClick sends a single
    // xdotool click.
    MoveTo(window, x, y);
    Press();
    Release();
}

void ProgramUnderX::RightClick(const QString& window, int x, int y) const
{
    MoveTo(window, x, y);
    m_x.Xdo({"click", "3"});
    Settle();
}

void ProgramUnderX::MoveTo(const QString& window, int x, int y) const
{
    m_x.Xdo({"mousemove", "--window", window, QString::number(x), QString::number(y)});
    Settle();
}

void ProgramUnderX::Press() const
{
    m_x.Xdo({"mousedown", "1"});
    Settle();
}

void ProgramUnderX::Release() const
{
    m_x.Xdo({"mouseup", "1"});
    Settle();
}

void ProgramUnderX::Activate(const QString& window) const
{
    m_x.Xdo({"windowactivate", window});
    // This waits up to 3 s for the window to become active, then goes on either way.
    WaitUntil([&] { return m_x.Xdo({"getactivewindow"}) == window; }, 3000);
    Settle();
}

bool ProgramUnderX::WaitForExit(int timeoutMs)
{
    // Returns true at once if the process is not running, including one that never started.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

} // namespace kadrix::test
