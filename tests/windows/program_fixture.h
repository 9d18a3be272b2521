// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole program in a fresh temporary program folder: its state, scripted UI services and the
// four windows created as at start-up. Files are placed in the folder before Start().
#include "scripted_ui.h"
#include "support/test_files.h"
#include "windows/program_state.h"
#include "windows/program_windows.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kadrix::test {

class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    // Creates the four windows in start-up order (the main window's creation reloads).
    void Start();

    TForm1& Form1() { return *m_windows->Form1; }
    TForm2& Form2() { return *m_windows->Form2; }
    TForm3& Form3() { return *m_windows->Form3; }
    TForm4& Form4() { return *m_windows->Form4; }

    // Paths inside the program folder.
    QString File(const QString& name) const { return Folder.File(name); }
    QString DefaultCatalogue() const;   // the program folder's "Kadrix.dat"
    QString IniPath() const;            // the program folder's "kadrix.ini"
    // The settings file's text as UTF-8 (it is stored as Windows-1251), empty when missing.
    QString IniText() const;
    // Writes the settings file from UTF-8 text with CRLF line ends.
    void WriteIni(const QString& text) const;

    TempFolder Folder;
    TProgramState State;
    ScriptedUi Ui;

private:
    std::unique_ptr<TProgramWindows> m_windows;
};

} // namespace kadrix::test
