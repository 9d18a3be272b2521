// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The films the main table shows, read-only: how every window other than the main one gets them.
// The table's model owns the one instance. A window asks for the rows when it needs them and
// follows the signals below; it never keeps the rows, or indices into them, past
// RowsAboutToBeReplaced.
#include "store/rows/catalogue_rows.h"

#include <QObject>

namespace kadrix {

class TShownFilms : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The loaded rows and, in display order, those shown (under the search, when one is on).
    // Valid until the next RowsAboutToBeReplaced.
    virtual TShownRows Rows() const = 0;
    // The films shown, and those that would be shown without the search.
    virtual int Count() const = 0;
    virtual int UnfilteredCount() const = 0;

signals:
    // The rows are about to be replaced by a reload: whatever refers to them lets go of it now.
    void RowsAboutToBeReplaced();
    // The films changed: the rows were replaced by a reload (sorted already), or a film was
    // removed from the table. Emitted once the table itself shows the change.
    void FilmsChanged();
    // Anything the table shows changed: its films, their order or the search that picks them.
    void ShownChanged();
};

} // namespace kadrix
