// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/catalogue_table_model.h"

#include "store/rows/catalogue_order.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace kadrix::test {
namespace {

// Appends each record in the list's order, so the rows' file order, which decides ties in sorting,
// is the order the test writes them in.
TCatalogueRows Rows(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

// Reads one cell's display text. The column defaults to the title, so most checks compare titles.
QString Shown(const TCatalogueTableModel& model, int row, int column = ColTitle)
{
    return model.data(model.index(row, column)).toString();
}

// Walks rowCount(), so with a filter set only the matching rows are collected, from top to bottom.
QStringList ShownTitles(const TCatalogueTableModel& model)
{
    QStringList titles;
    for (int row = 0; row < model.rowCount(); ++row)
        titles << Shown(model, row);
    return titles;
}

// Holds the tester's complaints for the two tests that install the handler; each clears it first,
// since it outlives a single test.
QStringList g_modelTesterFailures;

// Keeps only messages of the "qt.modeltest" category that the tester logs in Warning mode; every
// other message is dropped, not passed on to the previous handler.
void RecordModelTesterFailure(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (context.category && QByteArray(context.category) == "qt.modeltest")
        g_modelTesterFailures << message;
}

TEST(TCatalogueTableModel, KeepsItsContractThroughResetSortAndRemoval)
{
    g_modelTesterFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordModelTesterFailure);
    TCatalogueTableModel model;
    // Warning mode logs each broken rule instead of stopping at the first, so the test can report
    // them all at its end.
    auto tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QItemSelectionModel selection(&model);
    // On the still-empty model this index is invalid, so the selection model is attached with no
    // current row before the first reset.
    selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);

    model.ResetRows(Rows({Film("Вий"), Film("Абсурд"), Film("Zorro"), Film("Гамлет")}));
    // A selected row held across the sort and removals makes the model's persistent indices go
    // through each layout change and removal.
    selection.select(model.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    model.SortByColumn(ColTitle, MakeCatalogueCollator());
    model.RemoveShownRow(1);
    // Removes a middle row and then the last one, covering removal at both kinds of position.
    model.RemoveShownRow(model.rowCount() - 1);
    model.Clear();
    // The tester is destroyed before the old handler returns, so anything it logs while tearing
    // down is still recorded.
    tester.reset();
    qInstallMessageHandler(previous);

    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(g_modelTesterFailures.isEmpty()) << g_modelTesterFailures.join('\n').toStdString();
}

TEST(TCatalogueTableModel, ShowsEachCellsTextAndTheCaptionsAndNothingElse)
{
    TCatalogueTableModel model;
    TFilmRecord film = Film("Сталкер", "Stalker", "DVD", 2);
    film.Year = "1979";
    model.ResetRows(Rows({film}));

    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(), kColumnCount);
    EXPECT_EQ(Shown(model, 0, ColTitle), QString::fromUtf8("Сталкер"));
    EXPECT_EQ(Shown(model, 0, ColOrigTitle), QStringLiteral("Stalker"));
    EXPECT_EQ(Shown(model, 0, ColYear), QStringLiteral("1979"));
    EXPECT_EQ(Shown(model, 0, ColMedia), QStringLiteral("2"));
    EXPECT_EQ(Shown(model, 0, ColComment), QString::fromUtf8("комментарий"));
    EXPECT_EQ(model.headerData(ColTitle, Qt::Horizontal).toString(), QString::fromUtf8("Русское название"));
    EXPECT_EQ(model.headerData(ColResolution, Qt::Horizontal).toString(), QString::fromUtf8("Разрешение видео"));

