// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The export dialog's list box. Like the main table it has no current entry until one is picked,
// so the first arrow key picks the first entry. Typed letters select the first entry from the top that begins
// with the letters typed so far (letters in quick succession add up); long entries are cut at the
// list's edge, never scrolled sideways. An entry is dragged with the left button: the list asks
// its window whether the list under the pointer takes the drop and reports the drop to it.
#include "windows/controls/list_controls.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPoint>

#include <functional>

namespace kadrix {

class TListBox : public TNoCurrentUntilChosen<QListWidget> {
    Q_OBJECT
public:
    // Whether a drag from `source` may be dropped on `target`, the list under the pointer
    // (nullptr when there is none).
    using DragOverHandler = std::function<bool(QListWidget* target, QListWidget* source)>;

    explicit TListBox(QWidget* parent = nullptr);
    ~TListBox() override;

    void SetDragOver(DragOverHandler handler) { m_dragOver = std::move(handler); }
    void keyboardSearch(const QString& search) override;

signals:
    // A drag from this list dropped on `target` at `point` (viewport coordinates).
    void DragDrop(QListWidget* target, const QPoint& point);

protected:
    void updateGeometries() override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool MouseEvent(QMouseEvent* event);
    QListWidget* ListUnder(const QPoint& globalPoint) const;
    bool AcceptsDrop(QListWidget* target);
    void EndDrag();

    QString m_typed;
    QElapsedTimer m_lastTyped;

    DragOverHandler m_dragOver;
    bool m_pressed = false;             // the left button went down on this list
    QPoint m_pressPoint;                // global position of that press
    bool m_dragging = false;
    bool m_gestureCancelled = false;    // Escape ended the press; its moves and release are ignored
};

} // namespace kadrix
