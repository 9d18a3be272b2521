// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Статистика" (F9), whose values the search can show, and "Возможные
// дубликаты", whose films are found, changed and deleted in the table.
#include "windows/main/Unit1.h"

#include "windows/main/catalogue_table_model.h"
#include "windows/reports/duplicates_window.h"
#include "windows/main/find_window.h"
#include "windows/handler_guard.h"
#include "windows/reports/statistics_window.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kadrix {

void TForm1::ShowStatisticsWindow()
{
    if (!m_statisticsWindow) {
        m_statisticsWindow = new TStatisticsWindow(m_ui, this);
        ConnectHandler(m_statisticsWindow, &TStatisticsWindow::ShowFilms, this, m_ui,
                       [this](const QString& text) { ShowFilmsOfSearch(text); });
    }
    // The figures are of the films shown: under the search, when one is on.
    const QString search = m_model->IsFiltered() && m_find ? m_find->Text() : QString();
    if (m_statisticsWindow->Open(ShownRows(), search))
        m_statisticsWindow->exec();
}

void TForm1::ShowFilmsOfSearch(const QString& text)
{
    TFindWindow& find = FindWindowMade();
    find.SetText(text);
    find.ShowLeavingFocus();
    GoToFoundFilms();
}

void TForm1::ShowDuplicatesWindow()
{
    if (!m_duplicatesWindow) {
        m_duplicatesWindow = new TDuplicatesWindow(m_ui, this);
        m_duplicatesWindow->KeepInSight(ListView1);
        ConnectHandler(m_duplicatesWindow, &TDuplicatesWindow::FilmSelected, this, m_ui,
                       [this](qint64 record) { ShowRecordInTable(record); });
        ConnectHandler(m_duplicatesWindow, &TDuplicatesWindow::FilmActivated, this, m_ui, [this](qint64 record) {
            if (!ShowRecordInTable(record))
                return;
            activateWindow();
            ListView1->setFocus(Qt::OtherFocusReason);
        });
        ConnectHandler(m_duplicatesWindow, &TDuplicatesWindow::DeleteAsked, this, m_ui,
                       [this](qint64 record) { DeleteDuplicate(record); });
        ConnectHandler(m_duplicatesWindow, &TDuplicatesWindow::UndoAsked, this, m_ui, [this] { UndoLastChange(); });
        connect(m_duplicatesWindow, &QDialog::finished, this, [this] { ShowSelectionWhileInactive(false); });
        // The window shows the table's rows: it lets go of them before a reload replaces them, and
        // finds its groups again after (RefreshDuplicates).
        connect(m_model, &QAbstractItemModel::modelAboutToBeReset, m_duplicatesWindow,
                [this] { m_duplicatesWindow->LetGoOfRows(); });
    }
    ShowSelectionWhileInactive(true);
    m_duplicatesWindow->Open(ShownRows());
}

void TForm1::ShowSelectionWhileInactive(bool shown)
{
    m_selectionShownForDuplicates = shown;
    ShowSelectionAsNeeded();
}

void TForm1::ShowSelectionAsNeeded()
{
    const bool shown = m_selectionShownForDuplicates || m_tableMenuOpen;
    QPalette palette = ListView1->palette();
    const QPalette::ColorGroup from = shown ? QPalette::Active : QPalette::Inactive;
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(from, shown ? QPalette::Highlight : QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(from, shown ? QPalette::HighlightedText : QPalette::Text));
    ListView1->setPalette(palette);
}

bool TForm1::ShowRecordInTable(std::int64_t recordIndex)
{
    int place = ShownPlaceOfRecord(recordIndex);
    if (place < 0 && m_model->IsFiltered() && m_find) {
        // The search goes as Escape there would take it, but the keyboard stays where it is.
        const QSignalBlocker quiet(m_find);
        m_find->reject();
        place = ShownPlaceOfRecord(recordIndex);
    }
    if (place < 0)
        return false;
    MakeCurrentRow(place);
    if (m_duplicatesWindow && m_duplicatesWindow->isVisible())
        ScrollRowClearOf(place, m_duplicatesWindow->frameGeometry());
    return true;
}

void TForm1::ScrollRowClearOf(int displayRow, const QRect& cover)
{
    QWidget* viewport = ListView1->viewport();
    const QRect view(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
    // The covered part and the row, in the viewport's coordinates.
    const QRect covered = (cover & view).translated(-view.topLeft());
    const QModelIndex index = m_model->index(displayRow, 0);
    const auto rowClear = [&] {
        const QRect row = ListView1->visualRect(index);
        return row.top() >= 0 && row.bottom() < view.height() && !row.intersects(covered);
    };
    if (covered.isEmpty() || rowClear())
        return;
    // The row goes to the middle of the part above the window, or where the table cannot scroll
    // that far, of the part below it.
    QScrollBar* bar = ListView1->verticalScrollBar();
    const int before = bar->value();
    const int rowHeight = std::max(1, ListView1->visualRect(index).height());
    const bool perItem = ListView1->verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    for (const auto& [top, bottom] : {std::pair(0, covered.top()), std::pair(covered.bottom() + 1, view.height())}) {
        if (bottom - top < rowHeight)
            continue;
        bar->setValue(before);
        const int wanted = (top + bottom - rowHeight) / 2;
        const int by = ListView1->visualRect(index).top() - wanted;
        bar->setValue(before + (perItem ? int(std::lround(double(by) / rowHeight)) : by));
        if (rowClear())
            return;
    }
    bar->setValue(before);
}

void TForm1::DeleteDuplicate(std::int64_t recordIndex)
{
    if (!ShowRecordInTable(recordIndex)) {
        m_ui.Beep();
        return;
    }
    Button3Click();
}

void TForm1::RefreshDuplicates()
{
    if (m_duplicatesWindow && m_duplicatesWindow->isVisible())
        m_duplicatesWindow->Refresh(ShownRows());
}

} // namespace kadrix
