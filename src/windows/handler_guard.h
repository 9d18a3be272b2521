#pragma once
// The boundary of every event handler: a refused settings write ends the handler and shows the
// generic error box; nothing is thrown into Qt's event loop.
#include "settings/ini_file.h"
#include "windows/ui_services.h"

#include <utility>

namespace kadrix {

// Runs the handler body; returns false when a settings write was refused (already shown).
template <class Body>
bool RunHandler(QWidget* window, UiServices& ui, Body&& body)
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const SettingsWriteError& error) {
        ui.ShowError(window, error.Message());
        return false;
    }
}

} // namespace kadrix
