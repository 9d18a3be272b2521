// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's search, undo and commands: the quick filter, taking changes back, the commands'
// handlers and the table's context menu, with what keeps the person's place in the table when they
// are used.
#include "windows/main/Unit1.h"

#include "store/record/cp1251.h"
#include "windows/dialogs/Unit4.h"
#include "windows/backups/backup_texts.h"
#include "windows/main/catalogue_menu.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/main_commands.h"
#include "windows/main/find_window.h"
#include "windows/main/replace_texts.h"
#include "windows/handler_guard.h"
#include "windows/import/import_texts.h"
#include "windows/texts.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeView>

namespace kadrix {

TFindWindow& TForm1::FindWindowMade()
{
    if (!m_find) {
        // Made on the first call only and kept in m_find, so later calls reuse the same window and
        // its two connections are made once: asking to go to the films runs GoToFoundFilms, and
        // closing the dialog, however it closes, runs KeepPlaceAfterFind.
        m_find = new TFindWindow(this, *m_model);
        ConnectHandler(m_find, &TFindWindow::GoToFilms, this, m_ui, [this] { GoToFoundFilms(); });
        ConnectHandler(m_find, &QDialog::finished, this, m_ui, [this] { KeepPlaceAfterFind(); });
    }
    return *m_find;
}

void TForm1::ShowFindWindow()
{
    FindWindowMade().Open();
}

// Builds m_commands and ties each of its actions to a handler of this window through
// ConnectHandler with m_ui. It must run before ConnectTableMenu, which dereferences m_commands to
// build the menu.
void TForm1::ConnectCommands()
{
    m_commands = std::make_unique<TMainCommands>(this);
    // Takes a pointer to a member handler so that each binding is one line; the lambda copies that
    // pointer and calls it on this window when the action is triggered.
    const auto bind = [this](QAction* action, void (TForm1::*handler)()) {
        ConnectHandler(action, &QAction::triggered, this, m_ui, [this, handler] { (this->*handler)(); });
    };
    bind(m_commands->AddFilm, &TForm1::Button1Click);
    bind(m_commands->EditFilm, &TForm1::Button2Click);
    bind(m_commands->DeleteFilm, &TForm1::Button3Click);
    bind(m_commands->Find, &TForm1::ShowFindWindow);
    bind(m_commands->Replace, &TForm1::ShowReplaceWindow);
    bind(m_commands->Undo, &TForm1::UndoLastChange);
    bind(m_commands->Statistics, &TForm1::ShowStatisticsWindow);
    bind(m_commands->Duplicates, &TForm1::ShowDuplicatesWindow);
    bind(m_commands->SavePage, &TForm1::Button4Click);
    // Sets the exporter to CSV first, so that the dialog opens with that file type already chosen,
    // then runs it modally.
    ConnectHandler(m_commands->SaveCsv, &QAction::triggered, this, m_ui, [this] {
        m_exporter->ChooseFileType(ExportFileType::Csv);
        m_exporter->exec();
    });
    bind(m_commands->Print, &TForm1::PrintClick);
    bind(m_commands->SavePdf, &TForm1::SavePdfClick);
    bind(m_commands->Import, &TForm1::ImportClick);
    bind(m_commands->Browse, &TForm1::Button6Click);
    bind(m_commands->Backups, &TForm1::ShowBackupsWindow);
    bind(m_commands->Convert, &TForm1::Button7Click);
    bind(m_commands->About, &TForm1::Button5Click);
}

void TForm1::ConnectTableMenu()
{
    // Relies on ConnectCommands having run, since the menu is built from the same actions as the
    // window's commands.
    m_menu = new TCatalogueMenu(*m_commands, this);
    // Under some window managers a popup takes the activation from this window, which would hide
    // the selection the menu's commands act on.
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        // The flag is set before ShowSelectionAsNeeded runs, so that it sees the menu as open and
        // keeps the highlight in its active colours.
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
    // Qt::WidgetShortcut limits Shift+F10 to the table having focus, and the menu then opens at
    // the selected row, as it does for the Menu key.
    ConnectHandler(menuKey, &QShortcut::activated, this, m_ui, [this] { ShowTableMenu(TableMenuPlaceForKeys()); });
}

void TForm1::ShowTableMenu(const QPoint& globalPos)
{
    // Refreshed at each opening, so the enabled items follow the current selection and the undo
    // item names the latest change; the text is empty when there is nothing to undo.
    m_menu->Update(HasSelection(), UndoItemText());
    m_menu->popup(globalPos);
}

QString TForm1::UndoItemText() const
{
    // An empty text tells the menu there is nothing to take back.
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
    // Reached only for a Kind value outside the five cases above, which then reads as an edit.
    return UndoEditItem(title);
}

void TForm1::UndoLastChange()
{
    // With nothing recorded, the beep is the only feedback and no backup is made.
    if (m_undo.IsEmpty()) {
        m_ui.Beep();
        return;
    }
    const QString path = Edit1->text();
    // The backup comes before the file is touched; when it is not made, the undo does not happen
    // and m_undo is left as it was.
    if (!BackUpBeforeChange(path))
        return;
    // The kind is read before UndoLast is called, because it chooses both how the table is
    // reloaded and which failure text is shown afterwards.
    const bool restore = m_undo.Last().Kind == ChangeKind::Restore;
    const bool replace = m_undo.Last().Kind == ChangeKind::Replace;
    const TUndoResult undone = m_undo.UndoLast(path);
    switch (undone.Outcome) {
    case UndoOutcome::NothingToUndo:
        break;
    case UndoOutcome::Undone:
        if (restore) {
            // Undoing a restore replaces the whole file, so the selection follows the same film
            // rather than a record index.
            ReloadKeepingSelectedFilm();
            break;
        }
        // The table is reloaded from the file, then the record that was given back is selected if
        // the current view shows it.
        FormCreate();
        SelectShownRecord(undone.RestoredIndex);
        break;
    case UndoOutcome::OtherCatalogue:
        // The change was recorded against another catalogue path, which undone.Path names in the
        // message.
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

// Searches the display order linearly and maps each shown row to its position in the file,
// returning the display place or -1 when the record is not shown. Example: order {2, 0, 1} with
// rows 0, 1 and 2 at positions 10, 11 and 12; recordIndex 12 is found at place 0.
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

// An index outside the model, such as -1 or a row beyond the count, is invalid and ignored.
// ClearAndSelect with Rows leaves exactly this whole row selected and current, and scrollTo brings
// it into view.
void TForm1::MakeCurrentRow(int displayRow)
{
    const QModelIndex row = m_model->index(displayRow, 0);
    if (!row.isValid())
        return;
    ListView1->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(row);
}

// Brings this window forward with the table focused and its first row current, so the keyboard
// works on the films at once.
void TForm1::GoToFoundFilms()
{
    activateWindow();
    ListView1->setFocus(Qt::OtherFocusReason);
    MakeCurrentRow(0);
}

// Selecting the row that is already selected again scrolls it back into view after the find window
// closes; focus then returns to the table, even when nothing is selected.
void TForm1::KeepPlaceAfterFind()
{
    const int selected = SelectedIndex();
    if (selected >= 0)
        MakeCurrentRow(selected);
    activateWindow();
    ListView1->setFocus(Qt::OtherFocusReason);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Only context menu requests from the table or its viewport are handled here; every other
    // event goes on unchanged.
    if ((watched != ListView1 && watched != ListView1->viewport()) || event->type() != QEvent::ContextMenu)
        return QWidget::eventFilter(watched, event);
    // The menu opens at the pointer for a click, and at the selected row for the keyboard.
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    const QPoint place = asked->reason() == QContextMenuEvent::Keyboard ? TableMenuPlaceForKeys() : asked->globalPos();
    RunHandler(this, m_ui, [&] { ShowTableMenu(place); });
    // Returning true consumes the event, so Qt's own context menu handling does not run as well.
    return true;
}

// Places the keyboard menu at the bottom-left corner of the selected row when any part of it is
// inside the viewport, and otherwise at the viewport's top-left corner. visualRect is in viewport
// coordinates, which is why the viewport maps the point to global coordinates.
QPoint TForm1::TableMenuPlaceForKeys() const
{
    const int selected = SelectedIndex();
    const QRect row = selected >= 0 ? ListView1->visualRect(m_model->index(selected, 0)) : QRect();
    const bool rowInView = row.isValid() && ListView1->viewport()->rect().intersects(row);
    return ListView1->viewport()->mapToGlobal(rowInView ? row.bottomLeft() : QPoint(0, 0));
}

} // namespace kadrix
