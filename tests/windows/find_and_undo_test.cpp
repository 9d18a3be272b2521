// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's additions: the quick filter (Ctrl+F, the "Поиск" window) and taking back
// deletes and edits (Ctrl+Z).
#include "program_fixture.h"
#include "window_helpers.h"

#include "store/record/cp1251.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/main/find_command.h"
#include "windows/dialogs/Unit2.h"
#include "windows/dialogs/Unit4.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_window.h"

#include <QApplication>
#include <QScreen>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// Builds a record through the Film builder with an empty second field, then fills in the director
// (converted by W) and the year, which is assigned as given.
TFilmRecord Made(const char* title, const char* director, const char* year, const char* format)
{
    TFilmRecord film = Film(title, "", format);
    film.Director = W(director);
    film.Year = year;
    return film;
}

// In file order; shown sorted by title.
QList<TFilmRecord> FiveFilms()
{
    // The test indices depend on this order: 0 Сталкер, 1 Асса, 2 Солярис, 3 Брат, 4 Зеркало.
    // Sorted by title they show as Асса, Брат, Зеркало, Солярис, Сталкер. For example, `file[2]`
    // below is Солярис and `file[3]` is Брат.
    return {Made("Сталкер", "Андрей Тарковский", "1979", "DVD"), Made("Асса", "Сергей Соловьёв", "1987", "DVD"),
            Made("Солярис", "Андрей Тарковский", "1972", "VHS"), Made("Брат", "Алексей Балабанов", "1997", "VHS"),
            Made("Зеркало", "Андрей Тарковский", "1975", "DVD")};
}

// Each test starts a fresh program over the same five-film catalogue. Helpers drive the main
// window, the editor (TForm2) and the find window the way the user would.
class FindAndUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue and the settings are written before Start, so the program reads both when
        // it starts. `confirm=0` is in the `[Prefs]` section it reads.
        WriteCatalogue(P.DefaultCatalogue(), FiveFilms());
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        P.Start();
    }

    void TearDown() override
    {
        // The find window exists only after it has first been asked for. A test that never
        // filtered leaves Window() null, and the window must not be dereferenced then.
        if (Main().FindCommand().Window())
            Main().FindCommand().Window()->close();
    }

    TForm1& Main() { return P.Form1(); }
    // Dereferences Window() unchecked. Call it only after Ctrl+F or FindCommand().Show() has
    // created the window.
    TFindWindow& Find() { return *Main().FindCommand().Window(); }

    // Returns the texts of one column in the order the table shows them. Rows hidden by the filter
    // are left out.
    QStringList Shown(int column = ColTitle) { return ShownColumn(Main(), column); }

    void SelectShown(int row) { SelectShownRow(Main(), row); }

    // Gives -1 when the title is not shown, because QStringList::indexOf returns -1. The cast
    // turns its qsizetype into an int.
    int ShownIndexOf(const char* title) { return int(Shown().indexOf(U(title))); }

    // Opens the find window and types the text into it.
    void Filter(const char* text)
    {
        // Show creates the window on first use. The existing text is then selected so the typed
        // text replaces it. Without selectAll, Type appends, as the first test does on purpose:
        // "тарковский" plus " dvd".
        Main().FindCommand().Show();
        Find().SearchField()->selectAll();
        Type(Find().SearchField(), U(text));
    }

    // "Изменить" on a shown film: the editor opens with its texts, the title changes, OK.
    void EditShown(int row, const char* newTitle)
    {
        // The row is selected first, so that SelectedRow() hands that film's texts to FillFromRow.
        SelectShown(row);
        P.Form2().SetMode(TForm2::EditMode::Edit);
        P.Form2().FillFromRow(Main().SelectedRow());
        P.Form2().show();
        P.Form2().Edit1->setText(U(newTitle));
        // Button1Click is OK. The assertion below checks that the editor closed, meaning the save
        // was accepted; a failed ASSERT here returns only from this helper.
        P.Form2().Button1Click();
        ASSERT_FALSE(P.Form2().isVisible());
    }

    // "Добавить": the editor opens to add, and every field is typed.
    void AddFilm(const char* title)
    {
        // The mode is set before the dialog is shown. Every field then comes from the builder's
        // record, converted to a row.
        P.Form2().SetMode(TForm2::EditMode::Add);
        P.Form2().show();
        P.Form2().FillFromRow(RecordToRow(Film(title)));
        P.Form2().Button1Click();
        ASSERT_FALSE(P.Form2().isVisible());
    }

    void ShowActive()
    {
        // Key clicks and shortcuts need the main window active, so the helper waits until the
        // window manager has really activated it.
        Main().show();
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }

    // Owns the program under test and the scripted UI (`P.Ui`). The scripted UI records beeps,
    // shown dialogs and answers to file prompts.
    ProgramFixture P;
};

