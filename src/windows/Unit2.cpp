/*
 * Film editor dialog: a fixed-size window of line edits, editable drop-down choice fields, a media
 * spin box and two buttons. Each show by the program empties the lists, fills the add-mode
 * presets, then refills the lists from the settings file. FieldOfColumn maps table columns to
 * fields, so FillFromRow and FieldsToRecord convert a film row to and from the fields. OK writes
 * through AppendFilm or the main window's UpdateSelectedFilm, then reloads the main window and
 * closes. Each visible close writes presets and lists back, and an event filter turns Enter
 * anywhere into one run of OK.
 */
#include "windows/Unit2.h"

#include "settings/choice_lists.h"
#include "settings/ini_file.h"
#include "settings/preferences.h"
#include "store/catalogue_file.h"
#include "store/cp1251.h"
#include "windows/Unit1.h"
#include "windows/form_controls.h"
#include "windows/form_style.h"
#include "windows/handler_guard.h"
#include "windows/spin_edit.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStringListModel>

#include <algorithm>

namespace kadrix {

namespace {

// The dialog has a fixed client size and opens at a fixed screen point; every field is
// kFieldHeight pixels tall.
constexpr int kClientWidth = 557;
constexpr int kClientHeight = 368;
constexpr int kDesignedLeft = 200;
constexpr int kDesignedTop = 159;
constexpr int kFieldHeight = 21;

// Labels and messages are written as UTF-8 literals in this file and are converted here.
QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

bool IsEnter(int key)
{
    // Both the main Return key and the keypad Enter count.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Typing and pasting stop at `capacity` characters (one Windows-1251 byte each). A longer text
// the program puts into the field lifts the limit to its own length; editing then lowers it
// again, so typing never lengthens such a text.
void LimitTyping(QLineEdit* edit, int capacity)
{
    edit->setMaxLength(capacity);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, capacity](const QString& text) {
        // Example with capacity 20: the program puts in 30 characters, so SetFieldText raised the
        // limit to 30 and this returns. Deleting one character gives limit 29, and the limit drops
        // to 29, so typing cannot grow the text back. Below 20 characters the limit stays at 20.
        const int limit = std::max(capacity, int(text.size()));
        if (edit->maxLength() <= limit)
            return;
        // The cursor is put back after the limit changes, so editing goes on where it was.
        const int cursor = edit->cursorPosition();
        edit->setMaxLength(limit);
        edit->setCursorPosition(cursor);
    });
}

// Puts a text into a field whole, however long (only typing is limited), showing its beginning.
void SetFieldText(QLineEdit* edit, const QString& text)
{
    // The limit is raised before setText, which would otherwise cut the text at the old maximum.
    if (text.size() > edit->maxLength())
        edit->setMaxLength(int(text.size()));
    edit->setText(text);
    // Moving the cursor to 0 shows a long text's start rather than its end.
    edit->setCursorPosition(0);
}

// Qt's inline completion keeps the letters as typed; the field takes the completing entry's own
// spelling instead, with the completed part still selected so that further typing replaces it.
void TakeEntrySpelling(QComboBox* combo)
{
    QLineEdit* edit = combo->lineEdit();
    const QString text = edit->text();
    // Acts only on what inline completion leaves: a selection running to the end of the text.
    if (!edit->hasSelectedText() || edit->selectionEnd() != text.size())
        return;
    // MatchFixedString compares whole texts regardless of case. Example: the list holds "Drama"
    // and the field shows "drama" with "ama" selected. The field becomes "Drama", with the
    // selection still from 2 to 5.
    const int index = combo->findText(text, Qt::MatchFixedString);
    if (index < 0 || combo->itemText(index) == text)
        return;
    const QString entry = combo->itemText(index);
    const int start = edit->selectionStart();
    // As in SetFieldText, the limit is raised first so the entry is not cut.
    if (entry.size() > edit->maxLength())
        edit->setMaxLength(int(entry.size()));
    edit->setText(entry);
    edit->setSelection(start, int(entry.size()) - start);
}

QByteArray FieldBytes(const QLineEdit* edit)
{
    return QStringToCp1251(edit->text());
}

// The drop-down list of a choice field: a plain list of texts, filled in one step however long.
QStringListModel* ChoiceModel(const QComboBox* combo)
{
    // The cast holds only for the drop-downs made by AddChoiceField, each of which gets a
    // QStringListModel.
    return static_cast<QStringListModel*>(combo->model());
}

QList<QByteArray> ChoiceEntries(const QComboBox* combo)
{
    // The entries are converted back to Windows-1251 bytes in list order, for WriteChoiceList.
    const QStringList items = ChoiceModel(combo)->stringList();
    QList<QByteArray> entries;
    entries.reserve(items.size());
    for (const QString& item : items)
        entries.append(QStringToCp1251(item));
    return entries;
}

// Empties the drop-down list; the text in the field stays.
void EmptyChoiceList(QComboBox* combo)
{
    const QString text = combo->lineEdit()->text();
    // Clearing an editable drop-down also clears its field, so the text is saved and put back
    // whole.
    combo->clear();
    SetFieldText(combo->lineEdit(), text);
}

// Adds the entries to the drop-down list; the text in the field stays.
void FillChoiceList(QComboBox* combo, const QList<QByteArray>& entries)
{
    const QString text = combo->lineEdit()->text();
    QStringList items;
    items.reserve(entries.size());
    for (const QByteArray& entry : entries)
        items.append(Cp1251ToQString(entry));
    // setStringList replaces the whole list at once instead of adding entries one by one.
    ChoiceModel(combo)->setStringList(items);
    // The current index becomes the entry spelled exactly like the text, or -1. Changing it can
    // change the field, hence the SetFieldText after it.
    combo->setCurrentIndex(combo->findText(text));
    SetFieldText(combo->lineEdit(), text);
}

} // namespace

