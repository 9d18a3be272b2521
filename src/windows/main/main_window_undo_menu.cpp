// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's additions: its commands wired to their handlers and to the added windows'
// commands, the table's context menu, taking changes back and the backup before a change, and
// what keeps the person's place in the table when they are used.
#include "windows/main/Unit1.h"

#include "store/record/cp1251.h"
#include "windows/dialogs/Unit4.h"
#include "windows/backups/backup_texts.h"
#include "windows/backups/backups_command.h"
#include "windows/import/import_command.h"
#include "windows/main/catalogue_menu.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_command.h"
#include "windows/main/main_commands.h"
#include "windows/main/print_command.h"
#include "windows/main/replace_command.h"
#include "windows/main/replace_texts.h"
#include "windows/handler_guard.h"
#include "windows/import/import_texts.h"
#include "windows/reports/duplicates_command.h"
#include "windows/reports/statistics_command.h"
#include "windows/texts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPalette>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeView>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace kadrix {

void TForm1::ConnectCommands()
{
    m_commands = std::make_unique<TMainCommands>(this);
    const auto bind = [this](QAction* action, void (TForm1::*handler)()) {
        ConnectHandler(action, &QAction::triggered, this, m_ui, [this, handler] { (this->*handler)(); });
    };
    bind(m_commands->AddFilm, &TForm1::Button1Click);
    bind(m_commands->EditFilm, &TForm1::Button2Click);
    bind(m_commands->DeleteFilm, &TForm1::Button3Click);
    bind(m_commands->Undo, &TForm1::UndoLastChange);
    bind(m_commands->SavePage, &TForm1::Button4Click);
    ConnectHandler(m_commands->SaveCsv, &QAction::triggered, this, m_ui, [this] {
        m_exporter->ChooseFileType(ExportFileType::Csv);
        m_exporter->exec();
    });
    bind(m_commands->Browse, &TForm1::Button6Click);
    bind(m_commands->Convert, &TForm1::Button7Click);
    bind(m_commands->About, &TForm1::Button5Click);
    // The added windows' commands, each beside its window, on the films the table shows.
    const TShownFilms& shown = m_model->ShownFilms();
    m_findCommand = std::make_unique<TFindCommand>(*this, *m_model, m_ui, m_commands->Find);
    m_statisticsCommand = std::make_unique<TStatisticsCommand>(*this, shown, *m_findCommand, m_ui, m_commands->Statistics);
    m_duplicatesCommand = std::make_unique<TDuplicatesCommand>(*this, shown, *m_findCommand, m_ui, m_commands->Duplicates);
    m_printCommand = std::make_unique<TPrintCommand>(*this, shown, m_state, m_ui, m_commands->Print, m_commands->SavePdf);
    m_importCommand = std::make_unique<TImportCommand>(*this, shown, m_state, m_ui, m_commands->Import);
    m_backupsCommand = std::make_unique<TBackupsCommand>(*this, m_state, m_ui, m_commands->Backups);
    m_replaceCommand = std::make_unique<TReplaceCommand>(*this, shown, m_ui, m_commands->Replace);
}

void TForm1::ConnectTableMenu()
{
    m_menu = new TCatalogueMenu(*m_commands, this);
    // Under some window managers a popup takes the activation from this window, which would hide
    // the selection the menu's commands act on.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        m_tableMenuOpen = true;
        ShowSelectionAsNeeded();
    });
    connect(m_menu, &QMenu::aboutToHide, this, [this] {
        m_tableMenuOpen = false;
        ShowSelectionAsNeeded();
    });
    // A click asks the table's viewport for the menu, the Menu key the table itself.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    // Shift+F10 asks for the menu as the Menu key does.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), ListView1, nullptr, nullptr, Qt::WidgetShortcut);
    ConnectHandler(menuKey, &QShortcut::activated, this, m_ui, [this] { ShowTableMenu(TableMenuPlaceForKeys()); });
}

void TForm1::ShowTableMenu(const QPoint& globalPos)
{
    m_menu->Update(HasSelection(), UndoItemText());
    m_menu->popup(globalPos);
}

QString TForm1::UndoItemText() const
{
    if (m_undo.IsEmpty())
        return {};
    const TChangeSummary last = m_undo.Last();
    const QString title = Cp1251ToQString(last.Title);
    switch (last.Kind) {
    case ChangeKind::Delete:
        return UndoDeleteItem(title);
    case ChangeKind::Edit:
        return UndoEditItem(title);
    case ChangeKind::Import:
        return UndoImportItem(last.Films);
    case ChangeKind::Restore:
        return UndoRestoreItem(last.Restored);
    case ChangeKind::Replace:
        return UndoReplaceItem(last.Films);
    }
    return UndoEditItem(title);
}

void TForm1::UndoLastChange()
{
    if (m_undo.IsEmpty()) {
        m_ui.Beep();
        return;
    }
    const QString path = Edit1->text();
    if (!BackUpBeforeChange(path))
        return;
    const bool restore = m_undo.Last().Kind == ChangeKind::Restore;
    const bool replace = m_undo.Last().Kind == ChangeKind::Replace;
    const TUndoResult undone = m_undo.UndoLast(path);
    switch (undone.Outcome) {
    case UndoOutcome::NothingToUndo:
        break;
    case UndoOutcome::Undone:
        if (restore) {
            ReloadKeepingSelectedFilm();
            break;
        }
        ReloadSelectingRecord(undone.RestoredIndex);
        break;
    case UndoOutcome::OtherCatalogue:
        ShowFailure(m_ui, this, UndoInOtherFile(undone.Path));
        break;
    case UndoOutcome::RecordChanged:
        ShowFailure(m_ui, this, restore ? UndoRestoreChanged(path)
                                : replace ? UndoReplaceChanged(path)
                                          : UndoRecordChanged(path));
        break;
    case UndoOutcome::WriteFailed:
        ShowFailure(m_ui, this, FileNotWritten(path), undone.Reason);
        break;
    }
}

