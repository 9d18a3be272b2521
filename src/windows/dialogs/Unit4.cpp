// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/dialogs/Unit4.h"

#include "export/csv_writer.h"
#include "export/xlsx_writer.h"
#include "export/export_selection.h"
#include "export/html_writer.h"
#include "settings/ini_file.h"
#include "store/record/cp1251.h"
#include "windows/catalogue_window.h"
#include "windows/controls/form_style.h"
#include "windows/controls/progress_window.h"
#include "windows/handler_guard.h"
#include "windows/controls/reorder_list.h"
#include "windows/texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>

#include <utility>
#include <QListWidget>
#include <QPushButton>

namespace kadrix {

namespace {

// Title bar with system menu, minimise and close buttons, handed to the base dialog's constructor.
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                         | Qt::WindowCloseButtonHint;

// The save dialog's second and third file types, after the HTML one; its file types count from 1.
// The dialog shows each type's patterns after its name.
constexpr char kAddedFileTypes[] = "CSV (Excel)|*.csv|Excel|*.xlsx";
// The file types' positions in the save dialog: the HTML filter is 1, then the two added types 2
// and 3, in the order of kAddedFileTypes.
constexpr int kPageFilterIndex = 1;
constexpr int kCsvFilterIndex = 2;
constexpr int kXlsxFilterIndex = 3;

// The save dialog's file type for each type of file.
ExportFileType TypeOfFilter(int filterIndex)
{
    // Any index other than 2 or 3, including 0, is taken as the HTML page.
    switch (filterIndex) {
    case kCsvFilterIndex:
        return ExportFileType::Csv;
    case kXlsxFilterIndex:
        return ExportFileType::Xlsx;
    default:
        return ExportFileType::Page;
    }
}

// The inverse of TypeOfFilter: the page type and anything unlisted give index 1.
int FilterOfType(ExportFileType type)
{
    switch (type) {
    case ExportFileType::Csv:
        return kCsvFilterIndex;
    case ExportFileType::Xlsx:
        return kXlsxFilterIndex;
    case ExportFileType::Page:
        break;
    }
    return kPageFilterIndex;
}

TListBox* MakeList(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* list = new TListBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    Place(list, left, top, width, height);
    return list;
}

// The first selected entry, or nullptr when none is selected; every caller returns early on
// nullptr.
QListWidgetItem* SelectedItem(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.constFirst();
}

// The entries' texts as CP1251 bytes in list order; for the output list this order is the order of
// the exported columns.
QList<QByteArray> EntriesOf(const QListWidget* list)
{
    QList<QByteArray> entries;
    entries.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        entries.append(QStringToCp1251(list->item(row)->text()));
    return entries;
}

// Clears first, so refilling on each opening never doubles the entries.
void FillList(QListWidget* list, const QList<QByteArray>& captions)
{
    list->clear();
    for (const QByteArray& caption : captions)
        list->addItem(Cp1251ToQString(caption));
}

} // namespace

TForm4::TForm4(TProgramState& state, TUiServices& ui, TCatalogueWindow& catalogue, QWidget* parent)
    : TFormDialog(parent, kWindowFlags), m_state(state), m_ui(ui), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Сохранить в HTML"));
    setFont(FormFont());
    setFixedSize(319, 235);
    CreateControls();
    SaveDialog1.Filter = QStringLiteral("HTML files|*.htm;*.html");
    // The two extra file types are added after the HTML one, giving the indexes TypeOfFilter
    // reads.
    SaveDialog1.AddedFilter = QString::fromLatin1(kAddedFileTypes);
    // The save dialog's caption names the type of file it saves; this dialog keeps its own.
    SaveDialog1.TypeCaptions = {QStringLiteral("Сохранить в HTML"), QStringLiteral("Сохранить в CSV"),
                                QStringLiteral("Сохранить в XLSX")};
}

TForm4::~TForm4() = default;

