// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/find_window.h"

#include "windows/controls/form_style.h"
#include "windows/shown_films.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

namespace kadrix {

namespace {

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

constexpr int kClientWidth = 289;
constexpr int kClientHeight = 53;

} // namespace

TFindWindow::TFindWindow(QWidget* owner, const TShownFilms& shown)
    : QDialog(owner, kWindowFlags), m_shown(shown)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Поиск"));
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    setModal(false);

    m_searchField = new QLineEdit(this);
    m_searchField->setObjectName(QStringLiteral("SearchField"));
    Place(m_searchField, 8, 8, 273, 21);
    m_searchField->setAccessibleName(QStringLiteral("Найти"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Place(Label1, 8, 35, 273, 13);

    connect(m_searchField, &QLineEdit::textChanged, this, &TFindWindow::ApplyFilter);
    // The count follows every change of the shown rows: filtering, loading, sorting, deleting.
    connect(&m_shown, &TShownFilms::ShownChanged, this, &TFindWindow::ShowCount);
    ShowCount();
    // The window keeps its place beside the owner when the owner moves: placed once the owner's
    // moves have settled, since a window manager reports a move in steps.
    m_followOwner.setSingleShot(true);
    m_followOwner.setInterval(30);
    connect(&m_followOwner, &QTimer::timeout, this, [this] {
        if (isVisible())
            PlaceBesideOwner();
    });
    owner->installEventFilter(this);
}

void TFindWindow::Open()
{
    if (!isVisible())
        PlaceBesideOwner();
    ApplyFilter();
    show();
    raise();
    activateWindow();
    m_searchField->selectAll();
    m_searchField->setFocus();
}

void TFindWindow::ShowLeavingFocus()
{
    if (!isVisible())
        PlaceBesideOwner();
    ApplyFilter();
    // A window manager gives the keyboard to a window as it appears, unless it is asked not to.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TFindWindow::PlaceBesideOwner()
{
    const QWidget* owner = parentWidget();
    // The window manager draws both windows' frames alike, and the owner's is known for certain
    // (this window's own is not until the window manager has framed it), so the owner's frame
    // margins place this window's client area. They are asked of the owner's window itself, which
    // learns them when the window manager frames it (the widget's copy is renewed only by a move).
    const QWindow* ownerWindow = owner->windowHandle();
    const QMargins margins = ownerWindow ? ownerWindow->frameMargins() : QMargins();
    const QRect ownerFrame = owner->geometry().marginsAdded(margins);
    const int frameHeight = height() + margins.top() + margins.bottom();

    const QScreen* screen = owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    int frameTop = ownerFrame.bottom() + 1 + kGap;
    if (screen && frameTop + frameHeight > screen->availableGeometry().bottom() + 1)
        frameTop = ownerFrame.top() - kGap - frameHeight;
    setGeometry(QRect(QPoint(ownerFrame.left() + margins.left(), frameTop + margins.top()), size()));
}

void TFindWindow::reject()
{
    emit SearchChanged(QString());
    QDialog::reject();
}

void TFindWindow::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+F inside the window selects the text, as it does when the window opens.
    if (event->key() == Qt::Key_F && event->modifiers() == Qt::ControlModifier) {
        m_searchField->selectAll();
        m_searchField->setFocus();
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Down:
            emit GoToFilms();
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(event);
}

bool TFindWindow::focusNextPrevChild(bool next)
{
    // The window holds one field: Tab leaves it for the films found.
    if (next) {
        emit GoToFilms();
        return true;
    }
    return QDialog::focusNextPrevChild(next);
}

bool TFindWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Move && isVisible()) {
        PlaceBesideOwner();
        m_followOwner.start();
    }
    return QDialog::eventFilter(watched, event);
}

QString TFindWindow::Text() const
{
    return m_searchField->text();
}

void TFindWindow::SetText(const QString& text)
{
    m_searchField->setText(text);
}

void TFindWindow::ApplyFilter()
{
    emit SearchChanged(m_searchField->text());
}

void TFindWindow::ShowCount()
{
    Label1->setText(QStringLiteral("Найдено: %1 из %2").arg(m_shown.Count()).arg(m_shown.UnfilteredCount()));
}

} // namespace kadrix
