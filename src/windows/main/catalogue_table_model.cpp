// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/catalogue_table_model.h"

#include "store/rows/catalogue_order.h"
#include "store/record/cp1251.h"

#include <algorithm>
#include <numeric>

namespace kadrix {

namespace {

// The shown films as the model's own rows and order.
class TModelShownFilms final : public TShownFilms {
public:
    explicit TModelShownFilms(const TCatalogueTableModel& model) : m_model(model) {}
    // The rows come back with the model's shown order, so a filtered table yields only its
    // matching films in display order.
    TShownRows Rows() const override { return {m_model.Rows(), m_model.Order()}; }
    int Count() const override { return m_model.rowCount(); }
    int UnfilteredCount() const override { return m_model.UnfilteredCount(); }

private:
    const TCatalogueTableModel& m_model;
};

} // namespace

TCatalogueTableModel::TCatalogueTableModel(QObject* parent)
    : QAbstractTableModel(parent), m_shownFilms(std::make_unique<TModelShownFilms>(*this))
{
}

TCatalogueTableModel::~TCatalogueTableModel() = default;

QModelIndex TCatalogueTableModel::index(int row, int column, const QModelIndex& parent) const
{
    // The table is flat: any valid parent gives an invalid index, and rows are bounded by the
    // shown order, not by the count of all rows.
    if (parent.isValid() || row < 0 || column < 0 || size_t(row) >= m_order.size() || column >= kColumnCount)
        return {};
    return createIndex(row, column);
}

int TCatalogueTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int TCatalogueTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TCatalogueTableModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.parent().isValid())
        return {};
    if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 || index.column() >= kColumnCount)
        return {};
    // m_order maps a display row to its row in m_rows; the stored Windows-1251 text is converted
    // for display.
    return Cp1251ToQString(m_rows.Text(m_order[size_t(index.row())], index.column()));
}

QVariant TCatalogueTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return {};
    return Cp1251ToQString(ColumnCaption(section));
}

Qt::ItemFlags TCatalogueTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TCatalogueTableModel::ResetRows(TCatalogueRows rows)
{
    // Listeners hear of the replacement before the reset begins, while the old rows still exist.
    emit m_shownFilms->RowsAboutToBeReplaced();
    beginResetModel();
    m_rows = std::move(rows);
    ShowRowsInFileOrder();
    endResetModel();
    TellFilmsChanged();
}

void TCatalogueTableModel::Clear()
{
    ResetRows(TCatalogueRows());
}

TCatalogueRows TCatalogueTableModel::TakeRows()
{
    emit m_shownFilms->RowsAboutToBeReplaced();
    beginResetModel();
    TCatalogueRows rows = HandOverRows();
    endResetModel();
    TellFilmsChanged();
    return rows;
}

void TCatalogueTableModel::Reload(const std::function<TReloaded(TCatalogueRows spare)>& load, const QCollator& collator)
{
    emit m_shownFilms->RowsAboutToBeReplaced();
    beginResetModel();
    // m_rows is empty during the load, which receives the old rows' storage to reuse.
    TReloaded loaded = load(HandOverRows());
    m_rows = std::move(loaded.Rows);
    ShowRowsInFileOrder();
    // A negative sort column leaves the rows in file order.
    if (loaded.SortColumn >= 0)
        SortRowsByColumn(loaded.SortColumn, collator);
    endResetModel();
    TellFilmsChanged();
}

TCatalogueRows TCatalogueTableModel::HandOverRows()
{
    // When filtered, the full order lives in m_allOrder and m_order holds only the matching rows,
    // so the full one is kept.
    std::vector<int>& order = IsFiltered() ? m_allOrder : m_order;
    // Three cases: an unsorted table drops the kept order, a sort by the kept column keeps its
    // order vector, and another column builds a new kept order from the rows.
    if (m_sortedColumn < 0)
        m_keptOrder = KeptOrder();
    else if (m_keptOrder.Column() == m_sortedColumn)   // placed by it, which still describes them
        m_keptOrder.Keep(std::move(order));
    else
        m_keptOrder = KeptOrder(m_rows, std::move(order), m_sortedColumn);
    m_sortedColumn = -1;
    TCatalogueRows rows = std::move(m_rows);
    m_rows = TCatalogueRows();
    m_order.clear();
    m_allOrder.clear();
    return rows;
}