void TForm4::CreateControls()
{
    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Доступные свойства:"), 8, 8);
    ListBox1 = MakeList(this, "ListBox1", 8, 24, 121, 153);
    Label2 = AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Вывести свойства:"), 192, 8);
    ListBox2 = MakeList(this, "ListBox2", 192, 24, 121, 153);
    // "<" moves the selected output entry back to the available list (Button1Click), ">" the
    // selected available entry into the output (Button2Click).
    Button1 = AddButton(this, "Button1", QStringLiteral("<"), 148, 72, 25, 25);
    Button2 = AddButton(this, "Button2", QStringLiteral(">"), 148, 104, 25, 25);
    // The lists are named by their labels, the arrow buttons by what they do.
    NameByLabel(Label1, ListBox1);
    NameByLabel(Label2, ListBox2);
    Button1->setAccessibleName(QStringLiteral("Убрать из вывода"));
    Button2->setAccessibleName(QStringLiteral("Добавить в вывод"));
    CheckBox1 = new QCheckBox(QStringLiteral("Рядом стоящие столбцы раскрашивать в разные цвета"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Place(CheckBox1, 8, 184, 305, 17);
    Button3 = AddButton(this, "Button3", QStringLiteral("Сохранить"), 120, 208, 81, 25);
    Button4 = AddButton(this, "Button4", QStringLiteral("Закрыть"), 216, 208, 83, 25);

    SetTabOrder({ListBox1, ListBox2, Button1, Button2, Button3, Button4, CheckBox1});

    // Right in the available list does what ">" does, Left in the output list what "<" does.
    ConnectKeyDown(ListBox1, this, m_ui, [this](int key) { ListBox1KeyDown(key); });
    ConnectKeyDown(ListBox2, this, m_ui, [this](int key) { ListBox2KeyDown(key); });
    // Ctrl+Up and Ctrl+Down move the selected output entry, the order a drag sets, by keyboard.
    for (const auto& [keys, step] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Up), -1},
                                     std::pair{QKeySequence(Qt::CTRL | Qt::Key_Down), 1}}) {
        // A widget shortcut fires only while the output list has the focus; the step is -1 for
        // Ctrl+Up and +1 for Ctrl+Down.
        auto* shortcut = new QShortcut(keys, ListBox2, nullptr, nullptr, Qt::WidgetShortcut);
        ConnectHandler(shortcut, &QShortcut::activated, this, m_ui, [this, step = step] { MoveOutputEntry(step); });
    }
    for (TListBox* list : {ListBox1, ListBox2}) {
        // Both lists take a drop only on the list it came from, so dragging only reorders inside a
        // list; moving between lists goes through the buttons and arrow keys.
        list->SetDragOver([this](QListWidget* target, QListWidget* source) { return ListBox2DragOver(target, source); });
        // A drop from either list reaches ListBox1DragDrop, which works on whichever list it is
        // given.
        ConnectHandler(list, &TListBox::DragDrop, this, m_ui,
                       [this](QListWidget* target, const QPoint& point) { ListBox1DragDrop(target, point); });
    }

    ConnectHandler(Button1, &QPushButton::clicked, this, m_ui, [this] { Button1Click(); });
    ConnectHandler(Button2, &QPushButton::clicked, this, m_ui, [this] { Button2Click(); });
    ConnectHandler(Button3, &QPushButton::clicked, this, m_ui, [this] { Button3Click(); });
    ConnectHandler(Button4, &QPushButton::clicked, this, m_ui, [this] { Button4Click(); });
}

void TForm4::FormShow()
{
    const TIniFile ini(m_state.IniPath);
    // LoadExportSelection fills m_exportColumns, the column choice this dialog keeps while open,
    // and gives the captions for the two lists.
    const TExportLists lists = LoadExportSelection(ini, m_exportColumns);
    FillList(ListBox1, lists.Available);
    FillList(ListBox2, lists.Output);
    CheckBox1->setChecked(lists.Colouring);
}

void TForm4::FormCloseQuery()
{
    TIniFile ini(m_state.IniPath);
    // Saves m_exportColumns, which UpdateItms has kept in step with the output list's entries.
    SaveExportSelection(ini, m_exportColumns, CheckBox1->isChecked());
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
    // A cancelled save dialog writes nothing.
    if (!m_ui.ExecuteSaveDialog(this, SaveDialog1))
        return;
    // The output list's entries, in their shown order, set which columns are written and in what
    // order.
    const TExportPage page{EntriesOf(ListBox2), m_exportColumns, CheckBox1->isChecked()};
    const TShownRows shown = m_catalogue.ShownFilms().Rows();
    // The second and third file types of the save dialog write the same columns and rows as CSV
    // or as a workbook; the extension typed overrides the type chosen.
    const TExportTarget target = ExportTarget(SaveDialog1.FileName, TypeOfFilter(SaveDialog1.FilterIndex));
    // Past half a second the writing shows its progress; "Отмена" stops it, leaving no new file and
    // an earlier one as it was, and the dialog stays open as after a write.
    const TWriteResult result = [&]() {
        // The progress window lives only inside this lambda, so it is gone before any failure
        // message below appears.
        TProgressWindow progress(this, windowTitle(), QStringLiteral("Запись файла…"));
        switch (target.Type) {
        case ExportFileType::Csv:
            return WriteCsvList(target.FileName, page, shown.Rows, shown.Order, progress.Callback());
        case ExportFileType::Xlsx:
            return WriteXlsxList(target.FileName, page, shown.Rows, shown.Order, progress.Callback());
        case ExportFileType::Page:
            break;
        }
        return WriteHtmlList(target.FileName, page, shown.Rows, shown.Order, progress.Callback());
    }();
    // A cancel through the progress window is a result without a file, not a failure, so nothing
    // is shown for it.
    if (!result && result.Failure() != WriteFailure::Cancelled)
        ShowFailure(m_ui, this, FileNotWritten(result.Path()), result.Reason());
}

