// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/list_controls.h"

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
    // The section is measured at its own width from the origin, so the label room follows the
    // column width whatever the header's scroll position.
    section.rect = QRect(0, 0, sectionSize(logicalIndex), height());
    const int room = style()->subElementRect(QStyle::SE_HeaderLabel, &section, this).width();
    // Only the displayed text is shortened: a caption wider than the room ends in "…" inside the
    // label area.
    option->text = fontMetrics().elidedText(option->text, Qt::ElideRight, room);
}

TListView::TListView(QWidget* parent) : TNoCurrentUntilChosen<QTreeView>(parent)
{
    setHeader(new THeaderView(this));
}

} // namespace kadrix