// --- The quick filter ----------------------------------------------------------------------

TEST_F(FindAndUndoTest, CtrlFOpensTheFindWindowAndTypingFiltersTheTable)
{
    ShowActive();
    EXPECT_EQ(Main().FindCommand().Window(), nullptr);   // nothing exists until it is asked for
    // The shortcut is sent to the table, not to the window, the way a user presses it.
    QTest::keyClick(Main().ListView1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_NE(Main().FindCommand().Window(), nullptr);
    // (A window whose owner is active counts as active too, so wait for the activation itself.)
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Find(); }));

    EXPECT_EQ(Find().windowTitle(), "Поиск");
    EXPECT_EQ(Find().parentWidget(), &Main());
    EXPECT_FALSE(Find().isModal());
    // Equal minimum and maximum sizes mean the find window cannot be resized.
    EXPECT_EQ(Find().minimumSize(), Find().maximumSize());
    EXPECT_EQ(QApplication::focusWidget(), Find().SearchField());
    // Before any text is typed, every record counts as found: 5 of 5.
    EXPECT_EQ(Find().Label1->text(), "Найдено: 5 из 5");
    // Beside the main window, covering none of it.
    EXPECT_FALSE(Find().frameGeometry().intersects(Main().frameGeometry()));

    // Matching ignores case and looks beyond the title. Lowercase "тарковский" matches the
    // director "Андрей Тарковский" of three films, which are shown sorted by title.
    Type(Find().SearchField(), U("тарковский"));
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Солярис"), U("Сталкер")}));
    EXPECT_EQ(Find().Label1->text(), "Найдено: 3 из 5");
    // Type appends, giving "тарковский dvd". Солярис (VHS) drops out, so each word has to match.
    Type(Find().SearchField(), U(" dvd"));
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер")}));
    Find().SearchField()->setText(U("СОЛОВЬЕВ"));   // case and "ё" ignored
    EXPECT_EQ(Shown(), QStringList({U("Асса")}));
    // With no match the table is empty but the count still reports the total: 0 of 5.
    Find().SearchField()->setText(U("нет такого"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(Find().Label1->text(), "Найдено: 0 из 5");
    Find().SearchField()->clear();
    EXPECT_EQ(Shown().size(), 5);

    // The main window stays usable meanwhile.
    Find().SearchField()->setText(QStringLiteral("VHS"));
    // Sorting works while filtered: the two VHS films by year are Солярис (1972) and Брат (1997).
    Main().ListView1ColumnClick(ColYear);
    EXPECT_EQ(Shown(), QStringList({U("Солярис"), U("Брат")}));

    // Escape clears the filter; Ctrl+F brings the window back with its text selected and applied.
    QTest::keyClick(Find().SearchField(), Qt::Key_Escape);
    EXPECT_FALSE(Find().isVisible());
    EXPECT_EQ(Shown().size(), 5);
    EXPECT_EQ(Shown(ColYear), QStringList({"1972", "1975", "1979", "1987", "1997"}));   // in the current order
    ShowActive();
    QTest::keyClick(Main().ListView1, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Find().isVisible());
    // Reopening keeps the earlier text, selected so typing replaces it, and applies it again at
    // once.
    EXPECT_EQ(Find().SearchField()->selectedText(), "VHS");
    EXPECT_EQ(Shown(), QStringList({U("Солярис"), U("Брат")}));

    // Closing it clears the filter too.
    Find().close();
    EXPECT_EQ(Shown().size(), 5);
    // No dialog was recorded by the scripted UI during this whole sequence.
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(FindAndUndoTest, WithAFilterOnDeleteEditAndAddActOnTheShownFilmsAndKeepTheFilter)
{
    // The films shown are Зеркало, Солярис and Сталкер.
    Filter("тарковский");
    ASSERT_EQ(Shown(), QStringList({U("Зеркало"), U("Солярис"), U("Сталкер")}));

    // Delete the selected shown film: its record goes, the next shown film is selected.
    SelectShown(1);
    // Deletes Солярис, shown row 1. The next shown film, Сталкер, takes its row.
    QTest::keyClick(Main().ListView1, Qt::Key_Delete);
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер")}));
    EXPECT_EQ(Main().SelectedIndex(), 1);
    // The total falls from 5 to 4, so it counts the records left, not the file slots.
    EXPECT_EQ(Find().Label1->text(), "Найдено: 2 из 4");
    QList<TFilmRecord> file = FiveFilms();
    // In the file the deleted record's slot becomes an empty record. The file keeps its length
    // rather than closing up.
    file[2] = TFilmRecord{};
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), CatalogueBytes(file));

    // Edit: the reload applies the same filter again.
    EditShown(1, "Сталкер (1979)");
    file[0].Title = W("Сталкер (1979)");
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), CatalogueBytes(file));
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер (1979)")}));
    EXPECT_EQ(Find().Label1->text(), "Найдено: 2 из 4");

    // Add: a film the filter does not match is stored but not shown; one it matches shows.
    AddFilm("Иваново детство");
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер (1979)")}));
    EXPECT_EQ(Find().Label1->text(), "Найдено: 2 из 5");
    // The hidden film becomes visible as soon as the text matches it.
    Find().SearchField()->setText(U("детство"));
    EXPECT_EQ(Shown(), QStringList({U("Иваново детство")}));

    // Sorting acts on the shown films; clearing shows every film in that order.
    Find().SearchField()->setText(U("DVD"));
    // With the DVD filter, year order gives Зеркало 1975, Сталкер 1979, Асса 1987. The added film
    // is not among them.
    Main().ListView1ColumnClick(ColYear);
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер (1979)"), U("Асса")}));
    QTest::keyClick(Find().SearchField(), Qt::Key_Escape);
    // After Escape all five films show in the year order set while filtered. 1972 is missing
    // because Солярис was deleted.
    EXPECT_EQ(Shown(ColYear), QStringList({"1975", "1979", "1987", "1997", "1999"}));
    // None of the deletes, edits or adds above raised a message.
    EXPECT_TRUE(P.Ui.Texts(Kind::Message).isEmpty());
}

