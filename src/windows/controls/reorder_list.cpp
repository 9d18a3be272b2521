// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/reorder_list.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace kadrix {

namespace {

// How far the pointer must move with the button held before a press becomes a drag.
constexpr int kDragThreshold = 5;

} // namespace

TListBox::TListBox(QWidget* parent) : TNoCurrentUntilChosen<QListWidget>(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    // Reordering is the list's own drag handling; Qt's item drag and drop stays off.
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TListBox::~TListBox()
{
    EndDrag();
}

void TListBox::keyboardSearch(const QString& search)
{
    if (search.isEmpty()) {
        m_typed.clear();
        return;
    }
    if (!m_lastTyped.isValid() || m_lastTyped.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_lastTyped.start();
    m_typed += search;
    for (int row = 0; row < count(); ++row) {
        if (item(row)->text().startsWith(m_typed, Qt::CaseInsensitive)) {
            setCurrentIndex(model()->index(row, 0));
            return;
        }
    }
}

void TListBox::updateGeometries()
{
    QListWidget::updateGeometries();
    // Nothing scrolls sideways, not even by the wheel or a key.
    horizontalScrollBar()->setRange(0, 0);
}

bool TListBox::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (MouseEvent(static_cast<QMouseEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QListWidget::viewportEvent(event);
}

// The window's keys and closing end a drag: Escape wherever the focus is (the lists pass it on)
// and the rest of the gesture, up to the button's release, then changes nothing.
bool TListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window()) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_gestureCancelled = m_pressed;
            EndDrag();
        } else if (event->type() == QEvent::Close && window()->isVisible()) {
            EndDrag();
        }
    }
    return QListWidget::eventFilter(watched, event);
}

// The press selects through the list's own handling; moves and the release that belong to a
// press are the drag's, so the list never moves its selection under a dragging pointer.
bool TListBox::MouseEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() != Qt::LeftButton)
            return false;
        EndDrag();
        window()->installEventFilter(this);
        m_gestureCancelled = false;
        m_pressed = true;
        m_pressPoint = global;
        return false;

    case QEvent::MouseMove:
        if (m_gestureCancelled) {
            m_gestureCancelled = (event->buttons() & Qt::LeftButton) != 0;
            return m_gestureCancelled;
        }
        if (!m_pressed)
            return false;
        if (!(event->buttons() & Qt::LeftButton)) {
            EndDrag();
            return false;
        }
        if (!m_dragging) {
            const QPoint moved = global - m_pressPoint;
            if (qAbs(moved.x()) < kDragThreshold && qAbs(moved.y()) < kDragThreshold)
                return true;
            m_dragging = true;
            QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
        }
        QGuiApplication::changeOverrideCursor(AcceptsDrop(ListUnder(global)) ? Qt::DragMoveCursor
                                                                             : Qt::ForbiddenCursor);
        return true;

    case QEvent::MouseButtonRelease: {
        if (event->button() == Qt::LeftButton && m_gestureCancelled) {
            m_gestureCancelled = false;
            return true;
        }
        if (event->button() != Qt::LeftButton || !m_pressed)
            return false;
        if (!m_dragging) {
            m_pressed = false;
            return false;
        }
        QListWidget* target = ListUnder(global);
        EndDrag();
        if (AcceptsDrop(target))
            emit DragDrop(target, target->viewport()->mapFromGlobal(global));
        return true;
    }

    default:
        return false;
    }
}

// The list of this window under a point on the screen, if any.
QListWidget* TListBox::ListUnder(const QPoint& globalPoint) const
{
    QWidget* under = window()->childAt(window()->mapFromGlobal(globalPoint));
    for (; under && under != window(); under = under->parentWidget()) {
        if (auto* list = qobject_cast<QListWidget*>(under))
            return list;
    }
    return nullptr;
}

bool TListBox::AcceptsDrop(QListWidget* target)
{
    return m_dragOver && m_dragOver(target, this);
}

void TListBox::EndDrag()
{
    if (m_dragging)
        QGuiApplication::restoreOverrideCursor();
    m_dragging = false;
    m_pressed = false;
}

} // namespace kadrix
