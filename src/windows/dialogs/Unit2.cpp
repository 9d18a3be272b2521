// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/dialogs/Unit2.h"

#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "store/file/catalogue_file.h"
#include "store/record/cp1251.h"
#include "windows/catalogue_window.h"
#include "windows/controls/choice_box.h"
#include "windows/controls/edit_field.h"
#include "windows/controls/form_style.h"
#include "windows/handler_guard.h"
#include "windows/controls/spin_edit.h"
#include "windows/texts.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <utility>

namespace kadrix {

namespace {

constexpr int kClientWidth = 557;
// The editor's client size in pixels; setFixedSize keeps it there, so every Place call below
// positions controls in fixed coordinates inside this area.
constexpr int kClientHeight = 368;
// Where the constructor first moves the dialog, in screen coordinates.
constexpr int kDesignedLeft = 200;
constexpr int kDesignedTop = 159;
// Every edit and drop-down made by AddEdit and AddChoiceField gets this height; only position and
// width vary per field.
constexpr int kFieldHeight = 21;

// Converts a field's text to CP1251 bytes, the form that both the record row and the settings file
// take, so the record and the presets read the fields the same way.
QByteArray FieldBytes(const QLineEdit* edit)
{
    return QStringToCp1251(edit->text());
}

} // namespace

// Only builds and arranges the controls. The fields get their texts later: PrepareAdd or
// PrepareEdit sets the mode, and FormShow fills the presets and lists on each opening.
TForm2::TForm2(TProgramState& state, TUiServices& ui, TCatalogueWindow& catalogue, QWidget* parent)
    : TFormDialog(parent), m_state(state), m_ui(ui), m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("Form2"));
    // A title bar with system menu, minimise and close buttons; no other title-bar buttons are
    // asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    move(kDesignedLeft, kDesignedTop);
    CreateControls();
    // Tab follows this list, not the order the controls are created in, so OK and "Отмена" come
    // right after the two titles.
    SetTabOrder({Edit1, Edit2, Button1, Button2, ComboBox1, SpinEdit1, ComboBox2,
                 Edit3, Edit4, Edit5, Edit6, ComboBox3, ComboBox4, Edit7, Edit8,
                 Edit9, Edit10, Edit11, ComboBox5});
    Edit1->setFocus();
}

TForm2::~TForm2() = default;