TEST_F(FindAndUndoTest, TheExportWritesTheShownFilmsInTheirShownOrder)
{
    // The export is made from a filtered, year-sorted table. The written files must keep exactly
    // those three films in that order.
    Filter("тарковский");
    Main().ListView1ColumnClick(ColYear);
    TForm4& exporter = P.Form4();
    exporter.show();
    // Each caption is made current in the list and moved into the export with Button2Click. That
    // fixes the columns as Год, then Русское название.
    for (const char* caption : {"Год", "Русское название"}) {
        exporter.ListBox1->setCurrentItem(exporter.ListBox1->findItems(U(caption), Qt::MatchExactly).constFirst());
        exporter.Button2Click();
    }
    // Each Button3Click takes the next scripted file name and filter index in turn. The files read
    // below show that the two answers produce found.htm and found.csv.
    P.Ui.FileAnswers = {P.File("found"), P.File("found")};
    P.Ui.FilterIndexAnswers = {1, 2};
    exporter.Button3Click();
    exporter.Button3Click();
    exporter.Button4Click();

    // The page is compared as converted by W. The rows follow the shown order and the total counts
    // only the films found.
    const QByteArray page = ReadBytes(P.File("found.htm"));
    EXPECT_TRUE(page.contains(W("<td>1972</td>\r\n<td>Солярис</td>\r\n</tr>\r\n<tr>\r\n<td>1975</td>\r\n<td>Зеркало</td>\r\n"
                                "</tr>\r\n<tr>\r\n<td>1979</td>\r\n<td>Сталкер</td>\r\n</tr>\r\n</table>")));
    EXPECT_TRUE(page.contains(W("Всего: 3\r\n")));
    // The CSV begins with the UTF-8 byte order mark. It uses ";" separators and CRLF line ends.
    EXPECT_EQ(ReadBytes(P.File("found.csv")),
              QByteArray("\xEF\xBB\xBF") + "Год;Русское название\r\n1972;Солярис\r\n1975;Зеркало\r\n1979;Сталкер\r\n");
}

