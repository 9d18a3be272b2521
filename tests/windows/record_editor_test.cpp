// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_fixture.h"
#include "window_helpers.h"

#include "settings/choice_lists.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/controls/spin_edit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// Encodes the record and keeps exactly kFilmRecordSize bytes. Each stored record occupies that
// many bytes, so a catalogue file holding one film should equal this byte for byte.
QByteArray RecordBytes(const TFilmRecord& record)
{
    const TFilmRecordBytes bytes = EncodeFilmRecord(record);
    return QByteArray(bytes.data(), kFilmRecordSize);
}

// Decodes record number index at byte offset index * kFilmRecordSize; for example, index 1 starts
// at kFilmRecordSize. No bounds are checked, so callers first make sure the catalogue holds at
// least index + 1 records.
TFilmRecord RecordAt(const QByteArray& catalogue, int index)
{
    return DecodeFilmRecord(catalogue.constData() + index * kFilmRecordSize);
}

// Reads the combo's line edit rather than its current item, so it returns the text the field
// shows, including completed or typed text that is in no entry. It needs an editable combo,
// because lineEdit() must be non-null.
QString FieldText(QComboBox* combo)
{
    return combo->lineEdit()->text();
}

// Entries in list order, with empty entries kept, so tests can see an empty item that was read
// back from the settings.
QStringList Entries(QComboBox* combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i);
    return entries;
}

// Runs `open` (which shows the editor with its real modal exec()) and acts on the editor once it
// is the active modal window; the editor is cancelled afterwards if `act` left it open.
void WithOpenEditor(TForm2& editor, const std::function<void()>& open, const std::function<void(TForm2&)>& act)
{
    // Checking that the modal window is the editor keeps act from driving some other modal window.
    // Clicking Button2 afterwards lets the editor's exec() return, so that open can finish.
    WhileModal(open, [&](QWidget* modal) {
        EXPECT_EQ(modal, &editor);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&editor));
        act(editor);
        if (editor.isVisible())
            editor.Button2->click();
    });
    // Once open has returned, the editor must be hidden, whether act closed it or the cancel above
    // did.
    EXPECT_FALSE(editor.isVisible());
}

// The display row whose text in `column` is `text`.
int ShownRowWith(TForm1& form, int column, const QByteArray& text)
{
    // Display order can differ from the order of records in the file, so the row is found by its
    // shown text. The first matching row wins, and -1 means no row shows that text.
    for (int row = 0; row < form.Model().rowCount(); ++row)
        if (form.Model().ShownRow(row)[size_t(column)] == text)
            return row;
    return -1;
}

// Each test gets its own ProgramFixture P. Add opens the editor through the main window's
// Button1Click. EditRow selects a display row and opens it through Button2Click. Catalogue reads
// the default catalogue file back as raw bytes.
class RecordEditorTest : public ::testing::Test {
protected:
    TForm2& Editor() { return P.Form2(); }

    void Add(const std::function<void(TForm2&)>& act)
    {
        WithOpenEditor(P.Form2(), [this] { P.Form1().Button1Click(); }, act);
    }

    void EditRow(int displayRow, const std::function<void(TForm2&)>& act)
    {
        // ASSERT_GE returns from EditRow on failure, so a -1 from ShownRowWith fails the test and
        // no row is selected or opened.
        ASSERT_GE(displayRow, 0);
        SelectShownRow(P.Form1(), displayRow);
        WithOpenEditor(P.Form2(), [this] { P.Form1().Button2Click(); }, act);
    }

    QByteArray Catalogue() const { return ReadBytes(P.DefaultCatalogue()); }

    ProgramFixture P;
};

// ---- Adding --------------------------------------------------------------------------------

TEST_F(RecordEditorTest, EveryFieldIsNamedByItsLabelNotByWhatItHolds)
{
    // Each field must carry its label text as its accessible name, and a label with that text must
    // have the field as its buddy.
    P.Start();
    TForm2& e = Editor();
    const struct {
        QWidget* Field;
        const char* Label;
    } fields[] = {
        {e.Edit1, "Русское название"}, {e.Edit2, "Оригинальное название"}, {e.ComboBox2, "Жанр"},
        {e.Edit3, "Страна"},           {e.Edit4, "Год"},                   {e.ComboBox1, "Формат видео"},
        {e.Edit6, "Формат звука"},     {e.ComboBox3, "Качество видео"},    {e.ComboBox4, "Качество звука"},
        {e.ComboBox5, "Качество перевода"}, {e.SpinEdit1, "Число носителей"}, {e.Edit5, "Комментарий"},
        {e.Edit7, "Актеры"},           {e.Edit8, "Режиссер"},              {e.Edit9, "Разрешение"},
        {e.Edit10, "Длина"},           {e.Edit11, "Размер"},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(f.Field->accessibleName(), U(f.Label)) << f.Label;
        const QList<QLabel*> labels = e.findChildren<QLabel*>();
        // Any one matching label is enough, because the search does not stop at the first label
        // with the same text.
        const bool buddied = std::any_of(labels.begin(), labels.end(), [&](const QLabel* label) {
            return label->buddy() == f.Field && label->text() == U(f.Label);
        });
        EXPECT_TRUE(buddied) << f.Label << ": its label is its buddy";
    }
}

