// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/form_style.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kadrix {

QFont FormFont(int pixelSize)
{
    QFont font;
    // Qt takes the first of these families that is installed.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setPixelSize(pixelSize);
    return font;
}

void Place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(left, top, width, height);
}

void CentreOnScreen(QWidget* window)
{
    // When the window has no screen of its own the primary screen is used; with neither, the
    // window stays where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size();
    // The frame size includes the title bar, so the whole window is centred within the available
    // area.
    window->move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace kadrix
