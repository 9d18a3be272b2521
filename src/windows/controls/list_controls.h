// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's report view and its header, and the first-key behaviour its item views share
// with the export dialog's lists, as their Windows counterparts behave.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>

namespace kadrix {

// The report view's header: a caption too wide for its column ends in "…", as the cells do,
// instead of being cut in the middle of a letter.
class THeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit THeaderView(QWidget* parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};

// Qt makes the first item current (a faint mark) when an item view gets the focus; a Windows
// list that was just filled has no focused item. So a view built on this keeps no current item
// until the user picks one, and the first Down, Up, Page key or Home picks the first item, End
// the last. The main table and the export dialog's lists share it.
template <class View>
class TNoCurrentUntilChosen : public View {
public:
    using View::View;

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        const bool hadCurrent = this->currentIndex().isValid();
        View::focusInEvent(event);
        if (!hadCurrent && this->currentIndex().isValid())
            this->selectionModel()->clearCurrentIndex();
    }

    QModelIndex moveCursor(QAbstractItemView::CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        QAbstractItemModel* items = this->model();
        const QModelIndex root = this->rootIndex();
        const int rows = items ? items->rowCount(root) : 0;
        if (this->currentIndex().isValid() || rows == 0)
            return View::moveCursor(action, modifiers);
        switch (action) {
        case QAbstractItemView::MoveEnd:
            return items->index(rows - 1, 0, root);
        case QAbstractItemView::MoveDown:
        case QAbstractItemView::MoveUp:
        case QAbstractItemView::MoveHome:
        case QAbstractItemView::MovePageDown:
        case QAbstractItemView::MovePageUp:
            return items->index(0, 0, root);
        default:
            return View::moveCursor(action, modifiers);
        }
    }
};

// The main window's report view.
class TListView : public TNoCurrentUntilChosen<QTreeView> {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);
};

} // namespace kadrix