    const QModelIndex cell = model.index(0, ColTitle);
    // Only the display role carries text: tooltip and edit roles give invalid values, and the
    // flags leave out editing.
    EXPECT_FALSE(model.data(cell, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(model.data(cell, Qt::EditRole).isValid());
    EXPECT_EQ(model.flags(cell), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    EXPECT_EQ(model.ShownRow(0), RecordToRow(film));
}

TEST(TCatalogueTableModel, SortsAscendingByTheColumnAsTextAndTheSelectionFollowsItsRow)
{
    TFilmRecord a = Film("A");
    TFilmRecord b = Film("B");
    TFilmRecord c = Film("C");
    // Years compare as text, not as numbers: "1999" < "2001" < "87", so the year sort gives C, B,
    // A, while a numeric one would give A, C, B.
    a.Year = "87";
    b.Year = "2001";
    c.Year = "1999";
    TCatalogueTableModel model;
    model.ResetRows(Rows({a, b, c}));
    QItemSelectionModel selection(&model);
    selection.select(model.index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    model.SortByColumn(ColYear, MakeCatalogueCollator());

    EXPECT_EQ(ShownTitles(model), (QStringList{"C", "B", "A"}));
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(selection.selectedRows().constFirst().row(), 1);   // "B" moved from 1 to 1
    model.SortByColumn(ColTitle, MakeCatalogueCollator());
    EXPECT_EQ(ShownTitles(model), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(selection.selectedRows().constFirst().row(), 1);
    // Sorting by year again puts A at row 2, so the title sort that follows must move the
    // selection from 2 to 0.
    model.SortByColumn(ColYear, MakeCatalogueCollator());
    selection.select(model.index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    model.SortByColumn(ColTitle, MakeCatalogueCollator());
    EXPECT_EQ(selection.selectedRows().constFirst().row(), 0);   // "A" moved from 2 to 0
}

TEST(TCatalogueTableModel, RemovingAShownRowKeepsTheOthersInTheirOrder)
{
    TCatalogueTableModel model;
    model.ResetRows(Rows({Film("Один"), Film("Два"), Film("Три")}));
    // The spy starts after the reset, so its count holds only the removal.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    model.RemoveShownRow(1);

    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(ShownTitles(model), (QStringList{QString::fromUtf8("Один"), QString::fromUtf8("Три")}));
    EXPECT_EQ(model.ShownRow(1)[ColTitle], W("Три"));
    // Order() gives, for each shown row, its index among the model's rows; the removed row's index
    // 1 goes and the rest keep their numbers.
    EXPECT_EQ(model.Order(), (std::vector<int>{0, 2}));
}

TEST(TCatalogueTableModel, ResetShowsTheNewRowsInTheirOwnOrder)
{
    TCatalogueTableModel model;
    model.ResetRows(Rows({Film("Старый")}));
    // The spy starts after the first reset, so the one signal counted is the second reset's.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    model.ResetRows(Rows({Film("Я"), Film("Б"), Film("А")}));

    EXPECT_EQ(reset.count(), 1);
    // The rows stay in the order given; a sort would put "Я" last.
    EXPECT_EQ(ShownTitles(model), (QStringList{QString::fromUtf8("Я"), QString::fromUtf8("Б"), QString::fromUtf8("А")}));
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.Rows().IsEmpty());
}

TEST(TCatalogueTableModel, AFilterShowsTheMatchingRowsThroughSortRemovalAndReloadUntilItIsCleared)
{
    g_modelTesterFailures.clear();
    const QtMessageHandler previous = qInstallMessageHandler(RecordModelTesterFailure);
    TCatalogueTableModel model;
    auto tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    // Three films are of 1979: D, C and E. After the title sort the filter shows them as C, D, E.
    TFilmRecord films[] = {Film("D"), Film("B"), Film("C"), Film("A"), Film("E")};
    const char* years[] = {"1979", "1975", "1979", "1980", "1979"};
    for (int i = 0; i < 5; ++i)
        films[i].Year = years[i];
    model.ResetRows(Rows({films[0], films[1], films[2], films[3], films[4]}));
    model.SortByColumn(ColTitle, MakeCatalogueCollator());

    model.SetFilter(TFilmFilter(QStringLiteral("1979")));
    EXPECT_EQ(ShownTitles(model), (QStringList{"C", "D", "E"}));
    EXPECT_EQ(model.UnfilteredCount(), 5);
    model.SortByColumn(ColOrigTitle, MakeCatalogueCollator());   // equal texts: file order
    EXPECT_EQ(ShownTitles(model), (QStringList{"D", "C", "E"}));
    // Shown row 1 is C, so it leaves the rows as well as the view, and the unfiltered count drops
    // from 5 to 4.
    model.RemoveShownRow(1);
    EXPECT_EQ(ShownTitles(model), (QStringList{"D", "E"}));
    EXPECT_EQ(model.UnfilteredCount(), 4);

    // Clearing shows every row not removed, in the current order.
    model.SetFilter(TFilmFilter());
    // With every original title tied, the order is the file order without C: D (0), B (1), A (3),
    // E (4).
    EXPECT_EQ(ShownTitles(model), (QStringList{"D", "B", "A", "E"}));
    EXPECT_FALSE(model.IsFiltered());

    // A reload keeps the filter.
    model.SetFilter(TFilmFilter(QStringLiteral("1975")));
    // A filter set before a reload applies to the new rows: films[1] twice matches "1975" and
    // shows as B, B, out of 3.
    model.ResetRows(Rows({films[1], films[3], films[1]}));
    EXPECT_EQ(ShownTitles(model), (QStringList{"B", "B"}));
    EXPECT_EQ(model.UnfilteredCount(), 3);
    tester.reset();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_modelTesterFailures.isEmpty()) << g_modelTesterFailures.join('\n').toStdString();
}

} // namespace
} // namespace kadrix::test
