// SPDX-License-Identifier: GPL-3.0-or-later
// "Возможные дубликаты": groups of the shown films probably entered twice, found in the table,
// and deleted through the main window's own delete.
#include "program_fixture.h"
#include "window_helpers.h"

#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/dialogs/Unit2.h"
#include "windows/main/find_command.h"
#include "windows/reports/duplicates_command.h"
#include "windows/main/main_commands.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/reports/duplicates_window.h"
#include "windows/main/find_window.h"
#include "windows/texts.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

TFilmRecord Made(const char* title, const char* origTitle, const char* year, const char* format = "DVD")
{
    TFilmRecord film = Film(title, origTitle, format);
    film.Year = year;
    return film;
}

// In file order (the record indices 0 to 6). The Solaris of 2002 is a remake, not a duplicate.
QList<TFilmRecord> SevenFilms()
{
    return {Made("Матрица", "The Matrix", "1999"), Made("Солярис", "Solaris", "1972"),
            Made("Брат", "", "1997"),               Made("Матрица", "Matrix", "1999", "DivX"),
            Made("Солярис", "Solaris", "2002"),     Made("Кин-дза-дза!", "", "1986"),
            Made("кин дза дза", "", "1986", "VHS")};
}

class DuplicatesWindowTest : public ::testing::Test {
protected:
    void Start(const QList<TFilmRecord>& films, bool confirm)
    {
        WriteCatalogue(P.DefaultCatalogue(), films);
        P.WriteIni(confirm ? QStringLiteral("[Prefs]\nconfirm=1\n") : QStringLiteral("[Prefs]\nconfirm=0\n"));
        P.Start();
        Main().show();
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    }

    void TearDown() override
    {
        if (Main().FindCommand().Window())
            Main().FindCommand().Window()->close();
        if (Main().DuplicatesCommand().Window())
            Main().DuplicatesCommand().Window()->close();
    }

    TForm1& Main() { return P.Form1(); }
    TDuplicatesWindow& Window() { return *Main().DuplicatesCommand().Window(); }
    QStringList Shown() { return ShownColumn(Main(), ColTitle); }

    void OpenWindow()
    {
        Main().Commands().Duplicates->trigger();
        ASSERT_NE(Main().DuplicatesCommand().Window(), nullptr);
        ASSERT_TRUE(Window().isVisible());
    }

    // Each group as the record indices of its films, sorted.
    std::vector<std::vector<std::int64_t>> Groups()
    {
        std::vector<std::vector<std::int64_t>> groups;
        for (const TDuplicateGroup& group : Window().Model().Groups()) {
            std::vector<std::int64_t> records;
            for (const int row : group.Rows)
                records.push_back(Window().Model().Position(row));
            std::sort(records.begin(), records.end());
            groups.push_back(records);
        }
        std::sort(groups.begin(), groups.end());
        return groups;
    }

    // The record index of the film selected in the main table.
    std::int64_t SelectedInTable()
    {
        const int shown = Main().SelectedIndex();
        return shown < 0 ? -1 : Main().Model().Rows().Position(Main().Model().Order()[size_t(shown)]);
    }

    ProgramFixture P;
};

TEST_F(DuplicatesWindowTest, GroupsTheSameTitleOfTheSameYearAndMarksTheFieldsThatDiffer)
{
    Start(SevenFilms(), false);
    OpenWindow();
    EXPECT_EQ(Window().windowTitle(), U("Возможные дубликаты"));
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{0, 3}, {5, 6}}));
    EXPECT_FALSE(Window().EmptyLabel->isVisible());

    // The Matrix group's line names it; its films show every field, the differing ones bold.
    const TDuplicatesModel& model = Window().Model();
    const QModelIndex matrix = model.index(1, 0);   // Кин-дза-дза! comes first in the table
    EXPECT_EQ(matrix.data().toString(), U("«Матрица» — 2 фильма"));
    ASSERT_EQ(model.rowCount(matrix), 2);
    EXPECT_EQ(model.columnCount(matrix), kColumnCount);
    const QModelIndex film = model.index(0, ColOrigTitle, matrix);
    EXPECT_TRUE(film.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(model.index(0, ColFormat, matrix).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.index(0, ColTitle, matrix).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.index(0, ColYear, matrix).data(Qt::FontRole).isValid());
    EXPECT_EQ(model.headerData(ColDirector, Qt::Horizontal).toString(), U("Режиссер"));
}

