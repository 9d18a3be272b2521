/*
 * Lets the user pick which columns an exported page holds and in what order, then writes that page
 * as HTML or CSV. The left list holds the available columns and the right list the ones to output;
 * buttons, arrow keys and in-list dragging change them. After each change, UpdateItms copies the
 * right list's order into m_state.ExportColumns. A non-spontaneous show loads both lists from the
 * ini file. Closing saves them and then clears ExportColumns. Saving uses the main window's model
 * rows in their shown order.
 */
#include "windows/Unit4.h"

#include "export/csv_writer.h"
#include "export/export_selection.h"
#include "export/html_writer.h"
#include "settings/ini_file.h"
#include "store/cp1251.h"
#include "windows/Unit1.h"
#include "windows/catalogue_table_model.h"
#include "windows/form_controls.h"
#include "windows/form_style.h"
#include "windows/handler_guard.h"
#include "windows/list_controls.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

namespace kadrix {

namespace {

// Gives a title bar with system menu, minimise and close buttons, but no maximise button; the size
// is fixed as well.
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                         | Qt::WindowCloseButtonHint;

// The save dialog's second file type, after the HTML one.
constexpr char kCsvFileType[] = "CSV (Excel)|*.csv";
// The file type index is counted from one, with the HTML type first.
constexpr int kCsvFilterIndex = 2;

// How far the pointer must move with the button held before a press becomes a drag.
constexpr int kDragThreshold = 5;

// Both lists are single-selection and not editable, so SelectedItem never has to choose between
// several rows.
QListWidget* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* list = new TListBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSortingEnabled(false);
    // Reordering is the dialog's own drag handling; Qt's item drag and drop stays off.
    list->setDragEnabled(false);
    list->setAcceptDrops(false);
    list->setDragDropMode(QAbstractItemView::NoDragDrop);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Place(list, left, top, width, height);
    return list;
}

// Returns the single selected row, or nullptr when nothing is selected.
QListWidgetItem* SelectedItem(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

// Keeps list order, so the right list's top-to-bottom order becomes the exported column order;
// texts are converted to CP1251 bytes.
QList<QByteArray> EntriesOf(const QListWidget* list)
{
    QList<QByteArray> entries;
    entries.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        entries.append(QStringToCp1251(list->item(row)->text()));
    return entries;
}

// Clears first, so every showing rebuilds the list rather than appending to it.
void FillList(QListWidget* list, const QList<QByteArray>& captions)
{
    list->clear();
    for (const QByteArray& caption : captions)
        list->addItem(Cp1251ToQString(caption));
}

} // namespace

TForm4::TForm4(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent)
    : QDialog(parent, kWindowFlags), m_state(state), m_ui(ui), m_main(mainWindow)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Сохранить в HTML"));
    setFont(FormFont());
    setFixedSize(319, 235);
    CreateControls();
    SaveDialog1.Filter = QStringLiteral("HTML files|*.htm;*.html");
    SaveDialog1.AddedFilter = QString::fromLatin1(kCsvFileType);
}

// Ends a drag that is still in progress, so an override cursor set by a drag is not left behind.
TForm4::~TForm4()
{
    EndDrag();
}