// --- Keeping one's place ---------------------------------------------------------------------

TEST_F(FindAndUndoTest, TheFindWindowStandsBelowTheMainWindowOrAboveItAndFollowsItsMoves)
{
    ShowActive();
    const QRect screen = Main().screen()->availableGeometry();
    struct Case {
        const char* where;
        int frameTop;      // the main window's top, from the screen's top
        bool below;
    };
    // The second case puts the main window's bottom 20 pixels above the available area's bottom.
    // That leaves too little room below, so the find window must go above.
    const Case cases[] = {{"room below", 40, true}, {"no room below", screen.height() - Main().frameGeometry().height() - 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Main().move(screen.left() + 30, screen.top() + c.frameTop);
        // Show places the window afresh for each case. That is why it is closed at the end of the
        // loop.
        Main().FindCommand().Show();
        const QRect main = Main().frameGeometry();
        const QRect find = Find().frameGeometry();
        EXPECT_FALSE(find.intersects(main));
        EXPECT_EQ(find.left(), main.left());
        // QRect's bottom() is the last pixel row, hence the +1. The gap is then kGap pixels
        // exactly, below or above.
        if (c.below)
            EXPECT_EQ(find.top(), main.bottom() + 1 + TFindWindow::kGap);
        else
            EXPECT_EQ(find.bottom(), main.top() - 1 - TFindWindow::kGap);
        EXPECT_TRUE(screen.contains(find));

        // Moved with the main window, at the same distance.
        Main().move(Main().pos() + QPoint(25, -10));
        EXPECT_EQ(Find().frameGeometry(), find.translated(25, -10));
        // Closing also clears the filter before the next case.
        Find().close();
    }
}

TEST_F(FindAndUndoTest, AfterCtrlZTheFilmBroughtBackIsCurrentSoDownMovesOnFromIt)
{
    ShowActive();
    Main().ListView1->setFocus();
    // Both cases change Асса. Undo brings it back under the same title, so the loop can run again
    // on the same table.
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"delete", [this] { Main().Button3Click(); }},
        {"edit", [this] { EditShown(Main().SelectedIndex(), "Асса 2"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Shown: Асса, Брат, Зеркало, Солярис, Сталкер; the focus mark left on the first row.
        QTest::keyClick(Main().ListView1, Qt::Key_Home);
        // SelectShown selects Асса while Home has left the current index elsewhere. Only a current
        // index moved by the undo makes Down go to the row after Асса.
        SelectShown(ShownIndexOf("Асса"));
        c.change();
        QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Shown().at(Main().SelectedIndex()), U("Асса"));
        // Selection and current index must agree. Otherwise Down would move from the stale current
        // row instead of from Асса.
        EXPECT_EQ(Main().ListView1->currentIndex().row(), Main().SelectedIndex());

        QTest::keyClick(Main().ListView1, Qt::Key_Down);
        EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Брат"));
    }
}

TEST_F(FindAndUndoTest, ClosingTheSearchKeepsTheFilmSelectedThereCurrentInTheFullTable)
{
    ShowActive();
    Main().ListView1->setFocus();
    QTest::keyClick(Main().ListView1, Qt::Key_Down);   // "Асса", the first film
    QTest::keyClick(Main().ListView1, Qt::Key_Down);   // "Брат"

    // Escape at once: the selection stays where it was.
    QTest::keyClick(Main().ListView1, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(Find().SearchField(), Qt::Key_Escape);
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Брат"));
    EXPECT_EQ(Main().ListView1->currentIndex().row(), Main().SelectedIndex());

    // A film picked among those found stays selected once the search is closed by its box.
    Filter("тарковский");   // Зеркало, Солярис, Сталкер
    SelectShown(1);
    // Makes the found row current without changing the selection (NoUpdate), the way a user's
    // click would leave both on Солярис.
    Main().ListView1->selectionModel()->setCurrentIndex(Main().Model().index(1, 0), QItemSelectionModel::NoUpdate);
    // Closing the window by its box restores the full table. Солярис has to be found again there,
    // at its own index 3.
    Find().close();
    ASSERT_EQ(Shown().size(), 5);
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Солярис"));
    EXPECT_EQ(Main().ListView1->currentIndex().row(), Main().SelectedIndex());
    // The focus returns to the table, so the Down that follows is handled there.
    EXPECT_EQ(QApplication::focusWidget(), Main().ListView1);
    QTest::keyClick(Main().ListView1, Qt::Key_Down);
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Сталкер"));

    // Escape in the table ends a search too, keeping the film.
    Filter("dvd");   // Асса, Зеркало, Сталкер
    // Сталкер, selected before, is still selected after the new filter; it is shown row 2 of the
    // three found.
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Сталкер"));
    Main().ListView1->setFocus();
    // Escape pressed in the table, not in the search field, also hides the window and restores the
    // full table.
    QTest::keyClick(Main().ListView1, Qt::Key_Escape);
    EXPECT_FALSE(Find().isVisible());
    EXPECT_EQ(Shown().size(), 5);
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Сталкер"));
}

TEST_F(FindAndUndoTest, EnterDownOrTabInTheSearchGoToTheFirstFilmFoundAndCtrlFComesBack)
{
    // SCOPED_TRACE prints the key as its enum number.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Down, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        ShowActive();
        Filter("тарковский");   // Зеркало, Солярис, Сталкер
        // Each of these keys moves the focus into the table and selects the first film found
        // (Зеркало), making it current as well.
        QTest::keyClick(Find().SearchField(), key);
        EXPECT_EQ(QApplication::focusWidget(), Main().ListView1);
        ASSERT_EQ(Main().SelectedIndex(), 0);
        EXPECT_EQ(Main().ListView1->currentIndex().row(), 0);

        // Down moves through the films found; Ctrl+F goes back to the text, selected.
        QTest::keyClick(Main().ListView1, Qt::Key_Down);
        EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Солярис"));
        QTest::keyClick(Main().ListView1, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(Find().SearchField()->selectedText(), U("тарковский"));
        // Focus moves to the search field asynchronously, so the test waits for it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == Find().SearchField(); }));
        // Closes the window so each key starts from the full table again.
        Find().close();
    }

    // Delete then acts on the film found.
    Filter("тарковский");
    QTest::keyClick(Find().SearchField(), Qt::Key_Return);
    // Return selects Зеркало and Down moves to Солярис. The delete below must then blank Солярис's
    // slot, `file[2]`.
    QTest::keyClick(Main().ListView1, Qt::Key_Down);
    QTest::keyClick(Main().ListView1, Qt::Key_Delete);
    EXPECT_EQ(Shown(), QStringList({U("Зеркало"), U("Сталкер")}));
    QList<TFilmRecord> file = FiveFilms();
    file[2] = TFilmRecord{};
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), CatalogueBytes(file));
}