void TCatalogueTableModel::ShowRowsInFileOrder()
{
    m_sortedColumn = -1;
    std::vector<int>& order = IsFiltered() ? m_allOrder : m_order;
    // The order is refilled as 0 to count-1; for three rows it is 0, 1, 2.
    order.resize(size_t(m_rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    // When filtered, the rows are matched against the filter again and m_order is rebuilt from
    // them.
    if (IsFiltered())
        FilterAllRows();
}

void TCatalogueTableModel::TellFilmsChanged()
{
    emit m_shownFilms->FilmsChanged();
    emit m_shownFilms->ShownChanged();
}

void TCatalogueTableModel::SortByColumn(int column, const QCollator& collator)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indices (the selection, the focus mark) follow their rows to the new places;
    // without any, as after a reload, the old order need not be kept.
    const QModelIndexList oldIndices = persistentIndexList();
    // The old order is copied only when persistent indices exist to be moved.
    const std::vector<int> before = oldIndices.isEmpty() ? std::vector<int>() : m_order;
    SortRowsByColumn(column, collator);
    FollowRows(oldIndices, before);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit m_shownFilms->ShownChanged();
}

void TCatalogueTableModel::SortRowsByColumn(int column, const QCollator& collator)
{
    std::vector<int>& order = IsFiltered() ? m_allOrder : m_order;
    // Straight after a reload (every row in file order) the rows keep the order of the sort
    // before it but for those that changed.
    const bool placed = m_sortedColumn < 0 && m_keptOrder.Column() == column && m_keptOrder.Apply(m_rows, order, collator);
    if (!placed) {
        m_keptOrder = KeptOrder();
        SortRows(m_rows, order, column, collator);
    }
    m_sortedColumn = column;
    // When filtered, the sort ran on m_allOrder, so the matching rows are taken again in the new
    // order.
    if (IsFiltered())
        ShowMatchingRows();
}

void TCatalogueTableModel::RemoveShownRow(int displayRow)
{
    if (displayRow < 0 || displayRow >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), displayRow, displayRow);
    if (IsFiltered()) {
        // When filtered, the row also leaves the full order, so it stays gone once the filter is
        // cleared. Its data stays in m_rows.
        const auto place = std::find(m_allOrder.begin(), m_allOrder.end(), m_order[size_t(displayRow)]);
        if (place != m_allOrder.end())
            m_allOrder.erase(place);
    }
    m_order.erase(m_order.begin() + displayRow);
    endRemoveRows();
    TellFilmsChanged();
}

void TCatalogueTableModel::SetFilter(const TFilmFilter& filter)
{
    // A change of layout rather than a reset, so the selected film and the focus mark stay on
    // their film while it is shown, in the filtered table and again in the full one.
    emit layoutAboutToBeChanged();
    const QModelIndexList oldIndices = persistentIndexList();
    const std::vector<int> before = oldIndices.isEmpty() ? std::vector<int>() : m_order;
    // Starting a filter moves the full order into m_allOrder, and ending one moves it back.
    // Changing from one filter to another keeps m_allOrder.
    if (!IsFiltered() && !filter.IsEmpty())
        m_allOrder = std::move(m_order);
    else if (IsFiltered() && filter.IsEmpty())
        m_order = std::move(m_allOrder);
    m_filter = filter;
    if (IsFiltered()) {
        FilterAllRows();
    } else {
        m_allOrder = {};
        m_matches = {};
    }
    FollowRows(oldIndices, before);
    emit layoutChanged();
    emit m_shownFilms->ShownChanged();
}

void TCatalogueTableModel::FollowRows(const QModelIndexList& oldIndices, const std::vector<int>& before)
{
    if (oldIndices.isEmpty())
        return;
    // newPlaceOfRow gives each row its new display place, or -1 when it is not shown. For example,
    // with before [2,0,1] and now [0,1,2], old display row 0 held row 2 and moves to place 2.
    std::vector<int> newPlaceOfRow(size_t(m_rows.Count()), -1);
    for (size_t place = 0; place < m_order.size(); ++place)
        newPlaceOfRow[size_t(m_order[place])] = int(place);
    QModelIndexList newIndices;
    newIndices.reserve(oldIndices.size());
    for (const QModelIndex& old : oldIndices) {
        const int place = newPlaceOfRow[size_t(before[size_t(old.row())])];
        // A row that is no longer shown gets an invalid index, so its selection and focus mark are
        // dropped.
        newIndices << (place < 0 ? QModelIndex() : index(place, old.column()));
    }
    changePersistentIndexList(oldIndices, newIndices);
}

void TCatalogueTableModel::FilterAllRows()
{
    m_matches = m_filter.MatchEachRow(m_rows);
    ShowMatchingRows();
}

void TCatalogueTableModel::ShowMatchingRows()
{
    m_order.clear();
    for (const int row : m_allOrder) {
        // m_matches is indexed by row number, and the matching rows keep the order of m_allOrder.
        if (m_matches[size_t(row)])
            m_order.push_back(row);
    }
}

TFilmRow TCatalogueTableModel::ShownRow(int displayRow) const
{
    // A display row out of range gives a default TFilmRow.
    if (displayRow < 0 || displayRow >= rowCount())
        return {};
    return m_rows.Row(m_order[size_t(displayRow)]);
}

} // namespace kadrix