// "Отмена" in the progress window of the search for groups opens no window; in the search again
// after a reload, it closes the window, which keeps no groups of rows gone.
TEST_F(DuplicatesWindowTest, ASearchCancelledInItsProgressWindowOpensNoWindowAndClosesAnOpenOne)
{
    Start(SevenFilms(), false);
    const ProgressShownAtOnce shownAtOnce;
    CancelledProgress cancelled;
    CancelProgressWhenShown(cancelled);
    Main().Commands().Duplicates->trigger();
    EXPECT_TRUE(cancelled.Pressed);
    EXPECT_EQ(cancelled.Caption, U("Возможные дубликаты"));
    EXPECT_EQ(cancelled.Text, U("Поиск дубликатов…"));
    ASSERT_NE(Main().DuplicatesCommand().Window(), nullptr);
    EXPECT_FALSE(Window().isVisible());

    OpenWindow();
    ASSERT_EQ(Window().Model().Groups().size(), 2u);
    CancelledProgress again;
    CancelProgressWhenShown(again);
    Main().Reload();
    EXPECT_TRUE(again.Pressed);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Window().Model().Groups().empty());
    EXPECT_EQ(Main().Model().rowCount(), 7);
}

TEST_F(DuplicatesWindowTest, HeadingsQuoteATitleOnceAndTooltipsShowTextsCutOffAlikeWhole)
{
    Start({Made("«Весёлые» ребята", "", "1934"), Made("«Весёлые» ребята", "", "1934", "VHS"),
           Made("Матрица", "The Matrix", "1999"), Made("Матрица.", "The Matrix", "1999")},
          false);
    OpenWindow();
    const TDuplicatesModel& model = Window().Model();
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex jolly = model.index(0, 0);
    const QModelIndex matrix = model.index(1, 0);
    EXPECT_EQ(jolly.data().toString(), U("«Весёлые» ребята — 2 фильма"));
    EXPECT_EQ(matrix.data().toString(), U("«Матрица» — 2 фильма"));

    // The titles differ by their final full stop only: the tooltip shows both whole.
    const QString tip = model.index(0, ColTitle, matrix).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(U("«Матрица»<br>«Матрица.»"))) << tip.toStdString();
    EXPECT_EQ(model.index(1, ColTitle, matrix).data(Qt::ToolTipRole).toString(), tip);
    EXPECT_FALSE(model.index(0, ColOrigTitle, matrix).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(matrix.data(Qt::ToolTipRole).isValid());
}

TEST_F(DuplicatesWindowTest, SaysSoWhenThereAreNone)
{
    Start({Made("Брат", "", "1997"), Made("Солярис", "Solaris", "1972"), Made("Солярис", "Solaris", "2002")}, false);
    OpenWindow();
    EXPECT_TRUE(Groups().empty());
    EXPECT_TRUE(Window().EmptyLabel->isVisible());
    EXPECT_EQ(Window().EmptyLabel->text(), U("Нет возможных дубликатов"));
    EXPECT_FALSE(Window().DeleteButton->isEnabled());
}

