// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/dialogs/Unit3.h"

#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace kadrix {

// Defined outside the unnamed namespace so the extern declarations in the header refer to them.
const QString kHomePageUrl = QStringLiteral("https://kadrix.example.org/");
const QString kAuthorEmail = QStringLiteral("author@kadrix.example.org");

namespace {

// A QLabel draws its text in the WindowText role, so only that colour of a copy of the palette is
// changed.
void SetTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TForm3::TForm3(TUiServices& ui, QWidget* parent) : TFormDialog(parent), m_ui(ui)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("О программе"));
    setFont(FormFont());
    // Fixed size: the about box cannot be resized, and all placements below are fixed coordinates
    // in it.
    setFixedSize(224, 134);
    move(248, 156);

    // KADRIX_VERSION is joined to the literal at compile time, so it must expand to a string
    // literal.
    Label1 = AddLabel("Label1", QStringLiteral("Kadrix   v." KADRIX_VERSION), 56, 8, 112, 20);
    QFont titleFont = FormFont(16);
    titleFont.setBold(true);
    Label1->setFont(titleFont);
    SetTextColour(Label1, Qt::red);

    Label2 = AddLabel("Label2", QStringLiteral("Каталогизатор фильмов"), 48, 32, 125, 13);

    Label3 = AddLabel("Label3", QStringLiteral("Домашняя страница"), 48, 56, 130, 16);
    Label4 = AddLabel("Label4", QStringLiteral("Написать автору"), 56, 80, 113, 16);
    // Both link labels get the same font, colour, hand cursor and event filter.
    for (QLabel* link : {Label3, Label4}) {
        link->setFont(FormFont(13));
        // Blue, as links are, unless the palette is dark: then its own link colour, which stays
        // readable there.
        const bool dark = palette().color(QPalette::Window).lightness() < 128;
        // Lightness runs from 0 to 255, so a window colour below mid-grey counts as dark.
        SetTextColour(link, dark ? palette().color(QPalette::Link) : QColor(Qt::blue));
        link->setCursor(Qt::PointingHandCursor);
        // The filter is how a click on a label reaches Label3Click or Label4Click; QLabel has no
        // click signal.
        link->installEventFilter(this);
    }

    Button1 = AddButton(this, "Button1", QStringLiteral("Закрыть"), 8, 104, 209, 25);
    ConnectHandler(Button1, &QPushButton::clicked, this, m_ui, [this] { Button1Click(); });
    // The close button has the focus, so Enter or Space closes the box at once.
    Button1->setFocus();
}

QLabel* TForm3::AddLabel(const char* name, const QString& text, int left, int top, int width, int height)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    // Labels never take the keyboard focus, so the links answer only to the mouse.
    label->setFocusPolicy(Qt::NoFocus);
    Place(label, left, top, width, height);
    return label;
}

void TForm3::Label3Click()
{
    m_ui.OpenUrl(kHomePageUrl);
}

void TForm3::Label4Click()
{
    // The mail link carries the subject line "Kadrix".
    m_ui.OpenUrl(QStringLiteral("mailto:") + kAuthorEmail + QStringLiteral("?subject=Kadrix"));
}

void TForm3::Button1Click()
{
    close();
}

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    // Other objects, and any label that is not a link, go to the base filter untouched.
    if (!label || (label != Label3 && label != Label4))
        return TFormDialog::eventFilter(watched, event);
    // A link's click counts when the left button goes down and comes up over the same label.
    // The second press of a double-click opens nothing again.
    if (event->type() == QEvent::MouseButtonDblClick)
        return true;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_pressedLabel = label;
        // Every press on a link is consumed, but only a left press is remembered.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // The release position is in the label's own coordinates: press on Label3, move off it and
        // release, and nothing opens.
        const bool clicked = m_pressedLabel == label && label->rect().contains(mouse->position().toPoint());
        // Cleared in every case, so a later release with no press of its own over this label opens
        // nothing.
        m_pressedLabel = nullptr;
        if (clicked) {
            if (label == Label3)
                Label3Click();
            else
                Label4Click();
        }
        return true;
    }
    return TFormDialog::eventFilter(watched, event);
}

} // namespace kadrix
