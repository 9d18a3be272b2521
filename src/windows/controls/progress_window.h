// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one progress window of every long task a person waits for (an import read or appended, a
// printout, an export, a count, a backup): shown only once the task has taken half a second, modal
// to its window, with "Отмена" that stops the task. Closed when the object goes.
#include "store/progress.h"

#include <QProgressDialog>

#include <cstdint>

namespace kadrix {

class TProgressWindow {
public:
    TProgressWindow(QWidget* parent, const QString& caption, const QString& text);
    ~TProgressWindow();
    TProgressWindow(const TProgressWindow&) = delete;
    TProgressWindow& operator=(const TProgressWindow&) = delete;

    // Shows `done` of `total` steps and lets the window answer; false once "Отмена" was pressed.
    bool Step(std::int64_t done, std::int64_t total);
    // Step as the progress callback a task takes; it must not outlive this window.
    TProgress Callback();

    // How long a task runs before its window shows, in milliseconds: half a second; the window
    // tests set 0 to meet the window at a task's first step.
    static inline int ShowAfterMs = 500;

private:
    QProgressDialog m_dialog;
};

} // namespace kadrix
