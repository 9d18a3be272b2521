#pragma once
// The two list controls of the windows, with the keyboard behaviour of their Windows counterparts.
#include <QElapsedTimer>
#include <QHeaderView>
#include <QListWidget>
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

// A list box of the export dialog. Typed letters select the first entry from the top that begins
// with the letters typed so far (letters in quick succession add up); long entries are cut at
// the list's edge, never scrolled sideways.
class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    void keyboardSearch(const QString& search) override;

protected:
    void updateGeometries() override;

private:
    QString m_typed;
    QElapsedTimer m_lastTyped;
};

} // namespace kadrix