// --- Undo ----------------------------------------------------------------------------------

TEST_F(FindAndUndoTest, SavingAFilmUnchangedIsNoStepToTakeBack)
{
    const QByteArray original = ReadBytes(P.DefaultCatalogue());
    SelectShown(ShownIndexOf("Брат"));
    Main().Button3Click();
    // OK pressed on an unchanged film. If that counted as a change, the single undo below would
    // take it back and leave Брат deleted.
    EditShown(ShownIndexOf("Асса"), "Асса");   // OK without a change

    // One undo restores Брат. That proves the unchanged save added no step.
    Main().UndoLastChange();
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), original);
    EXPECT_EQ(Shown().at(Main().SelectedIndex()), U("Брат"));
}

TEST_F(FindAndUndoTest, CtrlZTakesBackDeletesAndEditsMostRecentFirstAndSelectsTheFilm)
{
    ShowActive();
    const QByteArray original = ReadBytes(P.DefaultCatalogue());
    SelectShown(ShownIndexOf("Брат"));
    Main().Button3Click();
    const QByteArray afterDelete = ReadBytes(P.DefaultCatalogue());
    EditShown(ShownIndexOf("Асса"), "Асса 2");
    const QByteArray afterEdit = ReadBytes(P.DefaultCatalogue());
    SelectShown(ShownIndexOf("Зеркало"));
    Main().Button3Click();

    Main().ListView1->setFocus();
    const struct {
        const QByteArray& File;
        const char* Selected;
    } steps[] = {{afterEdit, "Зеркало"}, {afterDelete, "Асса"}, {original, "Брат"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Selected);
        QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), step.File);
        ASSERT_TRUE(Main().HasSelection());
        EXPECT_EQ(Shown().at(Main().SelectedIndex()), U(step.Selected));
    }
    EXPECT_EQ(Shown().size(), 5);

    // Nothing more to take back: a beep, and the file stays.
    QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(P.Ui.Beeps, 1);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), original);
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(FindAndUndoTest, CtrlZInThePathFieldUndoesTypingThere)
{
    ShowActive();
    SelectShown(0);
    Main().Button3Click();
    const QByteArray deleted = ReadBytes(P.DefaultCatalogue());
    const QString path = Main().Edit1->text();
    Main().Edit1->setFocus();
    // end(false) puts the cursor after the path without selecting it, so the "x" is appended.
    Main().Edit1->end(false);
    QTest::keyClicks(Main().Edit1, QStringLiteral("x"));
    // With the focus in the path field, Ctrl+Z undoes the typing there, and the delete stays in
    // the file.
    QTest::keyClick(Main().Edit1, Qt::Key_Z, Qt::ControlModifier);

    EXPECT_EQ(Main().Edit1->text(), path);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), deleted);
    EXPECT_EQ(Shown().size(), 4);
}

