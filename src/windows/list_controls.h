#pragma once
// The main window's report view and its header, with the behaviour of their Windows counterparts.
#include <QHeaderView>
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

// The main window's report view. Qt makes the first row current (a faint mark) when a view gets
// the focus; a Windows list that was just filled has no focused row. So the table keeps no
// current row until the user picks one, and the first Down, Up, Page key or Home picks the first
// row, End the last.
class TListView : public QTreeView {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

} // namespace kadrix
