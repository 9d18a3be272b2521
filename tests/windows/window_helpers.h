// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers the window tests share.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kadrix {
class TForm1;
}

namespace kadrix::test {

// A UTF-8 literal as a QString.
QString U(const char* utf8);

// Types text key by key, as the keyboard would (Cyrillic included).
void Type(QWidget* widget, const QString& text);

// Selects a row of the main table by display index, as a click would, without moving the focus.
void SelectShownRow(TForm1& form, int displayRow);

// The texts the main table shows in a column, top to bottom.
QStringList ShownColumn(const TForm1& form, int column);

// Runs `open`, which shows a dialog through its real modal loop, and calls `act` with the active
// modal window from inside that loop; a dialog `act` leaves open is closed, so that `open` returns.
void WhileModal(const std::function<void()>& open, const std::function<void(QWidget* modal)>& act);

// While it lives, each progress window shows at its task's first step past 0 instead of after half
// a second, so that a test presses its "Отмена" whatever the task's size and the machine's speed.
class ProgressShownAtOnce {
public:
    ProgressShownAtOnce();
    ~ProgressShownAtOnce();
    ProgressShownAtOnce(const ProgressShownAtOnce&) = delete;
    ProgressShownAtOnce& operator=(const ProgressShownAtOnce&) = delete;

private:
    int m_before;
};

// What a progress window showed before its "Отмена" was pressed.
struct CancelledProgress {
    bool Pressed = false;
    QString Caption;
    QString Text;
    QString Button;
};

// Presses "Отмена" in the progress window shown when events are next let through (a progress
// window lets them through once shown), and notes what it showed.
void CancelProgressWhenShown(CancelledProgress& cancelled);

} // namespace kadrix::test