void TForm4::CreateControls()
{
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Доступные свойства:"), 8, 8);
    ListBox1 = MakeList(this, "ListBox1", 8, 24, 121, 153);
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Вывести свойства:"), 192, 8);
    ListBox2 = MakeList(this, "ListBox2", 192, 24, 121, 153);
    Button1 = AddButton(this, "Button1", QStringLiteral("<"), 148, 72, 25, 25);
    Button2 = AddButton(this, "Button2", QStringLiteral(">"), 148, 104, 25, 25);
    CheckBox1 = new QCheckBox(QStringLiteral("Рядом стоящие столбцы раскрашивать в разные цвета"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Place(CheckBox1, 8, 184, 305, 17);
    Button3 = AddButton(this, "Button3", QStringLiteral("Сохранить"), 120, 208, 81, 25);
    Button4 = AddButton(this, "Button4", QStringLiteral("Закрыть"), 216, 208, 83, 25);

    // Tab order: both lists first, then the buttons, then the checkbox.
    SetTabOrder({ListBox1, ListBox2, Button1, Button2, Button3, Button4, CheckBox1});

    // Key presses reach the list widget itself, but mouse events reach its viewport, so both need
    // the filter.
    for (QListWidget* list : {ListBox1, ListBox2}) {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm4::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm4::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm4::Button4Click);
}

void TForm4::FormShow()
{
    // Both lists and the colouring choice are reread on every opening, not kept from the last one.
    const TIniFile ini(m_state.IniPath);
    const TExportLists lists = LoadExportSelection(ini, m_state.ExportColumns);
    FillList(ListBox1, lists.Available);
    FillList(ListBox2, lists.Output);
    CheckBox1->setChecked(lists.Colouring);
}

void TForm4::FormCloseQuery()
{
    TIniFile ini(m_state.IniPath);
    SaveExportSelection(ini, m_state.ExportColumns, CheckBox1->isChecked());
}

void TForm4::Button1Click()
{
    MoveSelectedEntry(ListBox2, ListBox1);
}

void TForm4::Button2Click()
{
    MoveSelectedEntry(ListBox1, ListBox2);
}

void TForm4::Button3Click()
{
    // A false result, meaning the save dialog was cancelled, writes nothing.
    if (!m_ui.ExecuteSaveDialog(this, SaveDialog1))
        return;
    const THtmlPage page{EntriesOf(ListBox2), m_state.ExportColumns, CheckBox1->isChecked()};
    // The rows and their order are taken from the main window's model, so the file follows that
    // model's order.
    const CatalogueTableModel& shown = m_main.Model();
    // The second file type of the save dialog writes the same columns and rows as CSV.
    const bool csv = SaveDialog1.FilterIndex == kCsvFilterIndex;
    const TWriteResult result = csv ? WriteCsvList(SaveDialog1.FileName, page, shown.Rows(), shown.Order())
                                    : WriteHtmlList(SaveDialog1.FileName, page, shown.Rows(), shown.Order());
    // A failed write is only reported, naming the path it failed on; the dialog stays open.
    if (!result)
        m_ui.ShowMessage(this, QStringLiteral("Ошибка"), QStringLiteral("Не удалось записать файл ") + result.Path());
}

void TForm4::Button4Click()
{
    // Goes through closeEvent, so the selection is saved as on any other close.
    close();
}

void TForm4::ListBox1KeyDown(int key)
{
    // Right arrow does the same as the ">" button.
    if (key == Qt::Key_Right)
        Button2Click();
}

void TForm4::ListBox2KeyDown(int key)
{
    if (key == Qt::Key_Left)
        Button1Click();
}

bool TForm4::ListBox2DragOver(QListWidget* target, QListWidget* source) const
{
    // A drop is accepted only back into the list it started from; no target (pointer off both
    // lists) is refused, so entries never cross lists by dragging.
    return target != nullptr && target == source;
}

void TForm4::ListBox1DragDrop(QListWidget* list, const QPoint& point)
{
    QListWidgetItem* dragged = SelectedItem(list);
    if (!dragged)
        return;
    const int from = list->row(dragged);
    QListWidgetItem* under = list->itemAt(point);
    // Dropped below the last row, the entry goes to the end. With rows a,b,c,d, dragging b onto d
    // gives from=1, to=3, and take-then-insert gives a,c,d,b; dragging d onto b gives a,d,b,c.
    const int to = under ? list->row(under) : list->count() - 1;
    if (to != from) {
        list->takeItem(from);
        list->insertItem(to, dragged);
        list->setCurrentItem(dragged);
    }
    // Runs even when nothing moved; the column list is written again unchanged.
    UpdateItms();
}

void TForm4::UpdateItms()
{
    kadrix::UpdateItms(EntriesOf(ListBox2), m_state.ExportColumns);
}

void TForm4::setVisible(bool visible)
{
    // Centres only on the first showing; later showings keep wherever the user left the window.
    if (visible && !m_placed) {
        m_placed = true;
        CentreOnScreen(this);   // moving marks the position as chosen, so later showings keep it
    }
    QDialog::setVisible(visible);
}

void TForm4::reject()
{
    // Sends reject through close(), so the save in closeEvent runs for it as well.
    close();
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window coming back from minimised, not an opening.
    if (event->spontaneous())
        return;
    FormShow();
    // Focus goes back to the control that held it at the last close, or to the left list the first
    // time.
    QWidget* focus = m_lastFocus ? m_lastFocus.data() : ListBox1;
    focus->setFocus();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    event->accept();
    // A close arriving while already hidden neither saves again nor clears the column list.
    if (!isVisible())
        return;
    // Any drag is ended before the dialog goes, restoring the cursor.
    EndDrag();
    m_lastFocus = focusWidget();
    RunHandler(this, m_ui, [this] { FormCloseQuery(); });
    // The choice is held only while the dialog is open, also when it could not be saved.
    m_state.ExportColumns.clear();
}

void TForm4::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button: Escape (which the lists pass on) ends a drag but never closes
    // the dialog.
    if (event->key() == Qt::Key_Escape) {
        // The rest of a cancelled gesture, up to the button's release, changes nothing.
        m_gestureCancelled = m_pressList != nullptr;
        // The flag is set only when a press was in progress; a bare Escape leaves nothing to
        // cancel.
        EndDrag();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ListBox1 || watched == ListBox2) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (watched == ListBox1)
                ListBox1KeyDown(key);
            else
                ListBox2KeyDown(key);
        }
        return false;   // the list handles the key afterwards
    }

    // Only the four mouse event types are routed; others pass to the viewport untouched.
    if (QListWidget* list = ListOfViewport(watched)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return ListMouseEvent(list, static_cast<QMouseEvent*>(event));
        default:
            return false;
        }
    }

    return QDialog::eventFilter(watched, event);
}