TEST_F(DuplicatesWindowTest, SelectingAFilmSelectsItInTheTableClearingASearchThatHidesIt)
{
    Start(SevenFilms(), false);
    OpenWindow();
    ASSERT_TRUE(Window().SelectFilm(3));
    EXPECT_EQ(SelectedInTable(), 3);
    EXPECT_TRUE(Window().DeleteButton->isEnabled());

    // A click on a film's line does the same.
    const QModelIndex other = Window().Model().IndexOfFilm(0);
    Window().GroupView->scrollTo(other);
    QTest::mouseClick(Window().GroupView->viewport(), Qt::LeftButton, {},
                      Window().GroupView->visualRect(other).center());
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(0));
    EXPECT_EQ(SelectedInTable(), 0);
    EXPECT_TRUE(Window().DeleteButton->isEnabled());

    // Enter goes to the film in the table, to change it there.
    QTest::keyClick(Window().GroupView, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), Main().ListView1);
    EXPECT_EQ(SelectedInTable(), 0);

    // A search that hides the film goes first.
    Main().FindCommand().Show();
    Type(Main().FindCommand().Window()->SearchField(), U("Брат"));
    ASSERT_EQ(Shown(), QStringList({U("Брат")}));
    Window().activateWindow();
    ASSERT_TRUE(Window().SelectFilm(5));
    EXPECT_FALSE(Main().Model().IsFiltered());
    EXPECT_FALSE(Main().FindCommand().Window()->isVisible());
    EXPECT_EQ(Shown().size(), 7);
    EXPECT_EQ(SelectedInTable(), 5);
    // The film's row is in view, and highlighted while this window is the active one.
    const QRect row = Main().ListView1->visualRect(Main().Model().index(Main().SelectedIndex(), 0));
    EXPECT_TRUE(Main().ListView1->viewport()->rect().intersects(row));
    const auto inactiveHighlight = [this] { return Main().ListView1->palette().color(QPalette::Inactive, QPalette::Highlight); };
    EXPECT_EQ(inactiveHighlight(), Main().ListView1->palette().color(QPalette::Active, QPalette::Highlight));

    // A reload of the table finds the groups again, with the film still selected.
    Main().Reload();
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{0, 3}, {5, 6}}));
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(5));
    const QString firstGroup = Window().Model().index(0, 0).data().toString();
    EXPECT_TRUE(firstGroup.contains(U("дза")) && firstGroup.endsWith(U("» — 2 фильма"))) << firstGroup.toStdString();
    Window().close();
    EXPECT_EQ(inactiveHighlight(), Main().ListView1->palette().color(QPalette::Inactive, QPalette::Base));
}

// The window follows the films: the editor's OK reloads the table, and the groups shown are then
// of the films as edited, read from the rows loaded anew, the film selected there still selected.
TEST_F(DuplicatesWindowTest, AnEditWhileTheWindowIsOpenShowsTheGroupsOfTheFilmsAsEdited)
{
    Start(SevenFilms(), false);
    OpenWindow();
    ASSERT_TRUE(Window().SelectFilm(3));

    SelectShownRow(Main(), int(Shown().indexOf(U("кин дза дза"))));
    P.Form2().SetMode(TForm2::EditMode::Edit);
    P.Form2().FillFromRow(Main().SelectedRow());
    P.Form2().show();
    P.Form2().Edit1->setText(U("Зеркало"));
    P.Form2().Button1Click();
    ASSERT_FALSE(P.Form2().isVisible());

    EXPECT_EQ(Shown().count(U("Зеркало")), 1);
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{0, 3}}));
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(3));
    const TDuplicatesModel& model = Window().Model();
    const QModelIndex matrix = model.index(0, 0);
    EXPECT_EQ(matrix.data().toString(), U("«Матрица» — 2 фильма"));
    QStringList formats;
    for (int film = 0; film < model.rowCount(matrix); ++film)
        formats << model.index(film, ColFormat, matrix).data().toString();
    EXPECT_EQ(formats, QStringList({QStringLiteral("DVD"), QStringLiteral("DivX")}));
}

TEST_F(DuplicatesWindowTest, DeleteAsksDeletesAndRefreshesAndCtrlZBringsTheFilmBack)
{
    Start(SevenFilms(), true);
    OpenWindow();
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    ASSERT_TRUE(Window().SelectFilm(3));

    // "Нет" keeps the film.
    P.Ui.YesNoAnswers = {false};
    Window().DeleteButton->click();
    EXPECT_EQ(P.Ui.Texts(Kind::Question), QStringList({AreYouSure()}));
    EXPECT_EQ(Shown().size(), 7);
    EXPECT_EQ(Groups().size(), 2u);

    P.Ui.YesNoAnswers = {true};
    Window().DeleteButton->click();
    EXPECT_EQ(P.Ui.Texts(Kind::Question).size(), 2);
    EXPECT_EQ(Shown().count(U("Матрица")), 1);
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{5, 6}}));
    // The selection goes to the film before it in the groups, the last one left.
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(Window().Model().Position(
                                           Window().Model().Groups().front().Rows.back())));
    EXPECT_TRUE(Window().DeleteButton->isEnabled());

    // Ctrl+Z in the window takes the delete back, as in the table.
    QTest::keyClick(Window().GroupView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown().count(U("Матрица")), 2);
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{0, 3}, {5, 6}}));
}