void TForm2::CreateControls()
{
    AddLabel(this, QStringLiteral("Label1"), QStringLiteral("Русское название"), 8, 11);
    // AddEdit takes name, left, top, width and the most characters that may be typed; the year
    // field (Edit4) takes 4, the title fields 60.
    Edit1 = AddEdit("Edit1", 144, 8, 249, 60);
    AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Оригинальное название"), 8, 35);
    Edit2 = AddEdit("Edit2", 144, 32, 249, 60);
    AddLabel(this, QStringLiteral("Label3"), QStringLiteral("Жанр"), 8, 67);
    ComboBox2 = AddChoiceField("ComboBox2", 112, 64, 145, 20);
    AddLabel(this, QStringLiteral("Label4"), QStringLiteral("Страна"), 8, 91);
    Edit3 = AddEdit("Edit3", 112, 88, 145, 20);
    AddLabel(this, QStringLiteral("Label5"), QStringLiteral("Год"), 8, 115);
    Edit4 = AddEdit("Edit4", 112, 112, 49, 4);
    AddLabel(this, QStringLiteral("Label6"), QStringLiteral("Формат видео"), 8, 147);
    ComboBox1 = AddChoiceField("ComboBox1", 112, 144, 145, 20);
    AddLabel(this, QStringLiteral("Label7"), QStringLiteral("Формат звука"), 8, 173);
    Edit6 = AddEdit("Edit6", 112, 168, 145, 20);
    AddLabel(this, QStringLiteral("Label8"), QStringLiteral("Качество видео"), 8, 197);
    ComboBox3 = AddChoiceField("ComboBox3", 112, 192, 145, 20);
    AddLabel(this, QStringLiteral("Label9"), QStringLiteral("Качество звука"), 8, 221);
    ComboBox4 = AddChoiceField("ComboBox4", 112, 216, 145, 20);
    AddLabel(this, QStringLiteral("Label10"), QStringLiteral("Качество перевода"), 8, 245);
    ComboBox5 = AddChoiceField("ComboBox5", 112, 240, 145, 20);
    AddLabel(this, QStringLiteral("Label11"), QStringLiteral("Число носителей"), 8, 278);
    // The spin box beeps through the program's services for each refused character; it is a child
    // of the dialog, so the captured this lives as long as it does.
    SpinEdit1 = new TSpinEdit([this] { m_ui.Beep(); }, this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    Place(SpinEdit1, 112, 272, 41, 22);
    AddLabel(this, QStringLiteral("Label12"), QStringLiteral("Комментарий"), 8, 307);
    Edit5 = AddEdit("Edit5", 144, 304, 249, 60);
    AddLabel(this, QStringLiteral("Label13"), QStringLiteral("Актеры"), 272, 69);
    Edit7 = AddEdit("Edit7", 360, 64, 193, 60);
    AddLabel(this, QStringLiteral("Label14"), QStringLiteral("Режиссер"), 272, 93);
    Edit8 = AddEdit("Edit8", 360, 88, 145, 20);
    AddLabel(this, QStringLiteral("Label15"), QStringLiteral("Разрешение"), 272, 149);
    Edit9 = AddEdit("Edit9", 360, 144, 121, 10);
    AddLabel(this, QStringLiteral("Label16"), QStringLiteral("Длина"), 272, 173);
    Edit10 = AddEdit("Edit10", 360, 168, 121, 10);
    AddLabel(this, QStringLiteral("Label17"), QStringLiteral("Размер"), 272, 197);
    Edit11 = AddEdit("Edit11", 360, 192, 121, 10);

    // Each field is named by its label for assistive technology.
    const std::pair<const char*, QWidget*> labelled[] = {
        {"Label1", Edit1},      {"Label2", Edit2},      {"Label3", ComboBox2}, {"Label4", Edit3},
        {"Label5", Edit4},      {"Label6", ComboBox1},  {"Label7", Edit6},     {"Label8", ComboBox3},
        {"Label9", ComboBox4},  {"Label10", ComboBox5}, {"Label11", SpinEdit1}, {"Label12", Edit5},
        {"Label13", Edit7},     {"Label14", Edit8},     {"Label15", Edit9},    {"Label16", Edit10},
        {"Label17", Edit11},
    };
    // Labels are looked up by the object names AddLabel gave them above, so each name in the table
    // must match one of those labels.
    for (const auto& [label, field] : labelled)
        NameByLabel(findChild<QLabel*>(QString::fromLatin1(label)), field);

    Button1 = AddButton(this, "Button1", QStringLiteral("OK"), 344, 336, 99, 25);
    Button2 = AddButton(this, "Button2", QStringLiteral("Отмена"), 456, 336, 97, 25);
    // Clicks run through ConnectHandler with the UI services, the same path every handler of this
    // dialog takes.
    ConnectHandler(Button1, &QPushButton::clicked, this, m_ui, [this] { Button1Click(); });
    ConnectHandler(Button2, &QPushButton::clicked, this, m_ui, [this] { Button2Click(); });
}

// Every edit built here sends its key presses to Edit1KeyDown, so Enter in any edit runs OK.
QLineEdit* TForm2::AddEdit(const char* name, int left, int top, int width, int capacity)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Caps what can be typed at `capacity` characters.
    LimitTyping(edit, capacity);
    ConnectKeyDown(edit, this, m_ui, [this](int key) { Edit1KeyDown(key); });
    Place(edit, left, top, width, kFieldHeight);
    return edit;
}

