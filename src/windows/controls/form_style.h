// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The look shared by the four windows: the dialog font and fixed placement of controls.
#include <QFont>

class QWidget;

namespace kadrix {

// "MS Sans Serif" at 11 pixels, falling back to metric-compatible sans faces.
QFont FormFont(int pixelSize = 11);

// Places a control at its designed position and size within its window's client area.
void Place(QWidget* control, int left, int top, int width, int height);

// Centres a window on the screen it will appear on.
void CentreOnScreen(QWidget* window);

} // namespace kadrix
