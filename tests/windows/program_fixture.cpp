// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_fixture.h"

#include "settings/program_paths.h"
#include "store/record/cp1251.h"
#include "windows/controls/progress_window.h"

#include <QDir>

#include <limits>

namespace kadrix::test {

ProgramFixture::ProgramFixture()
{
    State.ProgramFolder = QDir::toNativeSeparators(Folder.Path()) + QDir::separator();
    // A progress window shows only where a test asks for it: on a loaded machine a task can pass
    // half a second and put its window in front of the one the test expects.
    TProgressWindow::ShowAfterMs = std::numeric_limits<int>::max();
}

ProgramFixture::~ProgramFixture() = default;

void ProgramFixture::Start()
{
    m_windows = CreateProgramWindows(State, Ui);
}

QString ProgramFixture::DefaultCatalogue() const
{
    return DefaultCataloguePath(State.ProgramFolder);
}

QString ProgramFixture::IniPath() const
{
    return IniPathFor(State.ProgramFolder);
}

QString ProgramFixture::IniText() const
{
    return Cp1251ToQString(ReadBytes(IniPath()));
}

void ProgramFixture::WriteIni(const QString& text) const
{
    QString crlf = text;
    crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    WriteBytes(IniPath(), QStringToCp1251(crlf));
}

} // namespace kadrix::test