TComboBox* TForm2::AddChoiceField(const char* name, int left, int top, int width, int capacity)
{
    // The drop-down takes its capacity through its constructor rather than through LimitTyping.
    auto* combo = new TComboBox(capacity, this);
    combo->setObjectName(QString::fromLatin1(name));
    // Drop-downs report keys through their own KeyDown signal, to the same handler as the edits.
    ConnectHandler(combo, &TComboBox::KeyDown, this, m_ui, [this](int key) { Edit1KeyDown(key); });
    Place(combo, left, top, width, kFieldHeight);
    return combo;
}

// Drop-downs answer with their line edit, so FillFromRow and FieldsToRecord read and write every
// column's text the same way; columns with no text field give nullptr and are skipped by both.
QLineEdit* TForm2::FieldOfColumn(int column) const
{
    switch (column) {
    case ColTitle: return Edit1;
    case ColOrigTitle: return Edit2;
    case ColGenre: return ComboBox2->lineEdit();
    case ColCountry: return Edit3;
    case ColYear: return Edit4;
    case ColFormat: return ComboBox1->lineEdit();
    case ColActors: return Edit7;
    case ColDirector: return Edit8;
    case ColLength: return Edit10;
    case ColVQuality: return ComboBox3->lineEdit();
    case ColSQuality: return ComboBox4->lineEdit();
    case ColTransQuality: return ComboBox5->lineEdit();
    case ColSize: return Edit11;
    case ColResolution: return Edit9;
    case ColSFormat: return Edit6;
    case ColComment: return Edit5;
    default: return nullptr;
    }
}

// Only the titles and the comment are emptied here; in Add mode FormShow then puts the presets
// into the media count, the five drop-downs, country and year.
void TForm2::PrepareAdd()
{
    m_mode = EditMode::Add;
    setWindowTitle(QStringLiteral("Добавить запись"));
    Edit1->clear();
    Edit2->clear();
    Edit5->clear();
}

// The mode is set before the fields are filled; FormShow skips the presets in Edit mode, so the
// row's values stay in the fields.
void TForm2::PrepareEdit(const TFilmRow& row)
{
    m_mode = EditMode::Edit;
    setWindowTitle(QStringLiteral("Изменить запись"));
    FillFromRow(row);
}

void TForm2::FillFromRow(const TFilmRow& row)
{
    // Walks every display column; FieldOfColumn gives nullptr for columns without a text field,
    // which are left alone.
    for (int column = 0; column < kColumnCount; ++column) {
        if (QLineEdit* field = FieldOfColumn(column))
            SetFieldText(field, Cp1251ToQString(row[size_t(column)]));
    }
    // The media count comes from its own column and SetValue brings it into 1..255, so text
    // reading 300 shows 255.
    SpinEdit1->SetValue(MediaFromText(row[ColMedia]));
}

TFilmRecord TForm2::FieldsToRecord() const
{
    // Columns without a field keep the row's default value; the media count is set on the record
    // separately below.
    TFilmRow row;
    for (int column = 0; column < kColumnCount; ++column) {
        if (const QLineEdit* field = FieldOfColumn(column))
            row[size_t(column)] = FieldBytes(field);
    }
    TFilmRecord record = RowToRecord(row);
    // Value() may read outside 1..255, so it is clamped before the narrowing to one byte: a typed
    // 300 is stored as 255, a typed 0 as 1.
    record.Media = std::uint8_t(TSpinEdit::Clamp(SpinEdit1->Value()));
    return record;
}