TEST_F(RecordEditorTest, FirstAddStartsWithThePresetsAndAppendsExactlyTheRecordTyped)
{
    // With no settings file written, the first add opens with one medium and the DivX format
    // preset.
    P.Start();
    Add([](TForm2& editor) {
        EXPECT_EQ(editor.windowTitle(), U("Добавить запись"));
        EXPECT_EQ(editor.SpinEdit1->Value(), 1);
        EXPECT_EQ(FieldText(editor.ComboBox1), U("DivX"));
        Type(editor.Edit1, U("Брат"));
        Type(editor.Edit7, U("Бодров"));
        editor.Button1->click();
        EXPECT_FALSE(editor.isVisible());
    });

    // Only the typed texts, the preset format and the media count are set here, so every other
    // field must be encoded exactly as a default-constructed record encodes it.
    TFilmRecord expected;
    expected.Title = W("Брат");
    expected.Format = "DivX";
    expected.Actors = W("Бодров");
    expected.Media = 1;
    EXPECT_EQ(Catalogue(), RecordBytes(expected));
    // The main window reloaded and shows the new film.
    ASSERT_EQ(P.Form1().Model().rowCount(), 1);
    EXPECT_EQ(P.Form1().Model().ShownRow(0)[ColTitle], W("Брат"));
    // An empty ShownItems list means no message or error box appeared during the save.
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(RecordEditorTest, AFilmNeedsAtLeastOneOfItsTwoTitles)
{
    struct Case {
        const char* Title;
        const char* OrigTitle;
        bool Stored;
    };
    // The save needs at least one non-empty title, either the Russian one or the original one;
    // only when both are empty is the record refused.
    const std::vector<Case> cases = {
        {"Брат", "", true},
        {"", "Brother", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Title) + "/" + c.OrigTitle);
        // A fresh fixture per case keeps the catalogue and settings written by one case out of the
        // next.
        ProgramFixture p;
        p.Start();
        WithOpenEditor(p.Form2(), [&] { p.Form1().Button1Click(); }, [&](TForm2& editor) {
            Type(editor.Edit1, U(c.Title));
            Type(editor.Edit2, U(c.OrigTitle));
            Type(editor.Edit8, U("Балабанов"));
            editor.Button1->click();
            EXPECT_EQ(editor.isVisible(), !c.Stored);
            if (!c.Stored) {
                // The dialog stays open with everything typed.
                EXPECT_EQ(editor.Edit8->text(), U("Балабанов"));
                EXPECT_EQ(FieldText(editor.ComboBox1), U("DivX"));
            }
        });

        const QByteArray catalogue = ReadBytes(p.DefaultCatalogue());
        if (c.Stored) {
            // Exactly one record was appended to the empty catalogue.
            ASSERT_EQ(catalogue.size(), kFilmRecordSize);
            EXPECT_EQ(RecordAt(catalogue, 0).Title, W(c.Title));
            EXPECT_EQ(RecordAt(catalogue, 0).OrigTitle, W(c.OrigTitle));
            EXPECT_TRUE(p.Ui.ShownItems.empty());
        } else {
            EXPECT_TRUE(catalogue.isEmpty());
            // The refusal shows one message box, with this caption and text, and no error box.
            ASSERT_EQ(p.Ui.ShownItems.size(), 1u);
            EXPECT_EQ(p.Ui.ShownItems[0].What, Kind::Message);
            EXPECT_EQ(p.Ui.ShownItems[0].Caption, U("Ошибка"));
            EXPECT_EQ(p.Ui.ShownItems[0].Text, U("Отсутствует название фильма"));
        }
    }
}

TEST_F(RecordEditorTest, AddingStartsFromTheLastClosedDialogExceptTitlesAndComment)
{
    P.WriteIni("[Formats]\ndefault=DivX\n");
    P.Start();
    Add([](TForm2& editor) {
        Type(editor.Edit1, U("Брат"));
        Type(editor.Edit5, U("хороший"));
        Type(editor.Edit7, U("Бодров"));
        // Selecting all first lets the typed MPEG4 replace the DivX preset instead of being
        // inserted into it.
        editor.ComboBox1->lineEdit()->selectAll();
        Type(editor.ComboBox1, U("MPEG4"));
        editor.SpinEdit1->SetValue(2);
        Type(editor.Edit3, U("Россия"));
        editor.Button1->click();
    });
    Add([](TForm2& editor) {
        // The titles and the comment start empty on the next add, while the other fields carry
        // over from the last closed dialog.
        EXPECT_EQ(editor.Edit1->text(), QString());
        EXPECT_EQ(editor.Edit5->text(), QString());
        EXPECT_EQ(editor.Edit7->text(), U("Бодров"));
        EXPECT_EQ(FieldText(editor.ComboBox1), U("MPEG4"));
        // The list holds the value used last first, followed by the previous default.
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("MPEG4"), U("DivX")}));
        EXPECT_EQ(editor.SpinEdit1->Value(), 2);
        EXPECT_EQ(editor.Edit3->text(), U("Россия"));
    });
}

// ---- Keys ----------------------------------------------------------------------------------