TEST_F(FindAndUndoTest, AChangedRecordAnotherPathOrAFailedWriteTakesNothingBack)
{
    SelectShown(ShownIndexOf("Брат"));
    // Брат is `file[3]` and Асса is `file[1]`. The newest step to take back is therefore Асса's,
    // into slot 1.
    Main().Button3Click();
    SelectShown(ShownIndexOf("Асса"));
    Main().Button3Click();
    const QString path = Main().Edit1->text();

    // Another program wrote a film into the slot "Асса" left: nothing is written.
    QList<TFilmRecord> file = FiveFilms();
    file[1] = Film("Чужой");
    file[3] = TFilmRecord{};
    // Slot 1 now holds another film, and slot 3 is still empty from the delete of Брат.
    WriteCatalogue(path, file);
    // Refused because the slot no longer holds what the delete left. The file is left as the other
    // program wrote it.
    Main().UndoLastChange();
    EXPECT_EQ(P.Ui.Texts(Kind::Message),
              QStringList({U("Это изменение нельзя отменить: запись в файле ") + path + U(" с тех пор изменена")}));
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, U("Ошибка"));
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(file));

    // The path field names another file: nothing is written there.
    const QString other = P.File("other.dat");
    // The other file has four empty slots, so an undo written there would be visible in its bytes.
    WriteCatalogue(other, {TFilmRecord{}, TFilmRecord{}, TFilmRecord{}, TFilmRecord{}});
    Main().Edit1->setText(other);
    Main().UndoLastChange();
    EXPECT_EQ(P.Ui.Texts(Kind::Message).last(), U("Это изменение нельзя отменить: оно сделано в файле ") + path);
    EXPECT_EQ(ReadBytes(other), CatalogueBytes({TFilmRecord{}, TFilmRecord{}, TFilmRecord{}, TFilmRecord{}}));
    Main().Edit1->setText(path);

    // The catalogue cannot be opened: the failed write is reported and the change kept.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    Main().UndoLastChange();
    EXPECT_EQ(P.Ui.Texts(Kind::Message).last(), U("Не удалось записать файл ") + path);
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_TRUE(QFile::rename(path + ".away", path));
    // This call restores Брат in slot 3 with no new message, so the count stays at 3. Slot 1 still
    // holds Чужой, so Асса's step, refused first, is no longer tried.
    Main().UndoLastChange();
    file[3] = FiveFilms()[3];
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(file));
    EXPECT_EQ(P.Ui.Texts(Kind::Message).size(), 3);
}

