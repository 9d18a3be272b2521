// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Статистика": figures about the films the main table shows (all of them, or those its search
// finds): how many, their media, length and size added up, and for seven columns how many films
// give each value, most first, with a bar for each. Activating a value (double-click or Enter)
// asks the main window to show exactly those films.
#include "store/reports/film_statistics.h"
#include "windows/shown_films.h"
#include "windows/ui_services.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QStyledItemDelegate>

class QLabel;
class QPushButton;
class QTabBar;
class QTreeView;

namespace kadrix {

// One table of counts: the value, its number of films, and its share of the films shown (the
// share's column paints a bar as long as the count against the table's largest value's).
class TStatisticsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum : int { ValueColumn, CountColumn, ShareColumn };
    // The bar's length against the cell's width, 0 to 1, asked of the share column.
    static constexpr int BarRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // Shows a table of `statistics`, which must outlive the model's use of it.
    void Show(const TCollectionStatistics& statistics, StatisticsTable table);
    StatisticsTable Table() const { return m_table; }
    const TStatisticsEntry* Entry(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<TStatisticsEntry>* m_entries = nullptr;
    StatisticsTable m_table = StatisticsTable::Genre;
    int m_films = 0;
    int m_most = 0;
};

// Paints the share column: a bar in the palette's highlight colour, softened so the text over it
// stays readable on light and dark themes alike.
class TShareBarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TStatisticsWindow : public QDialog {
    Q_OBJECT
public:
    // The figures are of `shown`; while the window is open, they are worked out again whenever
    // the films change (a reload, a delete).
    TStatisticsWindow(TUiServices& ui, const TShownFilms& shown, QWidget* parent);

    // Works out the figures of the shown films; `search` is the quick filter's text they are shown
    // under, empty when the table shows every film. Past half a second the count shows its progress
    // over the window's parent, with "Отмена". Then the window is to be shown (exec); false when
    // the count was cancelled, and the window is as it was.
    bool Open(const QString& search);

    const TCollectionStatistics& Statistics() const { return m_statistics; }
    TStatisticsModel& Model() { return m_model; }
    // Shows one table of counts, as choosing its tab does.
    void ShowTable(StatisticsTable table);
    // The search text that shows exactly the films a row of the table shown counts: the search
    // the figures were made under and the entry's own word. Empty when no search shows them.
    QString SearchTextFor(int row) const;

    // Handlers. Activating a row asks for its films and closes the window.
    void ActivateRow(int row);

    QLabel* ScopeLabel = nullptr;
    QLabel* FilmsLabel = nullptr;
    QLabel* MediaLabel = nullptr;
    QLabel* LengthLabel = nullptr;
    QLabel* SizeLabel = nullptr;
    QTabBar* TableTabs = nullptr;
    QTreeView* EntryView = nullptr;
    QPushButton* CloseButton = nullptr;

signals:
    // The main window's search is to show the films of `searchText`.
    void ShowFilms(const QString& searchText);

private:
    // Works out the figures of the films shown now and shows them; false, with the figures as they
    // were, when "Отмена" stopped the count.
    bool Count();

    TUiServices& m_ui;
    const TShownFilms& m_shown;
    TCollectionStatistics m_statistics;
    TStatisticsModel m_model;
    QString m_search;
};

} // namespace kadrix
