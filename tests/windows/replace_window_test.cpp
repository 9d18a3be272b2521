// SPDX-License-Identifier: GPL-3.0-or-later
// "Заменить…" (Ctrl+H): a text replaced in the films shown, after a preview of every change, as one
// step that Ctrl+Z takes back.
#include "program_fixture.h"
#include "window_helpers.h"

#include "store/file/record_rewrite.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_command.h"
#include "windows/main/find_window.h"
#include "windows/main/main_commands.h"
#include "windows/main/replace_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// Builds a film from Film with an empty second argument and the given format, then sets its
// director through W, so each film differs in title, director and format only.
TFilmRecord Made(const char* title, const char* director, const char* format)
{
    TFilmRecord film = Film(title, "", format);
    film.Director = W(director);
    return film;
}

// In file order; shown sorted by title: Асса, Брат, Зеркало, Солярис, Сталкер.
QList<TFilmRecord> FiveFilms()
{
    // The formats spell one word in three letter cases, and three films share a director.
    // Tarkovsky's films are indices 0, 2 and 4; the divx spellings are 0, 1, 3 and 4; VHS is only
    // index 2. A search and a replace can therefore each pick a different subset.
    return {Made("Сталкер", "Андрей Тарковский", "DivX"), Made("Асса", "Сергей Соловьёв", "DivX"),
            Made("Солярис", "Андрей Тарковский", "VHS"), Made("Брат", "Алексей Балабанов", "divx"),
            Made("Зеркало", "Андрей Тарковский", "DIVX")};
}

// Each test starts from the five films freshly written to the default catalogue and a started
// program with its main window shown.
class ReplaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue and the settings are written before Start, so the program reads both when
        // it starts.
        WriteCatalogue(P.DefaultCatalogue(), FiveFilms());
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        P.Start();
        Main().show();
    }

    void TearDown() override
    {
        // The find window exists only in tests that called Filter, so the pointer is checked
        // before closing it.
        if (Main().FindCommand().Window())
            Main().FindCommand().Window()->close();
    }

    TForm1& Main() { return P.Form1(); }
    // The values of one column as the table shows them, top to bottom; the title column by
    // default.
    QStringList Shown(int column = ColTitle) { return ShownColumn(Main(), column); }
    // The raw file bytes, so a test compares the whole file, untouched records included, with
    // CatalogueBytes of the expected films.
    QByteArray Catalogue() { return ReadBytes(P.DefaultCatalogue()); }

    void Filter(const char* text)
    {
        // Show creates the find window when needed, so Window() is not null on the next lines.
        Main().FindCommand().Show();
        // Selecting everything first makes the typed text replace an earlier search rather than
        // append to it.
        Main().FindCommand().Window()->SearchField()->selectAll();
        Type(Main().FindCommand().Window()->SearchField(), U(text));
    }

    // Ctrl+H in the table opens "Замена"; `act` works in it from inside its modal loop.
    void WhileReplacing(const std::function<void(TReplaceWindow& window)>& act)
    {
        // The main window counts as active while a dialog of its own is, even one just closed:
        // the test waits until the main window itself is.
        Main().activateWindow();
        // An ASSERT in a void helper returns only from the helper, so a timeout here skips the key
        // press and fails the test.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }));
        // Ctrl+H is sent to ListView1, the table. The second lambda runs while the replace
        // dialog's modal loop is running.
        WhileModal([&] { QTest::keyClick(Main().ListView1, Qt::Key_H, Qt::ControlModifier); },
                   [&](QWidget* modal) {
                       // qobject_cast gives null when the modal window is something else, such as
                       // a message box. The ASSERT then stops before act would dereference it.
                       auto* window = qobject_cast<TReplaceWindow*>(modal);
                       ASSERT_NE(window, nullptr);
                       EXPECT_EQ(window->windowTitle(), U("Замена"));
                       act(*window);
                   });
    }

    // Sends a key to the table after the same wait for the main window to become active, as Ctrl+Z
    // needs once a dialog has closed.
    void PressInTable(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // The main window counts as active while a dialog of its own is, even one just closed:
        // the test waits until the main window itself is.
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }));
        QTest::keyClick(Main().ListView1, key, modifiers);
    }

    // The preview's lines: film, field, before, after, note, separated by "|".
    static QStringList Preview(TReplaceWindow& window)
    {
        // Refresh rebuilds the preview from the current field, find and replace settings, so the
        // rows read below match what was just set or typed.
        window.Refresh();
        QStringList lines;
        const QAbstractItemModel* model = window.PreviewView->model();
        // Every cell is joined with "|", so an empty note leaves a trailing "|", as in
        // "Зеркало|Формат|DIVX|AVI|".
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->data(model->index(row, column)).toString();
            lines << cells.join('|');
        }
        return lines;
    }

    // The program under test; P.Ui records every message it shows.
    ProgramFixture P;
};