struct KeyTarget {
    const char* Name;
    std::function<QWidget*(TForm2&)> Widget;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

// The targets cover plain edits, a combo box and a combo's inner line edit, with both Return and
// keypad Enter, and with no modifier, Shift, Ctrl and Alt.
std::vector<KeyTarget> EnterTargets()
{
    return {
        {"Edit1 Return", [](TForm2& e) -> QWidget* { return e.Edit1; }, Qt::Key_Return, Qt::NoModifier},
        {"Edit5 Shift+Return", [](TForm2& e) -> QWidget* { return e.Edit5; }, Qt::Key_Return, Qt::ShiftModifier},
        {"Edit11 keypad Enter", [](TForm2& e) -> QWidget* { return e.Edit11; }, Qt::Key_Enter, Qt::KeypadModifier},
        {"ComboBox1 Ctrl+Return", [](TForm2& e) -> QWidget* { return e.ComboBox1; }, Qt::Key_Return, Qt::ControlModifier},
        {"ComboBox5 field Alt+Return", [](TForm2& e) -> QWidget* { return e.ComboBox5->lineEdit(); }, Qt::Key_Return, Qt::AltModifier},
    };
}

TEST_F(RecordEditorTest, EnterInAnyEditOrDropDownSavesWhateverModifiersAreHeld)
{
    // Each key target runs against its own fixture, so exactly one record must be in the catalogue
    // after each one.
    for (const KeyTarget& target : EnterTargets()) {
        SCOPED_TRACE(target.Name);
        ProgramFixture p;
        p.Start();
        WithOpenEditor(p.Form2(), [&] { p.Form1().Button1Click(); }, [&](TForm2& editor) {
            Type(editor.Edit1, U("Брат"));
            QTest::keyClick(target.Widget(editor), target.Key, target.Modifiers);
            EXPECT_FALSE(editor.isVisible());
        });
        // A size of exactly one record shows that the key saved once and not twice.
        EXPECT_EQ(ReadBytes(p.DefaultCatalogue()).size(), kFilmRecordSize);
        EXPECT_TRUE(p.Ui.ShownItems.empty());
    }
}

// With a drop-down's list open, Enter takes the highlighted entry into the field and then saves,
// once.
TEST_F(RecordEditorTest, EnterWhileADropDownsListIsOpenTakesTheEntryAndSavesOnce)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        ProgramFixture p;
        // The settings make the list read DivX, DVD, VHS, with the default first, so row 2 of the
        // popup is VHS.
        p.WriteIni(QStringLiteral("[Formats]\ndefault=DivX\n0=DVD\n1=VHS\n"));
        p.Start();
        WithOpenEditor(p.Form2(), [&] { p.Form1().Button1Click(); }, [&](TForm2& editor) {
            Type(editor.Edit1, U("Брат"));
            editor.ComboBox1->setFocus();
            editor.ComboBox1->showPopup();
            QAbstractItemView* list = editor.ComboBox1->view();
            ASSERT_TRUE(list->isVisible());
            list->setCurrentIndex(list->model()->index(2, 0));
            // Keypad Enter carries KeypadModifier, just as a real keypad key press would.
            QTest::keyClick(list, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // The popup closing and the dialog closing in the same key press prove that one Enter
            // both took the entry and saved.
            EXPECT_FALSE(list->isVisible());
            EXPECT_FALSE(editor.isVisible());
        });
        TFilmRecord expected;
        expected.Title = W("Брат");
        expected.Format = "VHS";
        expected.Media = 1;
        EXPECT_EQ(ReadBytes(p.DefaultCatalogue()), RecordBytes(expected));
        // After the save, VHS becomes the default and the former entries follow it in order, DivX
        // then DVD. The file is written with CRLF line ends.
        EXPECT_TRUE(p.IniText().contains(QStringLiteral("[Formats]\r\ndefault=VHS\r\n0=DivX\r\n1=DVD\r\n")))
            << p.IniText().toStdString();
        EXPECT_TRUE(p.Ui.ShownItems.empty());
    }
}

TEST_F(RecordEditorTest, EnterWithoutATitleShowsTheMessageOnceAndKeepsTheDialogOpen)
{
    for (const KeyTarget& target : EnterTargets()) {
        SCOPED_TRACE(target.Name);
        ProgramFixture p;
        p.Start();
        WithOpenEditor(p.Form2(), [&] { p.Form1().Button1Click(); }, [&](TForm2& editor) {
            QTest::keyClick(target.Widget(editor), target.Key, target.Modifiers);
            EXPECT_TRUE(editor.isVisible());
        });
        // Exactly one message in the list shows that a single Enter did not report the missing
        // title twice.
        EXPECT_EQ(p.Ui.Texts(Kind::Message), QStringList({U("Отсутствует название фильма")}));
        EXPECT_TRUE(ReadBytes(p.DefaultCatalogue()).isEmpty());
    }
}

TEST_F(RecordEditorTest, EnterInTheNumberBoxBeepsAndSavesNothing)
{
    P.Start();
    Add([this](TForm2& editor) {
        Type(editor.Edit1, U("Брат"));
        // Return in the number box neither saves nor closes; the fixture only counts a beep.
        QTest::keyClick(editor.SpinEdit1, Qt::Key_Return);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(P.Ui.Beeps, 1);
    });
    EXPECT_TRUE(Catalogue().isEmpty());
}