TForm2::TForm2(ProgramState& state, UiServices& ui, TForm1& mainWindow, QWidget* parent)
    : QDialog(parent), m_state(state), m_ui(ui), m_main(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    // A dialog frame with title, system menu, minimize and close buttons and no others.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(FormFont());
    setFixedSize(kClientWidth, kClientHeight);
    move(kDesignedLeft, kDesignedTop);
    CreateControls();
    // Tab moves through the fields in this order, not the order they were created in.
    SetTabOrder({Edit1, Edit2, Button1, Button2, ComboBox1, SpinEdit1, ComboBox2,
                 Edit3, Edit4, Edit5, Edit6, ComboBox3, ComboBox4, Edit7, Edit8,
                 Edit9, Edit10, Edit11, ComboBox5});
    Edit1->setFocus();
}

TForm2::~TForm2() = default;

void TForm2::CreateControls()
{
    AddLabel(this, QStringLiteral("Label1"), Text("Русское название"), 8, 11);
    // The last argument of AddEdit and AddChoiceField is the field's typing limit in characters,
    // one stored byte each; Edit4 takes four and most text fields 20 or 60.
    Edit1 = AddEdit("Edit1", 144, 8, 249, 60);
    AddLabel(this, QStringLiteral("Label2"), Text("Оригинальное название"), 8, 35);
    Edit2 = AddEdit("Edit2", 144, 32, 249, 60);
    AddLabel(this, QStringLiteral("Label3"), Text("Жанр"), 8, 67);
    ComboBox2 = AddChoiceField("ComboBox2", 112, 64, 145, 20);
    AddLabel(this, QStringLiteral("Label4"), Text("Страна"), 8, 91);
    Edit3 = AddEdit("Edit3", 112, 88, 145, 20);
    AddLabel(this, QStringLiteral("Label5"), Text("Год"), 8, 115);
    Edit4 = AddEdit("Edit4", 112, 112, 49, 4);
    AddLabel(this, QStringLiteral("Label6"), Text("Формат видео"), 8, 147);
    ComboBox1 = AddChoiceField("ComboBox1", 112, 144, 145, 20);
    AddLabel(this, QStringLiteral("Label7"), Text("Формат звука"), 8, 173);
    Edit6 = AddEdit("Edit6", 112, 168, 145, 20);
    AddLabel(this, QStringLiteral("Label8"), Text("Качество видео"), 8, 197);
    ComboBox3 = AddChoiceField("ComboBox3", 112, 192, 145, 20);
    AddLabel(this, QStringLiteral("Label9"), Text("Качество звука"), 8, 221);
    ComboBox4 = AddChoiceField("ComboBox4", 112, 216, 145, 20);
    AddLabel(this, QStringLiteral("Label10"), Text("Качество перевода"), 8, 245);
    ComboBox5 = AddChoiceField("ComboBox5", 112, 240, 145, 20);
    AddLabel(this, QStringLiteral("Label11"), Text("Число носителей"), 8, 278);
    // The spin edit is handed a way to beep through m_ui; when it beeps is up to TSpinEdit.
    SpinEdit1 = new TSpinEdit([this] { m_ui.Beep(); }, this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    Place(SpinEdit1, 112, 272, 41, 22);
    AddLabel(this, QStringLiteral("Label12"), Text("Комментарий"), 8, 307);
    Edit5 = AddEdit("Edit5", 144, 304, 249, 60);
    AddLabel(this, QStringLiteral("Label13"), Text("Актеры"), 272, 69);
    Edit7 = AddEdit("Edit7", 360, 64, 193, 60);
    AddLabel(this, QStringLiteral("Label14"), Text("Режиссер"), 272, 93);
    Edit8 = AddEdit("Edit8", 360, 88, 145, 20);
    AddLabel(this, QStringLiteral("Label15"), Text("Разрешение"), 272, 149);
    Edit9 = AddEdit("Edit9", 360, 144, 121, 10);
    AddLabel(this, QStringLiteral("Label16"), Text("Длина"), 272, 173);
    Edit10 = AddEdit("Edit10", 360, 168, 121, 10);
    AddLabel(this, QStringLiteral("Label17"), Text("Размер"), 272, 197);
    Edit11 = AddEdit("Edit11", 360, 192, 121, 10);

    Button1 = AddButton(this, "Button1", Text("OK"), 344, 336, 99, 25);
    Button2 = AddButton(this, "Button2", Text("Отмена"), 456, 336, 97, 25);
    // OK runs through RunHandler, as Enter does in Edit1KeyDown; the second button just closes.
    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler(this, m_ui, [this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

QLineEdit* TForm2::AddEdit(const char* name, int left, int top, int width, int capacity)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    // Each field is limited and watched by this dialog's eventFilter, which sees its keys before
    // the field does.
    LimitTyping(edit, capacity);
    edit->installEventFilter(this);
    Place(edit, left, top, width, kFieldHeight);
    return edit;
}

QComboBox* TForm2::AddChoiceField(const char* name, int left, int top, int width, int capacity)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // With NoInsert, Enter does not add the typed text to the list; only the settings file fills
    // it.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setModel(new QStringListModel(combo));
    // The completer works on the same list model, so refilled lists complete at once.
    auto* completer = new QCompleter(combo->model(), combo);
    completer->setCompletionMode(QCompleter::InlineCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Completion takes the first entry in list order that starts, regardless of case, with what
    // was typed.
    completer->setModelSorting(QCompleter::UnsortedModel);
    completer->setFilterMode(Qt::MatchStartsWith);
    combo->setCompleter(completer);
    QLineEdit* edit = combo->lineEdit();
    LimitTyping(edit, capacity);
    // Choosing an entry copies it into the field whole, as any text the program puts there.
    connect(combo, &QComboBox::textActivated, edit, [edit](const QString& entry) { SetFieldText(edit, entry); });
    // The drop-down, its field and its open list are all filtered, since keys reach any of them.
    combo->installEventFilter(this);
    edit->installEventFilter(this);
    // The open list's own key handling was installed with the list; this filter, installed after
    // it, sees the keys first.
    combo->view()->installEventFilter(this);
    Place(combo, left, top, width, kFieldHeight);
    return combo;
}


bool TForm2::IsOpenChoiceList(const QObject* watched) const
{
    for (const QComboBox* combo : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5}) {
        // Drop-downs not yet assigned are skipped; the list's filter is installed while its
        // drop-down is still being made.
        if (combo && watched == combo->view())
            return true;
    }
    return false;
}

QLineEdit* TForm2::FieldOfColumn(int column) const
{
    // Columns without a text field give null and are skipped by FillFromRow and FieldsToRecord;
    // the media count goes through SpinEdit1 instead.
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

void TForm2::FillFromRow(const TFilmRow& row)
{
    for (int column = 0; column < kColumnCount; ++column) {
        if (QLineEdit* field = FieldOfColumn(column))
            SetFieldText(field, Cp1251ToQString(row[size_t(column)]));
    }
    // The row's media text is turned into the spin value by MediaFromText.
    SpinEdit1->SetValue(MediaFromText(row[ColMedia]));
}

TFilmRecord TForm2::FieldsToRecord() const
{
    TFilmRow row;
    for (int column = 0; column < kColumnCount; ++column) {
        if (const QLineEdit* field = FieldOfColumn(column))
            row[size_t(column)] = FieldBytes(field);
    }
    TFilmRecord record = RowToRecord(row);
    // RowToRecord's media value is replaced by the spin value, clamped by TSpinEdit::Clamp into
    // the record's byte.
    record.Media = std::uint8_t(TSpinEdit::Clamp(SpinEdit1->Value()));
    return record;
}

void TForm2::FormShow()
{
    const QList<QComboBox*> choiceFields = {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5};
    // Lists are emptied first, so presets are set while no list entry can take the field over.
    // FillChoiceList afterwards keeps each field's text.
    for (QComboBox* combo : choiceFields)
        EmptyChoiceList(combo);

    const TIniFile ini(m_state.IniPath);
    // Only add mode takes presets; in edit mode the fields keep what they hold.
    if (m_state.EditMode == kEditModeAdd) {
        const TNewFilmPresets presets = ReadNewFilmPresets(ini);
        SpinEdit1->SetValue(presets.Media);
        SetFieldText(ComboBox1->lineEdit(), Cp1251ToQString(presets.Format));
        SetFieldText(ComboBox2->lineEdit(), Cp1251ToQString(presets.Genre));
        SetFieldText(ComboBox3->lineEdit(), Cp1251ToQString(presets.VQuality));
        SetFieldText(ComboBox4->lineEdit(), Cp1251ToQString(presets.SQuality));
        SetFieldText(ComboBox5->lineEdit(), Cp1251ToQString(presets.TransQuality));
        SetFieldText(Edit3, Cp1251ToQString(presets.Country));
        SetFieldText(Edit4, Cp1251ToQString(presets.Year));
    }

    FillChoiceList(ComboBox1, ReadChoiceList(ini, kFormatsSection));
    FillChoiceList(ComboBox3, ReadChoiceList(ini, kVQualitySection));
    FillChoiceList(ComboBox4, ReadChoiceList(ini, kSQualitySection));
    FillChoiceList(ComboBox2, ReadChoiceList(ini, kGenresSection));
    FillChoiceList(ComboBox5, ReadChoiceList(ini, kTransQualitySection));
}

void TForm2::Button1Click()
{
    // A film needs at least one of its two titles.
    if (Edit1->text().isEmpty() && Edit2->text().isEmpty()) {
        m_ui.ShowMessage(this, Text("Ошибка"), Text("Отсутствует название фильма"));
        return;
    }
    const TFilmRecord record = FieldsToRecord();
    const QString path = m_main.CataloguePath();
    const bool written = m_state.EditMode == kEditModeAdd
        ? AppendFilm(path, record).Ok()
        : m_main.UpdateSelectedFilm(record);
    if (!written) {
        // Nothing typed is lost: the dialog stays open for another try.
        m_ui.ShowMessage(this, Text("Ошибка"), Text("Не удалось записать файл ") + path);
        return;
    }
    // The main window is refreshed before close, whose closeEvent then writes presets and lists.
    m_main.FormCreate();
    close();
}

void TForm2::Button2Click()
{
    close();
}

void TForm2::FormCloseQuery()
{
    // One replacement of the settings file for all of them.
    TIniFile ini(m_state.IniPath);
    ini.BeginUpdate();
    // Closing after OK or the second button alike saves the media, country and year shown now.
    // Each choice field's text goes with its list's entries.
    WriteMediaPreset(ini, SpinEdit1->Value());
    WriteCountryPreset(ini, FieldBytes(Edit3));
    WriteYearPreset(ini, FieldBytes(Edit4));
    WriteChoiceList(ini, kFormatsSection, FieldBytes(ComboBox1->lineEdit()), ChoiceEntries(ComboBox1));
    WriteChoiceList(ini, kGenresSection, FieldBytes(ComboBox2->lineEdit()), ChoiceEntries(ComboBox2));
    WriteChoiceList(ini, kSQualitySection, FieldBytes(ComboBox4->lineEdit()), ChoiceEntries(ComboBox4));
    WriteChoiceList(ini, kVQualitySection, FieldBytes(ComboBox3->lineEdit()), ChoiceEntries(ComboBox3));
    WriteChoiceList(ini, kTransQualitySection, FieldBytes(ComboBox5->lineEdit()), ChoiceEntries(ComboBox5));
    ini.EndUpdate();
}

void TForm2::Edit1KeyDown(int key)
{
    // Called for a key from any watched field or open list, not only Edit1.
    if (IsEnter(key))
        RunHandler(this, m_ui, [this] { Button1Click(); });
}

void TForm2::reject()
{
    // Routing reject to close sends it through closeEvent and its settings write, like any other
    // close.
    close();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimized. It does
    // not refill the fields, so what was typed stays.
    if (!event->spontaneous())
        FormShow();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    // A refused settings write is shown and the dialog still closes.
    if (isVisible())
        RunHandler(this, m_ui, [this] { FormCloseQuery(); });
    event->accept();
}

void TForm2::keyPressEvent(QKeyEvent* event)
{
    // There is no cancel button, so Escape closes nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();

    if (IsOpenChoiceList(watched)) {
        // Keys other than Enter, and the Enter this filter resends itself, go on to the list as
        // usual.
        if (!IsEnter(key) || m_listTakingEnter)
            return false;
        // Enter in an open drop-down list: the list takes the highlighted entry into the field
        // and closes, then OK runs, once.
        m_listTakingEnter = true;
        // Resending re-enters this filter for the same list; the flag lets that pass through so
        // the list takes the entry. Returning true keeps the original from being delivered again.
        QCoreApplication::sendEvent(watched, event);
        m_listTakingEnter = false;
        Edit1KeyDown(key);
        return true;
    }

    // Enter from any field runs OK. If OK closed the dialog, the key stops here.
    Edit1KeyDown(key);
    if (!isVisible())
        return true;
    // Keys reach a drop-down either itself (which hands them to its field) or its field directly.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Plain line edits have no drop-down parent and keep their normal key handling.
    auto* combo = edit ? qobject_cast<QComboBox*>(edit->parentWidget()) : qobject_cast<QComboBox*>(watched);
    if (!combo)
        return false;
    if (IsEnter(key)) {
        // Enter that reached the drop-down itself was not taken by OK's close. It goes on, and the
        // drop-down hands it to its field.
        if (!edit)
            return false;
        // The key goes on to the drop-down's own field and stops there, so that it does not reach
        // the drop-down as well and run OK a second time.
        static_cast<QObject*>(edit)->event(event);
        event->accept();
        return true;
    }
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    // The field takes the printable key first, letting the completer complete, and only then is
    // the entry's spelling put in. Returning true stops the key being handled twice.
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        watched->event(event);
        TakeEntrySpelling(combo);
        return true;
    }
    return false;
}

} // namespace kadrix