TEST_F(FindAndUndoTest, CtrlZWritesOnlyIntoTheFileTheDeleteWasMadeIn)
{
    ShowActive();
    const QString path = Main().Edit1->text();
    // Another catalogue of the same size whose record 3, where "Брат" was, Kadrix once deleted.
    const QList<TFilmRecord> other = {Film("Один"), Film("Два"), Film("Три"), TFilmRecord{}, Film("Пять")};
    const QString refused = U("Это изменение нельзя отменить: запись в файле ") + path + U(" с тех пор изменена");
    const struct {
        const char* What;
        std::function<void()> Then;
        QStringList Messages;
        QByteArray File;   // at the path after Ctrl+Z
    } cases[] = {
        {"another catalogue renamed onto its name",
         [&] {
             WriteCatalogue(P.File("other.dat"), other);
             std::error_code error;
             // std::filesystem::rename replaces the catalogue at the path with the other file. The
             // path then names a different file whose slot 3 also looks deleted.
             std::filesystem::rename(P.File("other.dat").toStdU16String(), path.toStdU16String(), error);
             // A failed ASSERT here returns only from the lambda.
             ASSERT_FALSE(error) << error.message();
         },
         {refused}, CatalogueBytes(other)},
        {"a film added since", [&] { AddFilm("Новый"); }, {}, CatalogueBytes(FiveFilms() << Film("Новый"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case resets the file. FormCreate reloads it so the delete below acts on all five
        // films.
        WriteCatalogue(path, FiveFilms());
        Main().FormCreate();
        // Clearing the recorded items makes the message list start empty for each case.
        P.Ui.ShownItems.clear();
        SelectShown(ShownIndexOf("Брат"));
        Main().Button3Click();
        c.Then();

        Main().ListView1->setFocus();
        QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(P.Ui.Texts(Kind::Message), c.Messages);
        EXPECT_EQ(ReadBytes(path), c.File);
    }
}

TEST_F(FindAndUndoTest, ChoosingACatalogueForgetsTheChanges)
{
    SelectShown(0);
    Main().Button3Click();
    const QByteArray deleted = ReadBytes(P.DefaultCatalogue());
    P.Ui.FileAnswers = {P.DefaultCatalogue()};
    // Choosing a catalogue, even the same file, drops every step. The undo that follows can only
    // beep, and the delete stays in the file.
    Main().Button6Click();
    Main().UndoLastChange();

    EXPECT_EQ(P.Ui.Beeps, 1);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), deleted);
}

TEST_F(FindAndUndoTest, AnUndoWithAFilterOnReloadsTheFilteredTable)
{
    // "1979" matches Сталкер by its year, so only that film is shown.
    Filter("1979");
    SelectShown(0);
    Main().Button3Click();
    // Deleting the only film shown leaves the filtered table empty.
    EXPECT_TRUE(Shown().isEmpty());
    Main().UndoLastChange();
    // The undo reloads the table through the same filter. Сталкер reappears as the only row and is
    // selected, and the total is back to 5.
    EXPECT_EQ(Shown(), QStringList({U("Сталкер")}));
    EXPECT_EQ(Main().SelectedIndex(), 0);
    EXPECT_EQ(Find().Label1->text(), "Найдено: 1 из 5");
}

} // namespace
} // namespace kadrix::test