TEST_F(RecordEditorTest, EscapeClosesNothingAndAFocusedButtonTakesEnter)
{
    P.Start();
    Add([](TForm2& editor) {
        // Escape is sent both to an edit and to a button, and neither closes the dialog.
        QTest::keyClick(editor.Edit1, Qt::Key_Escape);
        QTest::keyClick(editor.Button1, Qt::Key_Escape);
        EXPECT_TRUE(editor.isVisible());
        // Enter on the focused "Отмена" closes the dialog.
        QTest::keyClick(editor.Button2, Qt::Key_Return);
        EXPECT_FALSE(editor.isVisible());
    });
    Add([](TForm2& editor) {
        Type(editor.Edit2, U("Brother"));
        // Keypad Enter on a focused OK saves, and the original title alone is enough to pass the
        // title check.
        QTest::keyClick(editor.Button1, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(editor.isVisible());
    });
    EXPECT_EQ(RecordAt(Catalogue(), 0).OrigTitle, QByteArray("Brother"));
}

// ---- Editing -------------------------------------------------------------------------------

TEST_F(RecordEditorTest, EditOpensWithTheRowsTextsNotThePresets)
{
    TFilmRecord film = Film("Брат", "Brother", "DVD", 3);
    film.Comment = W("Продолжение фильма «Брат», снято в Москве и Чикаго");
    WriteCatalogue(P.DefaultCatalogue(), {film});
    // These presets differ from the film's values, so fields that match the record prove they were
    // filled from the row and not from the presets.
    P.WriteIni("[Prefs]\ncds=7\ncountry=США\nyear=2005\n[Formats]\ndefault=DivX\n0=VHS\n");
    P.Start();
    EditRow(0, [&](TForm2& editor) {
        EXPECT_EQ(editor.windowTitle(), U("Изменить запись"));
        EXPECT_EQ(editor.Edit1->text(), U("Брат"));
        EXPECT_EQ(editor.Edit2->text(), U("Brother"));
        EXPECT_EQ(FieldText(editor.ComboBox1), U("DVD"));
        // The row's DVD shows in the field but is not added to the list, which keeps only the
        // entries from the settings.
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("DivX"), U("VHS")}));
        EXPECT_EQ(editor.SpinEdit1->Value(), 3);
        EXPECT_EQ(editor.Edit3->text(), U("Россия"));
        EXPECT_EQ(editor.Edit4->text(), U("1999"));
        // Every field maps back to the record it was filled from.
        EXPECT_EQ(editor.FieldsToRecord(), film);
        // A text wider than its field shows from its beginning.
        EXPECT_EQ(editor.Edit5->cursorPosition(), 0);
    });
}

TEST_F(RecordEditorTest, EditingATitleRewritesTheRecordInPlace)
{
    const QList<TFilmRecord> films = {Film("Андрей"), Film("Брат"), Film("Волга")};
    WriteCatalogue(P.DefaultCatalogue(), films);
    P.Start();
    // The row is found by title because the display may be sorted differently from the file.
    EditRow(ShownRowWith(P.Form1(), ColTitle, W("Брат")), [](TForm2& editor) {
        editor.Edit1->selectAll();
        Type(editor.Edit1, U("Брат 2"));
        QTest::keyClick(editor.Edit1, Qt::Key_Return);
    });

    TFilmRecord changed = films[1];
    changed.Title = W("Брат 2");
    // The record keeps its place in the file, between its neighbours, rather than being removed
    // and appended.
    EXPECT_EQ(Catalogue(), CatalogueBytes({films[0], changed, films[2]}));
}

TEST_F(RecordEditorTest, EditingTheSecondOfTwoFilmsWithEqualKeysChangesTheSecond)
{
    TFilmRecord first = Film("Брат");
    first.Comment = W("первый");
    TFilmRecord second = Film("Брат");
    second.Comment = W("второй");
    WriteCatalogue(P.DefaultCatalogue(), {first, second});
    P.Start();
    // The two films differ only in their comments, so finding the row by comment makes sure the
    // second record is the one opened.
    EditRow(ShownRowWith(P.Form1(), ColComment, W("второй")), [](TForm2& editor) {
        editor.Edit5->selectAll();
        Type(editor.Edit5, U("изменён"));
        editor.Button1->click();
    });

    second.Comment = W("изменён");
    // Only the second record changes, which shows the edit targets the selected record and not the
    // first record with an equal key.
    EXPECT_EQ(Catalogue(), CatalogueBytes({first, second}));
}

TEST_F(RecordEditorTest, AFilmStoredWithNoMediaOpensWithOneAndIsSavedWithOne)
{
    TFilmRecord film = Film("Брат", "", "DivX", 0);
    WriteCatalogue(P.DefaultCatalogue(), {film});
    P.Start();
    EditRow(0, [](TForm2& editor) {
        // A stored count of 0 shows as 1 in both the value and the text, and saving writes that 1
        // back.
        EXPECT_EQ(editor.SpinEdit1->Value(), 1);
        EXPECT_EQ(editor.SpinEdit1->text(), QStringLiteral("1"));
        editor.Button1->click();
    });

    film.Media = 1;
    EXPECT_EQ(Catalogue(), CatalogueBytes({film}));
}

