// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/handler_guard.h"

#include <QKeyEvent>

namespace kadrix {

// The filter is owned by the control it watches, so it goes when that control goes; it sees each
// key press before the control does.
TKeyDownSource::TKeyDownSource(QWidget* control) : QObject(control)
{
    control->installEventFilter(this);
}

bool TKeyDownSource::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* control = static_cast<QWidget*>(watched);
    const bool shown = control->isVisible();
    // Visibility is read before and after the handler runs, so a key whose handler hid the
    // control's window is consumed instead of reaching that window's control.
    emit KeyDown(static_cast<QKeyEvent*>(event)->key());
    return shown && !control->isVisible();
}

} // namespace kadrix
