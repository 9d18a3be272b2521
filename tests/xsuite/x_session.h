// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The built program under a real X server and window manager, driven from outside as a person
// would drive it: keystrokes and clicks through xdotool, results read from the files on disk.
//
// XSession starts Xvfb on a free display (it picks the number itself, so suites may run in
// parallel), openbox, and a keyboard map that holds Cyrillic letters. ProgramUnderX copies the
// built kadrix into a fresh program folder and runs it there.
#include "support/test_files.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace kadrix::test {

// Waits until `done` holds, checking every 50 ms; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 10000);

class XSession {
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Whether no X server could start here; Problem() then says why and the test is skipped.
    bool Unavailable() const { return m_unavailable; }
    // What went wrong when the session is not ready (empty when it is).
    QString Problem() const { return m_problem; }
    bool Ready() const { return m_problem.isEmpty(); }

    // The environment for programs on this display: DISPLAY set, Qt on its X11 platform, no
    // user settings of the desktop read or written.
    QProcessEnvironment Environment() const;
    // A variable every program started on this display gets from now on (over the environment
    // Environment() makes).
    void SetVariable(const QString& name, const QString& value) { m_variables.insert(name, value); }

    // Runs an X tool (xdotool, xprop, ...) on this display; its standard output, trimmed.
    QString Run(const QString& tool, const QStringList& arguments, int timeoutMs = 10000) const;
    QString Xdo(const QStringList& arguments, int timeoutMs = 10000) const { return Run("xdotool", arguments, timeoutMs); }
    // The colours (0xRRGGBB) of a row of screen pixels from (x, y) rightwards, read through the X
    // library; empty when it could not be read.
    std::vector<quint32> ScreenLine(int x, int y, int width) const;

private:
    bool StartServer();
    bool StartWindowManager();

    QTemporaryDir m_home;
    QProcessEnvironment m_variables;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    QString m_problem;
    bool m_unavailable = false;
};

class ProgramUnderX {
public:
    explicit ProgramUnderX(const XSession& x);
    ~ProgramUnderX();

    // A path in the program folder (the catalogue, the settings file); place files before Start().
    QString File(const QString& name) const { return m_folder.File(name); }
    QString CataloguePath() const { return File("Kadrix.dat"); }
    QString IniPath() const { return File("kadrix.ini"); }

    // Starts the program from its folder without waiting for any window.
    bool Launch();
    // Starts the program and waits for its main window, which it then activates. False (with a
    // message) when the window did not appear.
    bool Start(QString* problem);
    QString MainWindow() const { return m_mainWindow; }

    // The shown window whose caption is exactly `caption`, waiting up to `timeoutMs`; "" if none.
    QString WaitForWindow(const QString& caption, int timeoutMs = 10000) const;
    // Waits until no shown window has this caption.
    bool WaitForWindowGone(const QString& caption, int timeoutMs = 10000) const;

    // Keys by their X names ("Down", "Return", "alt+F4"), one after another.
    void Key(const QStringList& keys) const;
    // Text typed letter by letter (Cyrillic included).
    void Type(const QString& text) const;
    // A left click at a point of a window's client area.
    void Click(const QString& window, int x, int y) const;
    // A right click there, which opens a context menu.
    void RightClick(const QString& window, int x, int y) const;
    // Pointer steps for drags: move to a point of the window, press or release the left button.
    void MoveTo(const QString& window, int x, int y) const;
    void Press() const;
    void Release() const;
    void Activate(const QString& window) const;

    // Waits for the program to end; false when it is still running after `timeoutMs`.
    bool WaitForExit(int timeoutMs = 10000);

private:
    const XSession& m_x;
    TempFolder m_folder;
    QProcess m_process;
    QString m_mainWindow;
};

} // namespace kadrix::test