void TForm4::MoveSelectedEntry(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* selected = SelectedItem(from);
    if (!selected)
        return;
    // The entry is appended to the end of the target list; takeItem hands the item over, so it is
    // deleted here.
    to->addItem(selected->text());
    delete from->takeItem(from->row(selected));
    // Leaves nothing selected in the source, so the button moves nothing more until a row is
    // chosen again.
    from->clearSelection();
    UpdateItms();
}

QListWidget* TForm4::ListOfViewport(QObject* viewport) const
{
    if (viewport == ListBox1->viewport())
        return ListBox1;
    if (viewport == ListBox2->viewport())
        return ListBox2;
    return nullptr;
}

QListWidget* TForm4::ListUnder(const QPoint& globalPoint) const
{
    // childAt finds the deepest child, often a viewport, so the list is matched as that child or
    // its ancestor.
    const QWidget* under = childAt(mapFromGlobal(globalPoint));
    for (QListWidget* list : {ListBox1, ListBox2}) {
        if (under && (under == list || list->isAncestorOf(under)))
            return list;
    }
    return nullptr;
}

// The press selects through the list's own handling; moves and the release that belong to a
// press are the dialog's, so the list never moves its selection under a dragging pointer.
bool TForm4::ListMouseEvent(QListWidget* list, QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (event->button() != Qt::LeftButton)
            return false;
        // A new press discards any earlier gesture state before recording this one.
        EndDrag();
        m_gestureCancelled = false;
        m_pressList = list;
        m_pressPoint = global;
        // Not consumed, so the list still selects the row under the press.
        return false;

    case QEvent::MouseMove:
        if (m_gestureCancelled) {
            // While the left button stays held, the moves are swallowed; once it is up, the flag
            // drops.
            m_gestureCancelled = (event->buttons() & Qt::LeftButton) != 0;
            return m_gestureCancelled;
        }
        if (!m_pressList)
            return false;
        if (!(event->buttons() & Qt::LeftButton)) {
            EndDrag();
            return false;
        }
        if (!m_dragging) {
            const QPoint moved = global - m_pressPoint;
            // Under 5 pixels on both axes stays a press: from (100,50), (104,53) is swallowed, but
            // (105,50) starts the drag.
            if (qAbs(moved.x()) < kDragThreshold && qAbs(moved.y()) < kDragThreshold)
                return true;
            m_dragging = true;
            // Pushed once per drag and popped by EndDrag, keeping the override cursor stack
            // balanced.
            QGuiApplication::setOverrideCursor(Qt::DragMoveCursor);
        }
        // The cursor shows, for each move, whether a release there would be accepted.
        QGuiApplication::changeOverrideCursor(ListBox2DragOver(ListUnder(global), m_pressList) ? Qt::DragMoveCursor
                                                                                             : Qt::ForbiddenCursor);
        return true;

    case QEvent::MouseButtonRelease: {
        // Swallows the release that ends a gesture cancelled by Escape.
        if (event->button() == Qt::LeftButton && m_gestureCancelled) {
            m_gestureCancelled = false;
            return true;
        }
        if (event->button() != Qt::LeftButton || !m_pressList)
            return false;
        // A press without a drag is a click, so the list keeps its usual release handling.
        if (!m_dragging) {
            m_pressList = nullptr;
            return false;
        }
        QListWidget* source = m_pressList;
        QListWidget* target = ListUnder(global);
        // State and cursor are reset before the drop, so the reorder runs with no drag active.
        EndDrag();
        if (ListBox2DragOver(target, source))
            ListBox1DragDrop(target, target->viewport()->mapFromGlobal(global));
        return true;
    }

    default:
        return false;
    }
}

void TForm4::EndDrag()
{
    // Restores the cursor only when a drag set it, so calling this with no drag active is
    // harmless.
    if (m_dragging)
        QGuiApplication::restoreOverrideCursor();
    m_dragging = false;
    m_pressList = nullptr;
}

} // namespace kadrix
