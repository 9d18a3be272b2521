/*
 * Makes the report view act like a Windows list. The header shortens a caption too wide for its
 * section with a trailing ellipsis. The tree view takes the focus without a current row, so the
 * first navigation key chooses the first or last row.
 */
#include "windows/list_controls.h"

#include <QHeaderView>
#include <QStyleOptionHeader>

namespace kadrix {

THeaderView::THeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void THeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    QStyleOptionHeader section = *option;
    section.rect = QRect(0, 0, sectionSize(logicalIndex), height());
    // The room for the label comes from the style, measured on a section rect of this column's
    // width at the origin, so the style's margins are taken off before the text is elided.
    const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &section, this).width();
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, room);
}

TListView::TListView(QWidget* parent) : QTreeView(parent)
{
    setHeader(new THeaderView(this));
}

void TListView::focusInEvent(QFocusEvent* event)
{
    const bool hadCurrentRow = currentIndex().isValid();
    QTreeView::focusInEvent(event);
    // Only a current row that Qt's own handler made is cleared; a row that was current before the
    // focus arrived keeps its place.
    if (!hadCurrentRow && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
}

QModelIndex TListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    if (currentIndex().isValid() || rows == 0)
        return QTreeView::moveCursor(action, modifiers);
    switch (action) {
    case MoveEnd:
        // With no current row, End picks the last row of the root (for 12 rows, row 11), and the
        // keys below pick row 0; other actions go to Qt.
        return model()->index(rows - 1, 0, rootIndex());
    case MoveDown:
    case MoveUp:
    case MoveHome:
    case MovePageDown:
    case MovePageUp:
        return model()->index(0, 0, rootIndex());
    default:
        return QTreeView::moveCursor(action, modifiers);
    }
}

} // namespace kadrix
