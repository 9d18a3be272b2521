#pragma once
// The main table's model: the loaded rows, kept compact, and the order in which they are shown.
// Texts are converted for display only when the view asks for them.
#include "store/catalogue_rows.h"

#include <QAbstractTableModel>
#include <QCollator>
#include <vector>

namespace kadrix {

class CatalogueTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CatalogueTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces every row; shown in the given rows' order.
    void ResetRows(TCatalogueRows rows);
    // Removes every row.
    void Clear();
    // Removes every row and hands the rows over, for a load to reuse their memory.
    TCatalogueRows TakeRows();
    // Orders the shown rows ascending by a display column.
    void SortByColumn(int column, const QCollator& collator);
    // Removes one shown row (the loaded rows stay; only the order forgets it).
    void RemoveShownRow(int displayRow);

    // The row shown at a display index, as seventeen texts.
    TFilmRow ShownRow(int displayRow) const;
    const TCatalogueRows& Rows() const { return m_rows; }
    // Indices into Rows(), in display order.
    const std::vector<int>& Order() const { return m_order; }

private:
    TCatalogueRows m_rows;
    std::vector<int> m_order;
};

} // namespace kadrix