void TForm1::RecordChange(const QString& path, const TRecordChange& change)
{
    m_undo.Record(path, change);
}

void TForm1::RecordImport(const QString& path, const TAppendedFilms& films)
{
    m_undo.RecordImport(path, films);
}

void TForm1::RecordRewrite(const QString& path, const TRewrittenRecords& records)
{
    m_undo.RecordRewrite(path, records);
}

void TForm1::CatalogueRestored(const QString& before, const QDateTime& restored)
{
    // The changes of this run were made to the file now replaced: none can be taken back, but the
    // restore itself can, to the generation of the state before it.
    m_undo.Clear();
    if (!before.isEmpty())
        m_undo.RecordRestore(Edit1->text(), before, restored);
    ReloadKeepingSelectedFilm();
}

TChangeBackups& TForm1::ChangeBackups()
{
    if (!m_backups)
        m_backups = std::make_unique<TChangeBackups>(m_state, m_ui);
    return *m_backups;
}

bool TForm1::BackUpBeforeChange(const QString& path)
{
    // The question belongs to the window that asked for the change (the editor, when it is open).
    QWidget* modal = QApplication::activeModalWidget();
    return ChangeBackups().BeforeChange(modal ? modal : this, path);
}

void TForm1::ReloadSelectingRecord(std::int64_t recordIndex)
{
    FormCreate();
    SelectShownRecord(recordIndex);
}

int TForm1::ShownPlaceOfRecord(std::int64_t recordIndex) const
{
    const TCatalogueRows& rows = m_model->Rows();
    const std::vector<int>& order = m_model->Order();
    for (size_t place = 0; place < order.size(); ++place) {
        if (rows.Position(order[place]) == recordIndex)
            return int(place);
    }
    return -1;
}

void TForm1::SelectShownRecord(std::int64_t recordIndex)
{
    if (const int place = ShownPlaceOfRecord(recordIndex); place >= 0)
        MakeCurrentRow(place);
}

void TForm1::MakeCurrentRow(int displayRow)
{
    const QModelIndex row = m_model->index(displayRow, 0);
    if (!row.isValid())
        return;
    ListView1->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(row);
}

void TForm1::FocusTable()
{
    activateWindow();
    ListView1->setFocus(Qt::OtherFocusReason);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched != ListView1 && watched != ListView1->viewport()) || event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    // The menu opens at the pointer for a click, and at the selected row for the keyboard.
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    const QPoint place = asked->reason() == QContextMenuEvent::Keyboard ? TableMenuPlaceForKeys() : asked->globalPos();
    RunHandler(this, m_ui, [&] { ShowTableMenu(place); });
    return true;
}

QPoint TForm1::TableMenuPlaceForKeys() const
{
    const int selected = SelectedIndex();
    const QRect row = selected >= 0 ? ListView1->visualRect(m_model->index(selected, 0)) : QRect();
    const bool rowInView = row.isValid() && ListView1->viewport()->rect().intersects(row);
    return ListView1->viewport()->mapToGlobal(rowInView ? row.bottomLeft() : QPoint(0, 0));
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

void TForm1::ReloadKeepingSelectedFilm()
{
    const int selected = SelectedIndex();
    if (selected < 0) {
        FormCreate();
        return;
    }
    const TCatalogueRows& before = m_model->Rows();
    const int selectedRow = m_model->Order()[size_t(selected)];
    const std::int64_t position = before.Position(selectedRow);
    // Copies: the reload takes the rows' memory.
    const TFilmRow kept = before.Row(selectedRow);
    std::array<std::string_view, kColumnCount> film;
    for (int column = 0; column < kColumnCount; ++column)
        film[size_t(column)] = std::string_view(kept[size_t(column)].constData(), size_t(kept[size_t(column)].size()));
    FormCreate();

    // The same film: first where it was in the file, then anywhere; a film in its place that still
    // has its title or original title (changed in other fields since) is taken for it last.
    const TCatalogueRows& rows = m_model->Rows();
    const std::vector<int>& order = m_model->Order();
    const auto sameTexts = [&](int row) {
        for (int column = 0; column < kColumnCount; ++column) {
            if (rows.Text(row, column) != film[size_t(column)])
                return false;
        }
        return true;
    };
    int same = -1;
    int samePlace = -1;
    int sameTitle = -1;
    for (size_t place = 0; place < order.size() && samePlace < 0; ++place) {
        const int row = order[place];
        const bool there = rows.Position(row) == position;
        if (sameTexts(row)) {
            if (there)
                samePlace = int(place);
            else if (same < 0)
                same = int(place);
        } else if (there && !film[ColTitle].empty() && rows.Text(row, ColTitle) == film[ColTitle]) {
            sameTitle = int(place);
        } else if (there && film[ColTitle].empty() && rows.Text(row, ColOrigTitle) == film[ColOrigTitle]) {
            sameTitle = int(place);
        }
    }
    const int place = samePlace >= 0 ? samePlace : same >= 0 ? same : sameTitle;
    if (place >= 0)
        MakeCurrentRow(place);
}

} // namespace kadrix