TEST_F(DuplicatesWindowTest, TheWindowLeavesTheFilmChosenInSight)
{
    // Thirty films before the two Titanics in the table and ten after them.
    QList<TFilmRecord> films;
    for (int i = 1; i <= 30; ++i)
        films << Made(U("Альфа %1").arg(i).toUtf8().constData(), "", "2000");
    films << Made("Титаник", "", "1997") << Made("Титаник", "", "1997", "VHS");
    for (int i = 1; i <= 10; ++i)
        films << Made(U("Фильм %1").arg(i).toUtf8().constData(), "", "2000");
    Start(films, false);
    QWidget* rows = Main().ListView1->viewport();
    const auto onScreen = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };

    // Where the screen has no room for it below or above the main window, it stands below the
    // table's rows, shorter, with its list and buttons inside it.
    OpenWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window()));
    const QRect screen = Main().screen()->availableGeometry();
    ASSERT_LT(screen.height(), Main().frameGeometry().height() * 2 + 300) << "a screen this test does not fit";
    EXPECT_FALSE(Window().frameGeometry().intersects(onScreen(rows)));
    EXPECT_LE(Window().frameGeometry().bottom(), screen.bottom());
    EXPECT_LT(Window().height(), 300);
    EXPECT_EQ(Window().CloseButton->geometry().bottom(), Window().height() - 9);
    EXPECT_EQ(Window().GroupView->geometry().bottom() + 1, Window().DeleteButton->y() - 8);

    // Moved over the lower half of the table, the window still leaves a film chosen in sight: the
    // table scrolls it into the upper half.
    const QRect table = onScreen(rows);
    Window().move(Window().x(), table.top() + table.height() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().frameGeometry().top() == table.top() + table.height() / 2; }));
    for (const std::int64_t titanic : {30, 31}) {
        ASSERT_TRUE(Window().SelectFilm(titanic));
        ASSERT_EQ(SelectedInTable(), titanic);
        const QRect row = Main().ListView1->visualRect(Main().Model().index(Main().SelectedIndex(), 0))
                              .translated(rows->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(table.contains(row)) << titanic;
        EXPECT_FALSE(row.intersects(Window().frameGeometry())) << titanic;
    }
}

TEST_F(DuplicatesWindowTest, AfterADeleteTheKeyboardStaysInTheWindowOnTheNextFilmOfTheGroups)
{
    Start(SevenFilms(), true);
    OpenWindow();
    Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
    // As a real box does when it closes, the question activates the main window it belongs to.
    P.Ui.AfterQuestion = [](QWidget* parent) {
        parent->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(parent->window()));
    };
    const auto keyboardInWindow = [this] {
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == &Window(); }, 2000)
            && QApplication::focusWidget() == Window().GroupView;
    };

    // Del on the first film of the first group (Кин-дза-дза): that group is gone, and the first
    // film of the next one, the Matrix of record 0, is selected here and in the table.
    const std::int64_t first = Window().Model().Position(Window().Model().Groups().front().Rows.front());
    ASSERT_TRUE(Window().SelectFilm(first));
    Window().GroupView->setFocus();
    P.Ui.YesNoAnswers = {true};
    QTest::keyClick(Window().GroupView, Qt::Key_Delete);
    EXPECT_EQ(Groups(), (std::vector<std::vector<std::int64_t>>{{0, 3}}));
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(0));
    EXPECT_EQ(SelectedInTable(), 0);
    EXPECT_TRUE(keyboardInWindow());

    // "Удалить" on it, answered "Нет": the keyboard comes back to the film.
    P.Ui.YesNoAnswers = {false};
    Window().DeleteButton->click();
    EXPECT_EQ(Window().SelectedFilm(), std::optional<std::int64_t>(0));
    EXPECT_TRUE(keyboardInWindow());

    // "Да": no group is left, and the keyboard stays on the window; the next Del deletes nothing.
    P.Ui.YesNoAnswers = {true};
    Window().DeleteButton->click();
    EXPECT_TRUE(Groups().empty());
    EXPECT_TRUE(keyboardInWindow());
    const int beeps = P.Ui.Beeps;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(P.Ui.Beeps, beeps + 1);
    EXPECT_EQ(Shown().size(), 5);
    EXPECT_EQ(P.Ui.Texts(Kind::Question).size(), 3);
}

} // namespace
} // namespace kadrix::test