TEST_F(RecordEditorTest, CancellingAnEditLeavesTheFileButStoresThePresetsAndLists)
{
    const TFilmRecord film = Film("Брат", "Brother", "DVD", 2);
    WriteCatalogue(P.DefaultCatalogue(), {film});
    P.Start();
    const QByteArray before = Catalogue();
    EditRow(0, [](TForm2& editor) {
        editor.Edit1->selectAll();
        Type(editor.Edit1, U("Другое"));
        editor.SpinEdit1->SetValue(4);
        editor.Edit3->setText(U("США"));
        editor.Edit4->setText(U("2001"));
        editor.ComboBox2->lineEdit()->setText(U("Комедия"));
        // Cancelling leaves the catalogue untouched, yet the close still writes the presets and
        // the lists read below.
        editor.Button2->click();
    });

    EXPECT_EQ(Catalogue(), before);
    const TIniFile ini(P.State.IniPath);
    EXPECT_EQ(ini.ReadString("Prefs", "cds", {}), QByteArray("4"));
    EXPECT_EQ(ini.ReadString("Prefs", "country", {}), W("США"));
    EXPECT_EQ(ini.ReadString("Prefs", "year", {}), QByteArray("2001"));
    // The edited row's format becomes the only entry in the formats list.
    EXPECT_EQ(ReadChoiceList(ini, kFormatsSection), QList<QByteArray>({"DVD"}));
    EXPECT_EQ(ReadChoiceList(ini, kGenresSection), QList<QByteArray>({W("Комедия")}));
    // Each quality list holds only the value left in its field when the dialog closed.
    EXPECT_EQ(ReadChoiceList(ini, kVQualitySection), QList<QByteArray>({"VQ"}));
    EXPECT_EQ(ReadChoiceList(ini, kSQualitySection), QList<QByteArray>({"SQ"}));
    EXPECT_EQ(ReadChoiceList(ini, kTransQualitySection), QList<QByteArray>({"TQ"}));
}

// ---- Settings written on close -------------------------------------------------------------

// A list changed after it was filled, even to the same length, is written as it then stands.
TEST_F(RecordEditorTest, ClosingWritesAListAsChangedAfterItWasFilled)
{
    P.WriteIni("[Formats]\ndefault=DivX\n0=DVD\n");
    P.Start();
    Add([](TForm2& editor) {
        // Replacing DVD with VHS keeps the list at two entries, so only the changed text, not the
        // count, shows the list was altered.
        editor.ComboBox1->setItemText(1, U("VHS"));
        editor.close();
    });
    // The "[" right after the VHS line shows the Formats section ends there, with no leftover DVD
    // line.
    EXPECT_TRUE(P.IniText().contains(U("[Formats]\r\ndefault=DivX\r\n1=VHS\r\n[")));
    Add([](TForm2& editor) {
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("DivX"), U("VHS")}));
        editor.ComboBox1->addItem(U("DVD"));
        editor.close();
    });
    // Appending DVD on the second opening adds a third line after the ones already written.
    EXPECT_TRUE(P.IniText().contains(U("[Formats]\r\ndefault=DivX\r\n1=VHS\r\n2=DVD\r\n[")));
}

TEST_F(RecordEditorTest, ClosingWritesThePresetsThenTheFiveListsInTheirOrder)
{
    P.WriteIni("[Formats]\ndefault=DivX\n0=DVD\n1=\n");
    P.Start();
    Add([](TForm2& editor) {
        // The empty "1=" entry in the settings is read in as an empty list item.
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("DivX"), U("DVD"), QString()}));
        editor.ComboBox1->lineEdit()->setText(U("DVD"));
        editor.Edit3->setText(U("Россия"));
        editor.close();
    });
    // The whole settings file is rewritten with Prefs first and then the five lists in this order.
    // The format now in the field becomes the default, the entry equal to it is dropped, and so is
    // the empty entry.
    EXPECT_EQ(P.IniText(), U("[Prefs]\r\ncds=1\r\ncountry=Россия\r\nyear=\r\n"
                             "[Formats]\r\ndefault=DVD\r\n0=DivX\r\n"
                             "[Genres]\r\ndefault=\r\n"
                             "[SQuality]\r\ndefault=\r\n"
                             "[VQuality]\r\ndefault=\r\n"
                             "[TransQuality]\r\ndefault=\r\n"));
    Add([](TForm2& editor) {
        EXPECT_EQ(FieldText(editor.ComboBox1), U("DVD"));
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("DVD"), U("DivX")}));
        // An empty genre was written, so the genre list starts with one empty entry.
        EXPECT_EQ(Entries(editor.ComboBox2), QStringList({QString()}));
    });
}

TEST_F(RecordEditorTest, ReopeningRefillsTheListsWithoutRepeatingEntries)
{
    P.WriteIni("[Genres]\ndefault=Драма\n0=Комедия\n[VQuality]\ndefault=DVDRip\n");
    P.Start();
    // Opening twice shows that refilling the lists on each opening does not append the same
    // entries again.
    for (int opening = 0; opening < 2; ++opening) {
        Add([opening](TForm2& editor) {
            EXPECT_EQ(FieldText(editor.ComboBox2), U("Драма"));
            EXPECT_EQ(Entries(editor.ComboBox2), QStringList({U("Драма"), U("Комедия")}));
            EXPECT_EQ(Entries(editor.ComboBox3), QStringList({U("DVDRip")}));
            // The empty quality written at the first close comes back as one empty entry.
            EXPECT_EQ(Entries(editor.ComboBox4), opening == 0 ? QStringList() : QStringList({QString()}));
        });
    }
}

TEST_F(RecordEditorTest, ANumberTypedOutOfRangeIsStoredAsReadWhenClosedWhileTheBoxHasFocus)
{
    P.Start();
    Add([](TForm2& editor) {
        // Focus and select-all make the typed 300 replace the shown number while the box is still
        // being edited.
        editor.SpinEdit1->setFocus();
        editor.SpinEdit1->selectAll();
        Type(editor.SpinEdit1, QStringLiteral("300"));
        editor.close();
    });
    // The close stores the text as typed, 300, without clamping it to the box's range.
    EXPECT_EQ(TIniFile(P.State.IniPath).ReadString("Prefs", "cds", {}), QByteArray("300"));
    // The preset brings it back into range.
    Add([](TForm2& editor) { EXPECT_EQ(editor.SpinEdit1->Value(), 255); });
}