// The list is taken by value, so the caller's list stays as it was. For example,
// WithFormat(FiveFilms(), {0, 4}, "AVI") gives Сталкер and Зеркало the format AVI.
QList<TFilmRecord> WithFormat(QList<TFilmRecord> films, const QList<int>& which, const char* format)
{
    for (const int i : which)
        films[i].Format = W(format);
    return films;
}

// Filter leaves only Tarkovsky's three films shown. "divx" then has two matches among them: DIVX
// in Зеркало and DivX in Сталкер. Брат's "divx" and Асса's "DivX" are outside the search, so they
// must stay as they are.
TEST_F(ReplaceTest, ByKeysItReplacesInTheFilmsFoundShowsThemAgainAndCtrlZPutsEveryRecordBack)
{
    // The untouched file is kept to prove that Ctrl+Z restores it byte for byte.
    const QByteArray original = Catalogue();
    Filter("тарковский");
    ASSERT_EQ(Shown(), QStringList({U("Зеркало"), U("Солярис"), U("Сталкер")}));

    WhileReplacing([&](TReplaceWindow& window) {
        // The keyboard starts in "Найти"; Shift+Tab goes to "Поле", where a typed letter chooses.
        EXPECT_EQ(window.focusWidget(), window.FindEdit);
        QTest::keyClick(window.FindEdit, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(window.focusWidget(), window.FieldBox);
        // Starting from the first item, which test cases show is "Все поля", the columns follow
        // shifted by one. ColFormat + 1 presses of Down therefore reach "Формат".
        for (int i = 0; i < ColFormat + 1; ++i)
            QTest::keyClick(window.FieldBox, Qt::Key_Down);
        EXPECT_EQ(window.FieldBox->currentText(), U("Формат"));
        QTest::keyClick(window.FieldBox, Qt::Key_Tab);
        // The lower-case "divx" still matches DIVX and DivX, since letter case is ignored.
        Type(window.FindEdit, U("divx"));
        QTest::keyClick(window.FindEdit, Qt::Key_Tab);
        Type(window.ReplaceEdit, U("AVI"));
        // The rows follow the table's title order, Зеркало before Сталкер; Солярис has VHS and
        // does not appear.
        EXPECT_EQ(Preview(window), QStringList({U("Зеркало|Формат|DIVX|AVI|"), U("Сталкер|Формат|DivX|AVI|")}));
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет изменено: 2 фильма."));
        // Return in the replace field carries out the replace and closes the dialog.
        QTest::keyClick(window.ReplaceEdit, Qt::Key_Return);
    });

    // Only the films found changed: "Асса" and "Брат" keep their "DivX" and "divx".
    EXPECT_EQ(Catalogue(), CatalogueBytes(WithFormat(FiveFilms(), {0, 4}, "AVI")));
    // Shown again under the same search, the first film changed selected.
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Солярис"), U("Сталкер")}));
    EXPECT_EQ(Shown(ColFormat), QStringList({"AVI", "VHS", "AVI"}));
    // Index 0 of the shown rows is Зеркало, the first changed film in title order.
    EXPECT_EQ(Main().SelectedIndex(), 0);
    EXPECT_EQ(Main().UndoItemText(), U("Отменить замену (2 фильма)"));

    // One Ctrl+Z takes back both films' changes, because the replace was recorded as a single
    // step.
    PressInTable(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Catalogue(), original);
    EXPECT_EQ(Shown(ColFormat), QStringList({"DIVX", "VHS", "DivX"}));
    // The undo raised no message or question.
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(ReplaceTest, EveryFieldAndEveryOccurrenceOrOnlyWholeValuesOfTheFilmsShown)
{
    // Each case names a search, a replacement, whether only whole values count, and the whole
    // expected catalogue.
    const struct {
        const char* What;
        const char* Find;
        const char* With;
        bool Whole;
        QList<TFilmRecord> Expected;
    } cases[] = {
        {"every occurrence, letter case and ё ignored", "СОЛОВЬЕВ", "Соловьев", false,
         [] {
             QList<TFilmRecord> films = FiveFilms();
             // Only Асса's director contains "Соловьёв". "СОЛОВЬЕВ" finds it despite letter case
             // and е for ё.
             films[1].Director = W("Сергей Соловьев");
             return films;
         }()},
        {"whole values only", "divx", "AVI", true, WithFormat(FiveFilms(), {0, 1, 3, 4}, "AVI")},
        {"a whole value is not a part", "div", "AVI", true, FiveFilms()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case rewrites the file and reloads, so no replace from an earlier case carries
        // over, and no search is set, so all five films are shown.
        WriteCatalogue(P.DefaultCatalogue(), FiveFilms());
        Main().Reload();
        WhileReplacing([&](TReplaceWindow& window) {
            window.FieldBox->setCurrentIndex(0);
            EXPECT_EQ(window.FieldBox->currentText(), U("Все поля"));
            window.FindEdit->setText(U(c.Find));
            window.ReplaceEdit->setText(U(c.With));
            window.WholeValueBox->setChecked(c.Whole);
            window.Refresh();
            // A case expecting the untouched films is the one with nothing to replace. The button
            // must then be disabled and the summary say so, and the dialog is rejected, so the
            // file must still equal FiveFilms.
            if (c.Expected == FiveFilms()) {
                EXPECT_FALSE(window.ReplaceButton->isEnabled());
                EXPECT_EQ(window.SummaryLabel->text(), U("Нет изменений."));
                window.reject();
                return;
            }
            window.ReplaceButton->click();
        });
        // Compared with the whole file, so any change outside the expected films also fails.
        EXPECT_EQ(Catalogue(), CatalogueBytes(c.Expected));
    }
}

TEST_F(ReplaceTest, FilmsWhoseTextsWouldBeCutAreLeftOutUnlessThePersonChoosesToCut)
{
    WhileReplacing([&](TReplaceWindow& window) {
        // Index 0 is "Все поля", so column ColFormat is at 1 + ColFormat.
        window.FieldBox->setCurrentIndex(1 + ColFormat);
        // Of the shown films, only Солярис has VHS.
        window.FindEdit->setText("VHS");
        window.ReplaceEdit->setText(U("Видеокассета VHS (PAL)"));   // 22 bytes in a field of 20
        EXPECT_EQ(Preview(window),
                  QStringList({U("Солярис|Формат|VHS|Видеокассета VHS (PAL)|длиннее поля: обрезается до 20 знаков")}));
        // While cutting is not chosen, the too-long film is counted apart and not among those to
        // change, so with zero films to change the button stays disabled.
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет изменено: 0 фильмов. Не войдут, пока не выбрано обрезать: 1 фильм."));
        EXPECT_FALSE(window.ReplaceButton->isEnabled());
        // Space on the check box chooses to cut.
        window.CutBox->setFocus();
        QTest::keyClick(window.CutBox, Qt::Key_Space);
        // Once cutting is chosen, the film moves into the count to change and is also reported as
        // cut.
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет изменено: 1 фильм. Обрезаются тексты: 1 фильм."));
        EXPECT_TRUE(window.ReplaceButton->isEnabled());
        // Return from the check box carries out the replace, as from a text field.
        QTest::keyClick(window.CutBox, Qt::Key_Return);
    });
    QList<TFilmRecord> expected = FiveFilms();
    // The first 20 bytes are 12 letters, a space, VHS, a space and "(PA"; "L)" is dropped.
    expected[2].Format = W("Видеокассета VHS (PA");
    EXPECT_EQ(Catalogue(), CatalogueBytes(expected));
    EXPECT_EQ(Main().UndoItemText(), U("Отменить замену (1 фильм)"));
}

TEST_F(ReplaceTest, EscapeWritesNothingAndACatalogueChangedMeanwhileIsLeftAsItIs)
{
    // Kept to prove that neither Escape nor the refused replace writes anything.
    const QByteArray original = Catalogue();
    WhileReplacing([&](TReplaceWindow& window) {
        Type(window.FindEdit, U("Андрей"));
        Type(window.ReplaceEdit, U("А."));
        // Escape rejects the dialog with both texts filled in.
        QTest::keyClick(window.ReplaceEdit, Qt::Key_Escape);
    });
    EXPECT_EQ(Catalogue(), original);
    // A rejected dialog leaves no undo step.
    EXPECT_TRUE(Main().UndoItemText().isEmpty());

    // Another program changes a film after the table was read: nothing is written, and it says so.
    QList<TFilmRecord> changed = FiveFilms();
    // Only a comment changes, a field the replace would not touch, yet the change must still stop
    // the replace. Index 4 is Зеркало, one of the films containing "Андрей".
    changed[4].Comment = W("изменено другой программой");
    WhileReplacing([&](TReplaceWindow& window) {
        window.FindEdit->setText(U("Андрей"));
        window.ReplaceEdit->setText(U("А."));
        // The preview is built from the catalogue as the table read it; the file is rewritten only
        // after that.
        window.Refresh();
        WriteCatalogue(P.DefaultCatalogue(), changed);
        window.ReplaceButton->click();
    });
    // The file holds the other program's change unaltered and no replacement.
    EXPECT_EQ(Catalogue(), CatalogueBytes(changed));
    EXPECT_EQ(P.Ui.Texts(Kind::Message),
              QStringList({U("Замена не сделана: база ") + P.DefaultCatalogue()
                           + U(" изменилась с тех пор, как была прочитана. Фильмы показаны заново.")}));
    // The refused replace leaves no undo step.
    EXPECT_TRUE(Main().UndoItemText().isEmpty());
}

TEST_F(ReplaceTest, CtrlZRefusesAReplaceWhoseRecordsChangedSince)
{
    WhileReplacing([&](TReplaceWindow& window) {
        // Across all fields and all five films, "Андрей" occurs only in Tarkovsky's directors.
        window.FindEdit->setText(U("Андрей"));
        window.ReplaceEdit->setText(U("А."));
        window.Refresh();
        window.ReplaceButton->click();
    });
    QList<TFilmRecord> replaced = FiveFilms();
    for (const int i : {0, 2, 4})
        replaced[i].Director = W("А. Тарковский");
    ASSERT_EQ(Catalogue(), CatalogueBytes(replaced));
    EXPECT_EQ(Main().UndoItemText(), U("Отменить замену (3 фильма)"));

    // Солярис is one of the replaced records, so changing its comment in the file makes its record
    // differ from what the replace wrote.
    replaced[2].Comment = W("изменено другой программой");
    WriteCatalogue(P.DefaultCatalogue(), replaced);
    PressInTable(Qt::Key_Z, Qt::ControlModifier);
    // The undo writes nothing: the file still holds the replaced directors together with the new
    // comment.
    EXPECT_EQ(Catalogue(), CatalogueBytes(replaced));
    EXPECT_EQ(P.Ui.Texts(Kind::Message),
              QStringList({U("Замену нельзя отменить: записи в файле ") + P.DefaultCatalogue() + U(" с тех пор изменены")}));
    // After refusing, the undo step is dropped instead of being offered again.
    EXPECT_TRUE(Main().UndoItemText().isEmpty());
}

TEST_F(ReplaceTest, TheCommandStandsUnderFindInTheMenuWithItsKey)
{
    const QList<QAction*> order = Main().Commands().InMenuOrder();
    // indexOf gives -1 when Find is not in the menu, and the ASSERT stops there.
    const qsizetype find = order.indexOf(Main().Commands().Find);
    ASSERT_GE(find, 0);
    // QList::value returns a null pointer past the end, so a missing next item fails the check
    // without an out-of-range read.
    EXPECT_EQ(order.value(find + 1), Main().Commands().Replace);
    EXPECT_EQ(Main().Commands().Replace->text(), U("Заменить…"));
    EXPECT_EQ(Main().Commands().Replace->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
}

TEST_F(ReplaceTest, EachCaptionFitsItsControl)
{
    WhileReplacing([&](TReplaceWindow& window) {
        for (QCheckBox* box : {window.WholeValueBox, window.CutBox})
            EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
        for (QPushButton* button : {window.ReplaceButton, window.CancelButton})
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
        for (QLabel* label : window.findChildren<QLabel*>())
            EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
        // The dialog is rejected, so the test writes nothing.
        window.reject();
    });
}

} // namespace
} // namespace kadrix::test
