// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/Unit1.h"

#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "settings/program_paths.h"
#include "store/file/catalogue_file.h"
#include "store/rows/catalogue_order.h"
#include "store/record/cp1251.h"
#include "store/file/file_paths.h"
#include "store/file/old_catalogue.h"
#include "windows/dialogs/Unit2.h"
#include "windows/dialogs/Unit3.h"
#include "windows/dialogs/Unit4.h"
#include "windows/backups/backups_command.h"
#include "windows/import/import_command.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_command.h"
#include "windows/main/main_commands.h"
#include "windows/main/print_command.h"
#include "windows/main/replace_command.h"
#include "windows/reports/duplicates_command.h"
#include "windows/reports/statistics_command.h"
#include "windows/controls/form_controls.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"
#include "windows/controls/list_controls.h"
#include "windows/texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace kadrix {

namespace {

const QString kFileFilter = QStringLiteral("Все файлы|*.*");

} // namespace

TForm1::TForm1(TProgramState& state, TUiServices& ui, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_ui(ui)
    , m_model(new TCatalogueTableModel(this))
    , m_collator(MakeCatalogueCollator())
{
    // Both file dialogs share one filter string in the "caption|pattern" form that
    // TFileDialogState takes.
    OpenDialog1.Filter = kFileFilter;
    SaveDialog1.Filter = kFileFilter;
    // The controls must exist before FormCreate, which fills the check box, the path field and the
    // column widths from the settings.
    CreateControls();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::SetDialogs(TForm2* editor, TForm3* about, TForm4* exporter)
{
    m_editor = editor;
    m_about = about;
    m_exporter = exporter;
}

void TForm1::CreateControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Kadrix"));
    setFont(FormFont());
    setFixedSize(804, 309);

    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(m_model);
    ListView1->setUniformRowHeights(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    QHeaderView* header = ListView1->header();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The selection is highlighted only while the table has the keyboard focus.
    QPalette palette = ListView1->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
    ListView1->setPalette(palette);
    Place(ListView1, 8, 8, 625, 265);
    // Keys in the table run through ConnectKeyDown with m_ui, as every other handler here goes
    // through ConnectHandler with m_ui.
    ConnectKeyDown(ListView1, this, m_ui, [this](int key) { ListView1KeyDown(key); });
    ConnectHandler(header, &QHeaderView::sectionClicked, this, m_ui, [this](int column) { ListView1ColumnClick(column); });
    // A double-click runs the same path as the Edit button, including its return when nothing is
    // selected.
    ConnectHandler(ListView1, &QAbstractItemView::doubleClicked, this, m_ui, [this] { Button2Click(); });

    Button5 = AddButton(this, "Button5", QStringLiteral("О программе"), 640, 8, 161, 25);
    Button1 = AddButton(this, "Button1", QStringLiteral("Добавить"), 640, 64, 161, 25);
    Button2 = AddButton(this, "Button2", QStringLiteral("Изменить"), 640, 96, 161, 25);
    Button3 = AddButton(this, "Button3", QStringLiteral("Удалить"), 640, 128, 161, 25);

    CheckBox1 = new QCheckBox(QStringLiteral("Подтверждать удаление"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // This checked state is only the state before FormCreate, which sets the box from the
    // settings.
    CheckBox1->setChecked(true);
    Place(CheckBox1, 640, 160, 153, 17);

    Button4 = AddButton(this, "Button4", QStringLiteral("Сохранить в HTML"), 640, 184, 161, 25);
    Button7 = AddButton(this, "Button7", QStringLiteral("Конвертировать старую базу"), 640, 216, 161, 25);

    Label1 = AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Путь к базе"), 8, 285);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Place(Edit1, 80, 280, 553, 21);

    NameByLabel(Label1, Edit1);
    ListView1->setAccessibleName(QStringLiteral("Фильмы"));
    Button6 = AddButton(this, "Button6", QStringLiteral("Обзор"), 640, 280, 161, 25);

    ConnectHandler(Button1, &QPushButton::clicked, this, m_ui, [this] { Button1Click(); });
    ConnectHandler(Button2, &QPushButton::clicked, this, m_ui, [this] { Button2Click(); });
    ConnectHandler(Button3, &QPushButton::clicked, this, m_ui, [this] { Button3Click(); });
    ConnectHandler(Button4, &QPushButton::clicked, this, m_ui, [this] { Button4Click(); });
    ConnectHandler(Button5, &QPushButton::clicked, this, m_ui, [this] { Button5Click(); });
    ConnectHandler(Button6, &QPushButton::clicked, this, m_ui, [this] { Button6Click(); });
    ConnectHandler(Button7, &QPushButton::clicked, this, m_ui, [this] { Button7Click(); });

    // The keyboard order differs from the screen order: the check box comes after Button4, and the
    // About button comes after it.
    SetTabOrder({ListView1, Button1, Button2, Button3, Button4, CheckBox1, Button5, Edit1, Button6, Button7});

    // The path field keeps Ctrl+Z for its own typing: a text field claims the key first.
    ConnectCommands();
    ConnectTableMenu();

    // The table is a TListView, so taking the focus here leaves no row current until a key or
    // click picks one.
    ListView1->setFocus();
}

void TForm1::FormCreate()
{
    // The settings path is worked out again on each reload from the program folder.
    m_state.IniPath = IniPathFor(m_state.ProgramFolder);
    {
        // The settings object lives only in this block, so it has gone before the catalogue file
        // is opened.
        const TIniFile ini(m_state.IniPath);
        CheckBox1->setChecked(ReadConfirm(ini));
        // The default catalogue path lies in the data folder, or in the program folder when no
        // data folder is set.
        Edit1->setText(ReadDBPath(ini, m_state.DataFolder.isEmpty() ? m_state.ProgramFolder : m_state.DataFolder));
        for (int column = 0; column < kColumnCount; ++column)
            ListView1->header()->resizeSection(column, ReadColumnWidth(ini, column));
        // Settings that cannot be read are said once a run: the defaults are shown, and no write
        // replaces the file.
        if (const QString reason = ini.UnreadableReason(); !reason.isEmpty() && !m_toldSettingsUnreadable) {
            // The flag is set before the message is shown, so later reloads in the same run skip
            // it, even while this message is still open.
            m_toldSettingsUnreadable = true;
            ShowFailure(m_ui, this, FileNotRead(m_state.IniPath), reason);
        }
    }
    const QString path = Edit1->text();
    // With films to sort, the sort's collation table is learnt on another core while they load.
    std::future<void> learning;
    // A file shorter than two records holds at most one film and needs no sort, so no collation is
    // learnt ahead. For example, a file of exactly one record size starts no learning.
    if (QFileInfo(path).size() >= 2 * kFilmRecordSize)
        learning = LearnCollationAhead(m_collator);
    // The rows go, and their memory takes the rows loaded next.
    LoadStatus status = LoadStatus::Loaded;
    QString reason;
    // The load runs inside the model's reset and receives the old rows' storage. The lambda writes
    // status and reason by reference, and they are read after Reload returns.
    m_model->Reload(
        [&](TCatalogueRows spare) {
            LoadResult loaded = LoadCatalogue(path, std::move(spare));
            status = loaded.Status;
            reason = loaded.Reason;
            TCatalogueTableModel::TReloaded reloaded;
            // Only a loaded file hands its rows over; every other status leaves the table empty.
            // Loaded and Unreadable ask for a sort by column 0.
            if (status == LoadStatus::Loaded)
                reloaded.Rows = std::move(loaded.Rows);
            if (status == LoadStatus::Loaded || status == LoadStatus::Unreadable)
                reloaded.SortColumn = 0;
            return reloaded;
        },
        m_collator);
    // A file that was just created, and one that loaded, need no message.
    switch (status) {
    case LoadStatus::Created:
    case LoadStatus::Loaded:
        break;
    case LoadStatus::CannotCreate:
        ShowFailure(m_ui, this, FileNotCreated(path), reason);
        break;
    case LoadStatus::Unreadable:
        ShowFailure(m_ui, this, FileNotRead(path), reason);
        break;
    }
    // After the reset the view shows the table from its first row.
    ListView1->scrollToTop();
}

void TForm1::FormCloseQuery()
{
    TIniFile ini(m_state.IniPath);
    WriteConfirm(ini, CheckBox1->isChecked());
    // The widths are gathered from every header section first and then written together.
    std::array<int, kColumnCount> widths{};
    for (int column = 0; column < kColumnCount; ++column)
        widths[size_t(column)] = ListView1->header()->sectionSize(column);
    WriteColumnWidths(ini, widths);
}

void TForm1::SortCatalogue(int column)
{
    m_model->SortByColumn(column, m_collator);
}

bool TForm1::HasSelection() const
{
    return SelectedIndex() >= 0;
}

int TForm1::SelectedIndex() const
{
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // The table allows single selection only, so the first selected row is the only one; with none
    // the result is -1.
    return rows.isEmpty() ? -1 : rows.constFirst().row();
}

TFilmRow TForm1::SelectedRow() const
{
    // For -1, ShownRow returns a default TFilmRow.
    return m_model->ShownRow(SelectedIndex());
}

QList<QByteArray> TForm1::HeaderCaptions() const
{
    QList<QByteArray> captions;
    for (int column = 0; column < kColumnCount; ++column)
        captions << QStringToCp1251(m_model->headerData(column, Qt::Horizontal).toString());
    return captions;
}

const TShownFilms& TForm1::ShownFilms() const
{
    return m_model->ShownFilms();
}

QString TForm1::CataloguePath() const
{
    return Edit1->text();
}

void TForm1::Button1Click()
{
    // Adding needs no selection, so the editor opens at once.
    m_editor->PrepareAdd();
    m_editor->exec();
}

void TForm1::Button2Click()
{
    if (!HasSelection())
        return;
    // The editor opens only when RunHandler returns true for both preparing the edit and writing
    // the settings through FormCloseQuery.
    const bool settingsWritten = RunHandler(this, m_ui, [this] {
        m_editor->PrepareEdit(SelectedRow());
        FormCloseQuery();
    });
    if (settingsWritten)
        m_editor->exec();
}

void TForm1::Button3Click()
{
    if (!HasSelection())
        return;
    // The question is asked only while the confirmation box is checked; "No" stops before anything
    // is touched.
    if (CheckBox1->isChecked() && !m_ui.AskYesNo(this, ConfirmCaption(), AreYouSure()))
        return;
    const QString path = Edit1->text();
    // If the backup fails, the delete stops before the catalogue file is written.
    if (!BackUpBeforeChange(path))
        return;
    // The display index is taken before the row goes. Together with the count after removal, it
    // decides which row is selected next.
    const int index = SelectedIndex();
    TRecordChange change;
    if (const TWriteResult deleted = DeleteFilm(path, SelectedRow(), &change); !deleted) {
        ShowFailure(m_ui, this, FileNotWritten(path), deleted.Reason());
        return;
    }
    // Undo learns the change only after the file was written.
    m_undo.Record(path, change);
    // The shown row is removed from the model in place, and the file is not reloaded.
    m_model->RemoveShownRow(index);
    SelectShownRow(SelectAfterDelete(index, m_model->rowCount()));
}

void TForm1::Button4Click()
{
    m_exporter->exec();
}

void TForm1::Button5Click()
{
    m_about->exec();
}

void TForm1::Button6Click()
{
    // A cancelled dialog leaves the path and the table as they are.
    if (!m_ui.ExecuteOpenDialog(this, OpenDialog1))
        return;
    OpenCatalogue(OpenDialog1.FileName);
}

void TForm1::OpenCatalogue(const QString& path)
{
    // The name is stored in the dialog state even when it is refused below, so the dialog offers
    // it next time.
    OpenDialog1.FileName = path;
    // A name the settings file would change, or the settings file itself, would leave the next
    // reload on another file than the one chosen: such a choice keeps the current catalogue.
    if (IsSameFile(path, m_state.IniPath)) {
        ShowFailure(m_ui, this, SettingsFileAsCatalogue(path));
        return;
    }
    if (!CanStoreDBPath(path)) {
        ShowFailure(m_ui, this, PathNotStorable(path));
        return;
    }
    // From here the path field shows the new name, even if storing it fails. The undo history of
    // the previous catalogue is dropped either way.
    Edit1->setText(path);
    m_undo.Clear();
    const bool stored = RunHandler(this, m_ui, [this] {
        TIniFile ini(m_state.IniPath);
        WriteDBPath(ini, Edit1->text());
    });
    // The reload reads the path back from the settings, so it runs only once the path was stored.
    if (stored)
        FormCreate();
}

void TForm1::Button7Click()
{
    // The old catalogue is chosen first and the output second; cancelling either dialog ends the
    // command.
    if (!m_ui.ExecuteOpenDialog(this, OpenDialog1))
        return;
    const QString oldPath = OpenDialog1.FileName;
    if (!m_ui.ExecuteSaveDialog(this, SaveDialog1))
        return;
    const QString newPath = SaveDialog1.FileName;
    // The new file is a separate catalogue: neither the one shown nor the settings file is replaced.
    if (IsSameFile(newPath, Edit1->text())) {
        ShowFailure(m_ui, this, OutputIsShownCatalogue());
        return;
    }
    if (IsSameFile(newPath, m_state.IniPath)) {
        ShowFailure(m_ui, this, OutputIsSettingsFile());
        return;
    }
    // An existing file the conversion would replace is kept as a generation of its own first.
    if (!ChangeBackups().BeforeReplacing(this, newPath))
        return;
    const TWriteResult converted = ConvertOldCatalogue(oldPath, newPath);
    // Each failure names the file concerned: the input when it could not be read, and the output
    // when it could not be written.
    switch (converted.Failure()) {
    case WriteFailure::None:
    case WriteFailure::Cancelled:   // a conversion is never stopped part-way
        break;
    case WriteFailure::SameFile:
        ShowFailure(m_ui, this, SameInputAndOutput());
        break;
    case WriteFailure::NotRead:
        ShowFailure(m_ui, this, FileNotRead(oldPath), converted.Reason());
        break;
    case WriteFailure::NotWritten:
        ShowFailure(m_ui, this, FileNotWritten(newPath), converted.Reason());
        break;
    }
}

void TForm1::ListView1ColumnClick(int column)
{
    SortCatalogue(column);
}

void TForm1::ListView1KeyDown(int key)
{
    // Keys of the additions: Ins adds a film, Escape ends a search shown beside the table.
    if (TMainCommands::IsKeyOf(m_commands->AddFilm, key)) {
        Button1Click();
        return;
    }
    // Escape is taken only when a search was shown and ended; otherwise it goes on to the checks
    // below.
    if (key == Qt::Key_Escape && m_findCommand->EndShownSearch())
        return;
    if (!HasSelection())
        return;
    if (TMainCommands::IsKeyOf(m_commands->DeleteFilm, key))
        Button3Click();
    else if (TMainCommands::IsKeyOf(m_commands->EditFilm, key))
        Button2Click();
}

// Selects a row without scrolling to it and without moving the keyboard focus mark.
void TForm1::SelectShownRow(int displayRow)
{
    QItemSelectionModel* selection = ListView1->selectionModel();
    // A negative row clears the selection, as after the last film is deleted.
    if (displayRow < 0) {
        selection->clearSelection();
        return;
    }
    // ClearAndSelect with Rows replaces any earlier selection with every column of this row,
    // without touching the current index.
    selection->select(m_model->index(displayRow, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TForm1::showEvent(QShowEvent* event)
{
    // The window is centred on its first show only, so a later show keeps the place it was moved
    // to.
    if (!m_shownBefore) {
        m_shownBefore = true;
        CentreOnScreen(this);
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The settings are written on close when RunHandler lets them be; the close is accepted even
    // if writing fails.
    RunHandler(this, m_ui, [this] { FormCloseQuery(); });
    event->accept();
}

bool TForm1::event(QEvent* event)
{
    switch (event->type()) {
    // Activating, restoring or clicking this window each bring back a minimised modal dialog.
    case QEvent::WindowActivate:
    case QEvent::WindowStateChange:
    case QEvent::MouseButtonPress:
        RestoreMinimisedDialog();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// A modal dialog minimised on its own would leave this window blocked with nothing to return to;
// using this window brings the dialog back in front of it.
void TForm1::RestoreMinimisedDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Nothing is done without a modal window, when this window is the modal one, or when the
    // dialog is not minimised.
    if (!modal || modal == this || !modal->isMinimized())
        return;
    // The dialog is restored first, then raised and activated, so it ends up in front of this
    // window and takes the keyboard.
    modal->showNormal();
    modal->raise();
    modal->activateWindow();
}

} // namespace kadrix