TEST_F(RecordEditorTest, ARefusedSettingsWriteIsShownAndTheDialogStillCloses)
{
    P.Start();
    // Making a directory at the settings path makes the settings write fail.
    ASSERT_TRUE(QDir().mkpath(P.State.IniPath));
    Add([](TForm2& editor) {
        editor.Button2->click();
        EXPECT_FALSE(editor.isVisible());
    });
    // The failed settings write is shown as one error box naming the path, and the dialog closes
    // anyway.
    EXPECT_EQ(P.Ui.Texts(Kind::Error),
              QStringList({ErrorBoxText(QStringLiteral("Unable to write to ") + P.State.IniPath)}));
}

// ---- A catalogue that cannot be written ----------------------------------------------------

TEST_F(RecordEditorTest, AFailedWriteIsReportedAndTheDialogStaysOpenWithItsContents)
{
    struct Case {
        const char* Name;
        bool Edit;
        const char* Path;   // empty: a missing file in the program folder
    };
    // A character device takes every write and keeps nothing: it is no catalogue either.
    for (const Case& c : {Case{"add", false, ""}, Case{"edit", true, ""}, Case{"add to a device", false, "/dev/zero"},
                          Case{"edit on a device", true, "/dev/null"}}) {
        SCOPED_TRACE(c.Name);
        ProgramFixture p;
        WriteCatalogue(p.DefaultCatalogue(), {Film("Брат")});
        p.Start();
        // An empty Path selects a file that does not exist in the program folder; otherwise the
        // device path itself is used.
        const QString missing = *c.Path ? QString::fromUtf8(c.Path) : p.File("missing.dat");
        // Pointing the main window's file field at this path makes the save write there instead of
        // to the default catalogue.
        p.Form1().Edit1->setText(missing);
        const std::function<void()> open = [&] {
            if (c.Edit) {
                SelectShownRow(p.Form1(), 0);
                p.Form1().Button2Click();
            } else {
                p.Form1().Button1Click();
            }
        };
        WithOpenEditor(p.Form2(), open, [&](TForm2& editor) {
            editor.Edit1->setText(U("Брат 2"));
            editor.Edit7->setText(U("Бодров"));
            // The failed write leaves the dialog open with both typed texts intact.
            editor.Button1->click();
            EXPECT_TRUE(editor.isVisible());
            EXPECT_EQ(editor.Edit1->text(), U("Брат 2"));
            EXPECT_EQ(editor.Edit7->text(), U("Бодров"));
            // No reload ran: the main window still names the missing file.
            EXPECT_EQ(p.Form1().Edit1->text(), missing);
        });
        ASSERT_EQ(p.Ui.ShownItems.size(), 1u);
        EXPECT_EQ(p.Ui.ShownItems[0].What, Kind::Message);
        EXPECT_EQ(p.Ui.ShownItems[0].Caption, U("Ошибка"));
        EXPECT_EQ(p.Ui.ShownItems[0].Text, U("Не удалось записать файл ") + missing);
        // The missing file must still not exist after the failure, while a device path always
        // exists.
        EXPECT_EQ(Exists(missing), *c.Path != 0);
        // The default catalogue keeps its single original film, whichever case ran.
        EXPECT_EQ(ReadBytes(p.DefaultCatalogue()), CatalogueBytes({Film("Брат")}));
        // The presets were still written when the dialog closed.
        EXPECT_TRUE(TIniFile(p.State.IniPath).ValueExists("Prefs", "cds"));
    }
}

// ---- Maximum lengths -----------------------------------------------------------------------

TEST_F(RecordEditorTest, TypingAndPastingStopAtEachFieldsCapacity)
{
    P.Start();
    Add([](TForm2& editor) {
        struct Field {
            QWidget* Target;
            QLineEdit* Edit;
            int Capacity;
        };
        // Capacities are in characters: 60 for the titles, comment and actors, 4 for the year, 10
        // for resolution, length and size, and 20 for the rest.
        const std::vector<Field> fields = {
            {editor.Edit1, editor.Edit1, 60},      {editor.Edit2, editor.Edit2, 60},
            {editor.ComboBox2, editor.ComboBox2->lineEdit(), 20},
            {editor.Edit3, editor.Edit3, 20},      {editor.Edit4, editor.Edit4, 4},
            {editor.ComboBox1, editor.ComboBox1->lineEdit(), 20},
            {editor.Edit6, editor.Edit6, 20},
            {editor.ComboBox3, editor.ComboBox3->lineEdit(), 20},
            {editor.ComboBox4, editor.ComboBox4->lineEdit(), 20},
            {editor.ComboBox5, editor.ComboBox5->lineEdit(), 20},
            {editor.Edit5, editor.Edit5, 60},      {editor.Edit7, editor.Edit7, 60},
            {editor.Edit8, editor.Edit8, 20},      {editor.Edit9, editor.Edit9, 10},
            {editor.Edit10, editor.Edit10, 10},    {editor.Edit11, editor.Edit11, 10},
        };
        for (const Field& field : fields) {
            SCOPED_TRACE(field.Target->objectName().toStdString());
            field.Edit->clear();
            // Typing three characters past capacity stops at it; for Edit1, 63 sevens leave 60.
            Type(field.Target, QString(field.Capacity + 3, QLatin1Char('7')));
            EXPECT_EQ(field.Edit->text(), QString(field.Capacity, QLatin1Char('7')));
            field.Edit->clear();
            QGuiApplication::clipboard()->setText(QString(field.Capacity + 3, QLatin1Char('8')));
            // Pasting a text that is too long is cut to the same capacity, so paste is limited
            // like typing.
            field.Edit->paste();
            EXPECT_EQ(field.Edit->text(), QString(field.Capacity, QLatin1Char('8')));
        }
    });
}

