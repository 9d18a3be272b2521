// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/progress_window.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace kadrix {

namespace {

// A task shows its progress in this many steps.
constexpr int kProgressSteps = 1000;

} // namespace

TProgressWindow::TProgressWindow(QWidget* parent, const QString& caption, const QString& text)
    : m_dialog(text, QStringLiteral("Отмена"), 0, kProgressSteps, parent)
{
    m_dialog.setWindowTitle(caption);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(ShowAfterMs);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
}

TProgressWindow::~TProgressWindow()
{
    m_dialog.close();
}

bool TProgressWindow::Step(std::int64_t done, std::int64_t total)
{
    // The dialog shows itself once the task has taken half a second; only from then on are there
    // a window to paint and "Отмена" to press, so events wait until then: nothing else runs in the
    // middle of a short task, and keys and clicks wait for its end, since the task works on what
    // its parent shows, which a command given meanwhile could change. The dialog takes a value at
    // its minimum for a task just begun and starts its half second over, so any step done counts
    // as one at least.
    const int value = total > 0 ? int(done * kProgressSteps / total) : 0;
    m_dialog.setValue(done > 0 ? std::max(value, 1) : value);
    if (m_dialog.isVisible())
        QCoreApplication::processEvents();
    return !m_dialog.wasCanceled();
}

TProgress TProgressWindow::Callback()
{
    return [this](std::int64_t done, std::int64_t total) { return Step(done, total); };
}

} // namespace kadrix