void TForm4::Button4Click()
{
    close();
}

void TForm4::ListBox1KeyDown(int key)
{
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
    // A drop needs a list under the pointer and that list must be the one the drag started from.
    return target != nullptr && target == source;
}

void TForm4::MoveOutputEntry(int step)
{
    QListWidgetItem* selected = SelectedItem(ListBox2);
    if (!selected)
        return;
    // With 5 entries, row 0 and step -1 give -1, and row 4 and step +1 give 5; both fall outside
    // and nothing moves.
    const int from = ListBox2->row(selected);
    const int to = from + step;
    if (to < 0 || to >= ListBox2->count())
        return;
    // takeItem removes the entry without deleting it, so the same item goes back in at its new
    // row.
    ListBox2->takeItem(from);
    ListBox2->insertItem(to, selected);
    // The moved entry stays current, so pressing Ctrl+Up again keeps moving the same entry.
    ListBox2->setCurrentItem(selected);
    // The exported columns follow the new order at once.
    UpdateItms();
}

void TForm4::ListBox1DragDrop(QListWidget* list, const QPoint& point)
{
    // The dragged entry is the selected one, which the press that started the drag picked.
    QListWidgetItem* dragged = SelectedItem(list);
    if (!dragged)
        return;
    const int from = list->row(dragged);
    QListWidgetItem* under = list->itemAt(point);
    // A drop below the last entry moves it to the end: with 4 entries, row 1 dropped on empty
    // space goes to row 3.
    const int to = under ? list->row(under) : list->count() - 1;
    if (to != from) {
        list->takeItem(from);
        list->insertItem(to, dragged);
        list->setCurrentItem(dragged);
    }
    // Runs even when the entry was dropped on itself and nothing moved.
    UpdateItms();
}

void TForm4::UpdateItms()
{
    // Qualified with the namespace because this member's own name hides the free function of the
    // same name.
    kadrix::UpdateItms(EntriesOf(ListBox2), m_exportColumns);
}

// Sets which file type the save dialog starts on at its next opening.
void TForm4::ChooseFileType(ExportFileType type)
{
    SaveDialog1.FilterIndex = FilterOfType(type);
}

void TForm4::setVisible(bool visible)
{
    // Only the first showing centres the dialog; afterwards it opens where it last stood.
    if (visible && !m_placed) {
        m_placed = true;
        CentreOnScreen(this);   // moving marks the position as chosen, so later showings keep it
    }
    QDialog::setVisible(visible);
}

void TForm4::reject()
{
    // Escape goes through close() as well, so closeEvent saves the choice instead of the dialog
    // just hiding.
    close();
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window coming back from minimised, not an opening.
    if (event->spontaneous())
        return;
    FormShow();
    // The focus returns to the control that had it at the last close; with none held, the
    // available list gets it.
    QWidget* focus = m_lastFocus ? m_lastFocus.data() : ListBox1;
    focus->setFocus();
}

void TForm4::closeEvent(QCloseEvent* event)
{
    // Accepted before the settings are written, so the dialog closes even if that write fails.
    event->accept();
    // When the dialog is already hidden, nothing is saved again.
    if (!isVisible())
        return;
    // Taken before the write, which may show a message and move the focus.
    m_lastFocus = focusWidget();
    RunHandler(this, m_ui, [this] { FormCloseQuery(); });
    // The choice is held only while the dialog is open, also when it could not be saved.
    m_exportColumns.clear();
}

void TForm4::MoveSelectedEntry(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* selected = SelectedItem(from);
    if (!selected)
        return;
    // A new entry with the same text goes to the end of the target list and the old item is
    // deleted; with "Год" selected in the available list, ">" appends "Год" as the last output
    // column.
    to->addItem(selected->text());
    delete from->takeItem(from->row(selected));
    // Nothing stays selected in the source list, so pressing the same button again moves nothing
    // until another entry is picked.
    from->clearSelection();
    // The exported columns follow the new contents of the output list.
    UpdateItms();
}

} // namespace kadrix