TEST_F(RecordEditorTest, LongerTextsThanTypingAllowsShowWholeAndAreCutOnlyWhenStored)
{
    // The country is 25 characters, 5 more than the country field's capacity of 20, and the format
    // string is 25 as well.
    const QString longCountry = U("Соединённые Штаты Америки");   // 25 characters
    const QString longFormat = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY");
    P.WriteIni(U("[Prefs]\ncountry=") + longCountry + U("\n[Formats]\ndefault=") + longFormat + U("\n"));
    P.Start();
    Add([&](TForm2& editor) {
        EXPECT_EQ(editor.Edit3->text(), longCountry);
        EXPECT_EQ(FieldText(editor.ComboBox1), longFormat);
        // Typing does not lengthen such a text, also after a character was taken away.
        editor.Edit3->end(false);
        Type(editor.Edit3, QStringLiteral("x"));
        EXPECT_EQ(editor.Edit3->text(), longCountry);
        QTest::keyClick(editor.Edit3, Qt::Key_Backspace);
        Type(editor.Edit3, QStringLiteral("x"));
        // Backspace leaves 24 characters, still above 20, so the x is refused again and the text
        // stays at 24.
        EXPECT_EQ(editor.Edit3->text(), longCountry.left(24));
        // A row's text goes in whole as well.
        TFilmRow row = RecordToRow(Film("Брат"));
        row[ColGenre] = QStringToCp1251(longCountry);
        row[ColCountry] = QStringToCp1251(longCountry);
        row[ColFormat] = QStringToCp1251(longFormat);
        // FillFromRow puts a row's over-long texts into the fields whole as well, and
        // FieldsToRecord passes them on uncut.
        editor.FillFromRow(row);
        EXPECT_EQ(FieldText(editor.ComboBox2), longCountry);
        EXPECT_EQ(editor.Edit3->text(), longCountry);
        EXPECT_EQ(editor.FieldsToRecord().Genre, QStringToCp1251(longCountry));
        editor.Button1->click();
    });

    const TFilmRecord stored = RecordAt(Catalogue(), 0);
    // The cut to the 20-character field width happens only when the record is stored.
    EXPECT_EQ(stored.Genre, QStringToCp1251(longCountry.left(20)));
    EXPECT_EQ(stored.Country, QStringToCp1251(longCountry.left(20)));
    EXPECT_EQ(stored.Format, QStringToCp1251(longFormat.left(20)));
    // The settings keep the texts as the fields showed them.
    EXPECT_EQ(TIniFile(P.State.IniPath).ReadString("Formats", "default", {}), QStringToCp1251(longFormat));
}

// ---- Drop-downs ----------------------------------------------------------------------------

TEST_F(RecordEditorTest, TypingInADropDownCompletesFromTheFirstMatchingEntryAndAddsNoEntry)
{
    // The list reads VHS, DivX, DVD, dvd-r, so the first entry matching "dv" regardless of case is
    // DVD.
    P.WriteIni("[Formats]\ndefault=VHS\n0=DivX\n1=DVD\n2=dvd-r\n");
    P.Start();
    Add([](TForm2& editor) {
        editor.ComboBox1->setFocus();
        ASSERT_TRUE(editor.ComboBox1->hasFocus());
        QLineEdit* field = editor.ComboBox1->lineEdit();
        field->clear();
        Type(editor.ComboBox1, QStringLiteral("dv"));
        // The completed field takes the entry's own spelling, not the letters as typed.
        EXPECT_EQ(field->text(), QStringLiteral("DVD"));
        // Only the completed part beyond the typed letters is selected, so typing on replaces it.
        EXPECT_EQ(field->selectedText(), QStringLiteral("D"));
        Type(editor.ComboBox1, QStringLiteral("d-"));
        // "dvd-" no longer matches DVD, so completion moves on to dvd-r.
        EXPECT_EQ(field->text(), QStringLiteral("dvd-r"));
        field->setText(QStringLiteral("Blu-ray"));
        // No title was typed, so Return leaves the dialog open, and the list can then be checked
        // to show that Blu-ray was not added.
        QTest::keyClick(editor.ComboBox1, Qt::Key_Return);
        EXPECT_EQ(Entries(editor.ComboBox1), QStringList({U("VHS"), U("DivX"), U("DVD"), U("dvd-r")}));
    });
}

// ---- Window --------------------------------------------------------------------------------