void TForm2::FormShow()
{
    // Each opening empties the five lists before refilling them, so entries are read afresh rather
    // than added to the previous opening's.
    for (TComboBox* combo : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        combo->EmptyList();

    // The settings file is opened once for both the presets and the choice lists.
    const TIniFile ini(m_state.IniPath);
    if (m_mode == EditMode::Add) {
        const TNewFilmPresets presets = ReadNewFilmPresets(ini);
        SpinEdit1->SetValue(presets.Media);
        ComboBox1->SetFieldText(Cp1251ToQString(presets.Format));
        ComboBox2->SetFieldText(Cp1251ToQString(presets.Genre));
        ComboBox3->SetFieldText(Cp1251ToQString(presets.VQuality));
        ComboBox4->SetFieldText(Cp1251ToQString(presets.SQuality));
        ComboBox5->SetFieldText(Cp1251ToQString(presets.TransQuality));
        SetFieldText(Edit3, Cp1251ToQString(presets.Country));
        SetFieldText(Edit4, Cp1251ToQString(presets.Year));
    }

    // The choice lists are filled in both modes; only the presets above depend on the mode.
    ComboBox1->FillList(ReadChoiceList(ini, kFormatsSection));
    ComboBox3->FillList(ReadChoiceList(ini, kVQualitySection));
    ComboBox4->FillList(ReadChoiceList(ini, kSQualitySection));
    ComboBox2->FillList(ReadChoiceList(ini, kGenresSection));
    ComboBox5->FillList(ReadChoiceList(ini, kTransQualitySection));
}

void TForm2::Button1Click()
{
    // One title is enough; only when both are empty is the record refused.
    if (Edit1->text().isEmpty() && Edit2->text().isEmpty()) {
        ShowFailure(m_ui, this, NoFilmTitle());
        return;
    }
    const TFilmRecord record = FieldsToRecord();
    const QString path = m_catalogue.CataloguePath();
    // Without a backup the person chose not to go on: the dialog stays open with what was typed.
    if (!m_catalogue.BackUpBeforeChange(path))
        return;
    // Both writes are handed to the undo history: an added film changes the file's size, which
    // the changes to be taken back must follow.
    TRecordChange change;
    // Add appends a new record to the catalogue file; Edit overwrites the record of the main
    // window's selected row.
    const TWriteResult written = m_mode == EditMode::Add
        ? AppendFilm(path, record, &change)
        : UpdateFilm(path, m_catalogue.SelectedRow(), record, &change);
    // Only a successful write is handed to the undo history.
    if (written)
        m_catalogue.RecordChange(path, change);
    if (!written) {
        // Nothing typed is lost: the dialog stays open for another try.
        ShowFailure(m_ui, this, FileNotWritten(path), written.Reason());
        return;
    }
    // The main table is reloaded to show the change, and close() then runs FormCloseQuery through
    // closeEvent.
    m_catalogue.Reload();
    close();
}

void TForm2::Button2Click()
{
    close();
}

// Saves the media count, country and year as presets, and each drop-down's current text together
// with its entries, so the next opening starts from them.
void TForm2::FormCloseQuery()
{
    // One replacement of the settings file for all of them.
    TIniFile ini(m_state.IniPath);
    ini.BeginUpdate();
    WriteMediaPreset(ini, SpinEdit1->Value());
    WriteCountryPreset(ini, FieldBytes(Edit3));
    WriteYearPreset(ini, FieldBytes(Edit4));
    WriteChoiceList(ini, kFormatsSection, FieldBytes(ComboBox1->lineEdit()), ComboBox1->Entries());
    WriteChoiceList(ini, kGenresSection, FieldBytes(ComboBox2->lineEdit()), ComboBox2->Entries());
    WriteChoiceList(ini, kSQualitySection, FieldBytes(ComboBox4->lineEdit()), ComboBox4->Entries());
    WriteChoiceList(ini, kVQualitySection, FieldBytes(ComboBox3->lineEdit()), ComboBox3->Entries());
    WriteChoiceList(ini, kTransQualitySection, FieldBytes(ComboBox5->lineEdit()), ComboBox5->Entries());
    ini.EndUpdate();
}

// Keys other than Enter and Return do nothing here.
void TForm2::Edit1KeyDown(int key)
{
    if (IsEnter(key))
        Button1Click();
}

// Escape goes through close() as well, so closeEvent writes the settings instead of the dialog
// just hiding.
void TForm2::reject()
{
    close();
}

// A spontaneous show is the window coming back from minimised; running FormShow then would empty
// the lists and, in Add mode, put the presets over what was typed.
void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // A refused settings write is shown and the dialog still closes.
    if (isVisible())
        RunHandler(this, m_ui, [this] { FormCloseQuery(); });
    // The close is accepted in every case.
    event->accept();
}

} // namespace kadrix
