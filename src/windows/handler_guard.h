// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The boundary of every event handler: a refused settings write ends the handler and shows the
// generic error box; nothing is thrown into Qt's event loop. Controls are connected to their
// handlers here, so every handler has that boundary at its connection.
#include "settings/ini_file.h"
#include "windows/ui_services.h"

#include <QObject>
#include <QWidget>

#include <type_traits>
#include <utility>

namespace kadrix {

// Runs the handler body; returns false when a settings write was refused (already shown).
template <class Body>
bool RunHandler(QWidget* window, TUiServices& ui, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const SettingsWriteError& error) {
        ui.ShowError(window, error.Message());
        return false;
    }
}

// Calls the handler with the signal's arguments when it takes them, otherwise with none. Both
// calls depend on this template's parameters, so only the one chosen is ever compiled.
template <class Handler, class... Args>
void CallHandler(const Handler& handler, Args&... args)
{
    if constexpr (std::is_invocable_v<const Handler&, Args&...>)
        handler(args...);
    else
        handler();
}

// Connects a control's signal to a handler of `window`, run inside RunHandler. The handler takes
// the signal's arguments, or none.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectHandler(Sender* sender, Signal signal, QWidget* window, TUiServices& ui,
                                       Handler handler)
{
    return QObject::connect(sender, signal, window, [window, &ui, handler](auto&&... args) -> void {
        RunHandler(window, ui, [&] { CallHandler(handler, args...); });
    });
}

// Reports the keys pressed in a control before the control's own handling. A key whose handler
// closed the control's window goes no further.
class TKeyDownSource : public QObject {
    Q_OBJECT
public:
    explicit TKeyDownSource(QWidget* control);

signals:
    void KeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Connects the keys pressed in a control to a KeyDown handler of `window`, run inside RunHandler.
template <class Handler>
void ConnectKeyDown(QWidget* control, QWidget* window, TUiServices& ui, Handler handler)
{
    ConnectHandler(new TKeyDownSource(control), &TKeyDownSource::KeyDown, window, ui, std::move(handler));
}

} // namespace kadrix
