// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main table's model: the loaded rows, kept compact, and the order in which they are shown.
// Texts are converted for display only when the view asks for them.
#include "store/rows/catalogue_rows.h"
#include "store/reports/film_filter.h"
#include "store/rows/kept_order.h"
#include "windows/shown_films.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <functional>
#include <memory>
#include <vector>

namespace kadrix {

class TCatalogueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TCatalogueTableModel(QObject* parent = nullptr);
    ~TCatalogueTableModel() override;

    // A cheaper index than the base class's, whose checks ask rowCount and columnCount: the view
    // asks for one per row each time it lays the rows out.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row; shown in the given rows' order.
    void ResetRows(TCatalogueRows rows);
    // Removes every row.
    void Clear();
    // Removes every row and hands the rows over, for a load to reuse their memory; the order they
    // were sorted in is kept for the next sort by the same column (see KeptOrder).
    TCatalogueRows TakeRows();
    // The rows a reload brings, and the display column they are to be sorted by (-1: file order).
    struct TReloaded {
        TCatalogueRows Rows;
        int SortColumn = -1;
    };
    // A reload as one reset of the model: the rows go, their memory handed to `load` as TakeRows
    // hands it; the rows `load` returns come, sorted; and only then do the views and the windows
    // over the shown films hear of it, never of the empty table between.
    void Reload(const std::function<TReloaded(TCatalogueRows spare)>& load, const QCollator& collator);
    // Orders the shown rows ascending by a display column.
    void SortByColumn(int column, const QCollator& collator);
    // The display column the rows are in order by; -1 while they are in the file's order.
    int SortedColumn() const { return m_sortedColumn; }
    // Removes one shown row (the loaded rows stay; only the order forgets it).
    void RemoveShownRow(int displayRow);

    // Shows only the rows the filter matches, in the current order; an empty filter shows every
    // row. The filter stays for later loads and sorts until it is replaced.
    void SetFilter(const TFilmFilter& filter);
    bool IsFiltered() const { return !m_filter.IsEmpty(); }
    // The rows that would be shown without the filter.
    int UnfilteredCount() const { return int(IsFiltered() ? m_allOrder.size() : m_order.size()); }

    // The row shown at a display index, as seventeen texts.
    TFilmRow ShownRow(int displayRow) const;
    const TCatalogueRows& Rows() const { return m_rows; }
    // Indices into Rows(), in display order.
    const std::vector<int>& Order() const { return m_order; }
    // The shown films as the other windows see them: read-only, with signals of their changes.
    const TShownFilms& ShownFilms() const { return *m_shownFilms; }

private:
    // TakeRows without the reset: the rows handed over, the order kept, the model left empty.
    TCatalogueRows HandOverRows();
    // Every row shown in file order (under the filter, when one is on).
    void ShowRowsInFileOrder();
    // Orders the rows by a display column without telling the views (see SortByColumn).
    void SortRowsByColumn(int column, const QCollator& collator);
    // Tells the windows over the shown films that the films changed, and what the table shows.
    void TellFilmsChanged();

    // While filtered: tests every row of m_allOrder and shows those that match.
    void FilterAllRows();
    // While filtered: shows the rows of m_allOrder that matched, in its order.
    void ShowMatchingRows();
    // Moves the persistent indexes (the selection, the focus mark) from the shown order `before`
    // to their rows' places now; an index whose row is no longer shown becomes invalid.
    void FollowRows(const QModelIndexList& oldIndices, const std::vector<int>& before);

    TCatalogueRows m_rows;
    std::vector<int> m_order;
    int m_sortedColumn = -1;       // the column the rows are in order by; -1 for file order
    // The order of the last sort, from TakeRows to the next sort (see KeptOrder for its protocol).
    KeptOrder m_keptOrder;
    TFilmFilter m_filter;
    std::vector<int> m_allOrder;   // while filtered: every row not removed, in the current order
    std::vector<char> m_matches;   // while filtered: per row of m_rows, whether the filter matches it
    std::unique_ptr<TShownFilms> m_shownFilms;
};

} // namespace kadrix