TEST_F(RecordEditorTest, ControlsStandAtTheirDesignedPlaces)
{
    P.Start();
    TForm2& editor = Editor();
    EXPECT_EQ(editor.objectName(), QStringLiteral("Form2"));
    // Equal minimum and maximum sizes fix the window at 557 by 368.
    EXPECT_EQ(editor.size(), QSize(557, 368));
    EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
    EXPECT_FALSE(editor.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(editor.windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Placed {
        const char* Name;
        QRect Geometry;
    };
    const std::vector<Placed> controls = {
        {"Edit1", {144, 8, 249, 21}},     {"Edit2", {144, 32, 249, 21}},
        {"ComboBox2", {112, 64, 145, 21}}, {"Edit3", {112, 88, 145, 21}},
        {"Edit4", {112, 112, 49, 21}},    {"ComboBox1", {112, 144, 145, 21}},
        {"Edit6", {112, 168, 145, 21}},   {"ComboBox3", {112, 192, 145, 21}},
        {"ComboBox4", {112, 216, 145, 21}}, {"ComboBox5", {112, 240, 145, 21}},
        {"SpinEdit1", {112, 272, 41, 22}}, {"Edit5", {144, 304, 249, 21}},
        {"Edit7", {360, 64, 193, 21}},    {"Edit8", {360, 88, 145, 21}},
        {"Edit9", {360, 144, 121, 21}},   {"Edit10", {360, 168, 121, 21}},
        {"Edit11", {360, 192, 121, 21}},  {"Button1", {344, 336, 99, 25}},
        {"Button2", {456, 336, 97, 25}},
    };
    for (const Placed& control : controls) {
        SCOPED_TRACE(control.Name);
        // Controls are found by object name, so a renamed control fails the ASSERT and the case is
        // skipped.
        auto* widget = editor.findChild<QWidget*>(QString::fromLatin1(control.Name));
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), control.Geometry);
    }

    struct Caption {
        const char* Text;
        QPoint TopLeft;
    };
    const std::vector<Caption> labels = {
        {"Русское название", {8, 11}},     {"Оригинальное название", {8, 35}},
        {"Жанр", {8, 67}},                 {"Страна", {8, 91}},
        {"Год", {8, 115}},                 {"Формат видео", {8, 147}},
        {"Формат звука", {8, 173}},        {"Качество видео", {8, 197}},
        {"Качество звука", {8, 221}},      {"Качество перевода", {8, 245}},
        {"Число носителей", {8, 278}},     {"Комментарий", {8, 307}},
        {"Актеры", {272, 69}},             {"Режиссер", {272, 93}},
        {"Разрешение", {272, 149}},        {"Длина", {272, 173}},
        {"Размер", {272, 197}},
    };
    const QList<QLabel*> shown = editor.findChildren<QLabel*>();
    // The label count must equal the table, so an extra label fails the test.
    EXPECT_EQ(shown.size(), int(labels.size()));
    for (const Caption& caption : labels) {
        SCOPED_TRACE(caption.Text);
        QLabel* label = nullptr;
        for (QLabel* candidate : shown)
            if (candidate->text() == U(caption.Text))
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->pos(), caption.TopLeft);
        EXPECT_GE(label->height(), 13);
        // The caption fits its label and ends before the control beside it.
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        EXPECT_GE(label->width(), textWidth);
        // The control beside a label is chosen by the label's place. Labels at x 272 sit beside
        // controls at x 360. The two title labels, at y below 40, and the comment label, at y
        // above 300, sit beside controls at x 144, and all others beside controls at x 112. For
        // example, Жанр at (8, 67) gets 112.
        const int controlLeft = caption.TopLeft.x() == 272 ? 360 : (caption.TopLeft.y() < 40 || caption.TopLeft.y() > 300 ? 144 : 112);
        EXPECT_LT(caption.TopLeft.x() + textWidth, controlLeft);
    }
    for (QPushButton* button : {editor.Button1, editor.Button2}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        // The caption must fit with more than 8 pixels to spare, which leaves room for the
        // button's frame.
        EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
    }
    EXPECT_EQ(editor.Button1->text(), QStringLiteral("OK"));
    EXPECT_EQ(editor.Button2->text(), U("Отмена"));
}

TEST_F(RecordEditorTest, TabVisitsTheControlsInTheirOrder)
{
    P.Start();
    TForm2& editor = Editor();
    const QList<QWidget*> expected = {
        editor.Edit1, editor.Edit2, editor.Button1, editor.Button2, editor.ComboBox1,
        editor.SpinEdit1, editor.ComboBox2, editor.Edit3, editor.Edit4, editor.Edit5,
        editor.Edit6, editor.ComboBox3, editor.ComboBox4, editor.Edit7, editor.Edit8,
        editor.Edit9, editor.Edit10, editor.Edit11, editor.ComboBox5};
    QList<QWidget*> visited = {editor.Edit1};
    // The walk follows the focus chain from Edit1 round to Edit1, keeping only the listed
    // controls. Labels, combo inner edits and other children that are not listed are skipped.
    for (QWidget* widget = editor.Edit1->nextInFocusChain(); widget != editor.Edit1;
         widget = widget->nextInFocusChain()) {
        if (expected.contains(widget))
            visited << widget;
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(RecordEditorTest, ReopensWhereItWasWithTheFocusWhereItWas)
{
    P.Start();
    Add([](TForm2& editor) {
        // The first opening is at (200, 159) with focus in Edit1.
        EXPECT_EQ(editor.pos(), QPoint(200, 159));
        EXPECT_EQ(editor.focusWidget(), editor.Edit1);
        EXPECT_TRUE(editor.Edit1->hasFocus());
        editor.move(260, 190);
        editor.Edit7->setFocus();
        editor.close();
    });
    // The move and the focus set before the close are both restored on the next opening.
    Add([](TForm2& editor) {
        EXPECT_EQ(editor.pos(), QPoint(260, 190));
        EXPECT_EQ(editor.focusWidget(), editor.Edit7);
        EXPECT_TRUE(editor.Edit7->hasFocus());
    });
}

} // namespace
} // namespace kadrix::test
