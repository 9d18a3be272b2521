/*
 * Defines the table model's members with fixed answers: no rows, kColumnCount columns, empty data
 * and headers, no item flags, and an empty row from ShownRow. The calls that reset, clear, sort or
 * remove rows change nothing.
 */
#include "windows/catalogue_table_model.h"

// Placeholder: the main-window helper replaces this file.
namespace kadrix {

CatalogueTableModel::CatalogueTableModel(QObject* parent) : QAbstractTableModel(parent) {}
int CatalogueTableModel::rowCount(const QModelIndex&) const { return 0; }
int CatalogueTableModel::columnCount(const QModelIndex&) const { return kColumnCount; }
QVariant CatalogueTableModel::data(const QModelIndex&, int) const { return {}; }
QVariant CatalogueTableModel::headerData(int, Qt::Orientation, int) const { return {}; }
Qt::ItemFlags CatalogueTableModel::flags(const QModelIndex&) const { return Qt::NoItemFlags; }
// The rows passed in by value are dropped when the call returns.
void CatalogueTableModel::ResetRows(TCatalogueRows) {}
void CatalogueTableModel::Clear() {}
void CatalogueTableModel::SortByColumn(int, const QCollator&) {}
void CatalogueTableModel::RemoveShownRow(int) {}
TFilmRow CatalogueTableModel::ShownRow(int) const { return {}; }

} // namespace kadrix
