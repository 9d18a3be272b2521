// SPDX-License-Identifier: GPL-3.0-or-later
// "Статистика" (F9): the figures of the films the table shows, and a value's films shown in the
// table through the search.
#include "program_fixture.h"
#include "window_helpers.h"

#include "store/file/catalogue_file.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/main/find_command.h"
#include "windows/reports/statistics_command.h"
#include "windows/main/main_commands.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/find_window.h"
#include "windows/controls/progress_window.h"
#include "windows/reports/statistics_window.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <utility>

namespace kadrix::test {
namespace {

// Year is copied as given, while the other text fields go through W; Media is the film's count of
// media.
struct Made {
    const char* Title;
    const char* Genre;
    const char* Year;
    const char* Director;
    std::uint8_t Media;
    const char* Length;
    const char* Size;
};

TFilmRecord FilmOf(const Made& made)
{
    TFilmRecord film = Film(made.Title, "", "DVD", made.Media);
    film.Genre = W(made.Genre);
    film.Year = made.Year;
    film.Director = W(made.Director);
    film.Length = W(made.Length);
    film.Size = W(made.Size);
    return film;
}

// Five films in file order; the table shows them by title: Асса, Брат, Зеркало, Солярис, Сталкер.
QList<TFilmRecord> FiveFilms()
{
    // Media counts add to 2+2+1+1+1 = 7. "драма, фантастика" counts in both genres, and "Драма"
    // and "Фантастика" count as драма and фантастика. Length "?" and size "два DVD" are values
    // that cannot be read; Асса leaves length and genre empty, and Зеркало leaves size empty.
    const Made films[] = {
        {"Сталкер", "драма, фантастика", "1979", "Андрей Тарковский", 2, "163", "4,37 Гб"},
        {"Солярис", "Фантастика", "1972", "Андрей Тарковский", 2, "2 ч 49 мин", "700"},
        {"Зеркало", "драма", "1975", "Андрей Тарковский", 1, "?", ""},
        {"Брат", "Драма", "1997", "Алексей Балабанов", 1, "96 мин", "1.4 GB"},
        {"Асса", "", "1987", "Сергей Соловьёв", 1, "", "два DVD"},
    };
    QList<TFilmRecord> records;
    for (const Made& made : films)
        records << FilmOf(made);
    return records;
}

class StatisticsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue and settings are written before Start, so the program reads them on start.
        WriteCatalogue(P.DefaultCatalogue(), FiveFilms());
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        P.Start();
        Main().show();
        Main().activateWindow();
        // The wait for an active window and the focus on the table make F9 reach ListView1.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        Main().ListView1->setFocus();
    }

    void TearDown() override
    {
        if (Main().FindCommand().Window())
            Main().FindCommand().Window()->close();
    }

    TForm1& Main() { return P.Form1(); }
    QStringList Shown() { return ShownColumn(Main(), ColTitle); }

    void Search(const char* text)
    {
        Main().FindCommand().Show();
        Main().FindCommand().Window()->SearchField()->selectAll();
        Type(Main().FindCommand().Window()->SearchField(), U(text));
    }

    // Opens the window with F9 and runs `act` on it while it is open.
    void WithStatistics(const std::function<void(TStatisticsWindow&)>& act)
    {
        // The window shown modally must be the one the statistics command holds; act runs on it
        // while its modal loop is running.
        WhileModal([&] { QTest::keyClick(Main().ListView1, Qt::Key_F9); }, [&](QWidget* modal) {
            ASSERT_NE(Main().StatisticsCommand().Window(), nullptr);
            ASSERT_EQ(modal, Main().StatisticsCommand().Window());
            act(*Main().StatisticsCommand().Window());
        });
    }

    // A table as the window shows it: "value: count" lines, top to bottom.
    static QStringList Lines(TStatisticsWindow& window, StatisticsTable table)
    {
        // ShowTable first loads the chosen table into the model, which holds one table at a time.
        window.ShowTable(table);
        const TStatisticsModel& model = window.Model();
        QStringList lines;
        for (int row = 0; row < model.rowCount(); ++row)
            lines << model.index(row, TStatisticsModel::ValueColumn).data().toString() + QStringLiteral(": ")
                    + model.index(row, TStatisticsModel::CountColumn).data().toString();
        return lines;
    }

    static int RowOf(TStatisticsWindow& window, const QString& value)
    {
        const TStatisticsModel& model = window.Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, TStatisticsModel::ValueColumn).data().toString() == value)
                return row;
        }
        // -1 means the value is not listed; callers ASSERT on it.
        return -1;
    }

    ProgramFixture P;
};

TEST_F(StatisticsWindowTest, ShowsTotalsWhatWasNotReadAndEachTableMostFilmsFirst)
{
    WithStatistics([&](TStatisticsWindow& window) {
        EXPECT_EQ(window.windowTitle(), U("Статистика"));
        EXPECT_EQ(window.ScopeLabel->text(), U("Все фильмы базы"));
        EXPECT_EQ(window.FilmsLabel->text(), U("Фильмов: 5"));
        // 2+2+1+1+1 media over the five films.
        EXPECT_EQ(window.MediaLabel->text(), U("Носителей: 7"));
        // 163 + 169 + 96 minutes; "?" is not read, Асса gives none.
        EXPECT_EQ(window.LengthLabel->text(), U("Общая длина: 7 ч 8 мин (не распознано: 1, не указано: 1)"));
        // 4,37 GiB + 700 MiB + 1,4 GiB.
        EXPECT_EQ(window.SizeLabel->text(), U("Общий размер: 6,5 ГБ (не распознано: 1, не указано: 1)"));

        // Drama comes from Сталкер, Зеркало and Брат, fantasy from Сталкер and Солярис, and Асса's
        // empty genre is "(не указано)"; the most films come first.
        EXPECT_EQ(Lines(window, StatisticsTable::Genre),
                  QStringList({U("драма: 3"), U("фантастика: 2"), U("(не указано): 1")}));
        // 1979, 1972 and 1975 fall in the 1970s, 1987 and 1997 in one decade each.
        EXPECT_EQ(Lines(window, StatisticsTable::Decade), QStringList({U("1970-е: 3"), U("1980-е: 1"), U("1990-е: 1")}));
        EXPECT_EQ(Lines(window, StatisticsTable::Director),
                  QStringList({U("Андрей Тарковский: 3"), U("Алексей Балабанов: 1"), U("Сергей Соловьёв: 1")}));
        // The tab follows the last ShowTable, here the directors.
        EXPECT_EQ(window.TableTabs->tabText(window.TableTabs->currentIndex()), U("Режиссер"));
        // The bar of the largest count fills its cell; the others are as long as their counts.
        const TStatisticsModel& model = window.Model();
        // Row 0 has the largest count, 3, so its bar is full; row 1 has 1 of 3, a bar of one
        // third.
        EXPECT_DOUBLE_EQ(model.index(0, TStatisticsModel::ShareColumn).data(TStatisticsModel::BarRole).toDouble(), 1.0);
        EXPECT_NEAR(model.index(1, TStatisticsModel::ShareColumn).data(TStatisticsModel::BarRole).toDouble(), 1.0 / 3, 1e-9);
        // The share counts against all films: 3 of 5 is 60,0 %.
        EXPECT_EQ(model.index(0, TStatisticsModel::ShareColumn).data().toString(), U("60,0 %"));
    });
}

// The window follows the films while it is open: a reload (as the editor's OK makes) and a
// delete in the table count them again.
TEST_F(StatisticsWindowTest, AnOpenWindowCountsAgainWhenTheFilmsChange)
{
    WithStatistics([&](TStatisticsWindow& window) {
        window.ShowTable(StatisticsTable::Director);
        EXPECT_EQ(window.FilmsLabel->text(), U("Фильмов: 5"));

        QList<TFilmRecord> six = FiveFilms();
        // The sixth film adds 2 media, 7 + 2 = 9, and a fourth Tarkovsky film.
        six << FilmOf({"Андрей Рублёв", "драма", "1966", "Андрей Тарковский", 2, "205", ""});
        WriteCatalogue(P.DefaultCatalogue(), six);
        Main().Reload();
        EXPECT_EQ(window.FilmsLabel->text(), U("Фильмов: 6"));
        EXPECT_EQ(window.MediaLabel->text(), U("Носителей: 9"));
        // Counting again keeps the tab that was shown.
        EXPECT_EQ(window.TableTabs->tabText(window.TableTabs->currentIndex()), U("Режиссер"));
        EXPECT_EQ(Lines(window, StatisticsTable::Director),
                  QStringList({U("Андрей Тарковский: 4"), U("Алексей Балабанов: 1"), U("Сергей Соловьёв: 1")}));

        // The table shows Андрей Рублёв, Асса, Брат, ...: Асса goes.
        SelectShownRow(Main(), 1);
        // Button3Click deletes the selected film, Асса. Сергей Соловьёв's line goes because his
        // count falls to zero.
        Main().Button3Click();
        EXPECT_EQ(window.FilmsLabel->text(), U("Фильмов: 5"));
        EXPECT_EQ(Lines(window, StatisticsTable::Director),
                  QStringList({U("Андрей Тарковский: 4"), U("Алексей Балабанов: 1")}));
    });
}

TEST_F(StatisticsWindowTest, CountsOnlyTheFilmsTheSearchShows)
{
    // The search leaves Сталкер, Солярис and Зеркало.
    Search("Тарковский");
    WithStatistics([&](TStatisticsWindow& window) {
        EXPECT_EQ(window.ScopeLabel->text(), U("Фильмы, найденные поиском «Тарковский»"));
        EXPECT_EQ(window.FilmsLabel->text(), U("Фильмов: 3"));
        // 2 + 2 + 1 media. The length is 163 + 169 = 332 minutes, 5 h 32 min; Зеркало's "?" cannot
        // be read.
        EXPECT_EQ(window.MediaLabel->text(), U("Носителей: 5"));
        EXPECT_EQ(window.LengthLabel->text(), U("Общая длина: 5 ч 32 мин (не распознано: 1)"));
        // Сталкер and Зеркало make drama 2; Сталкер and Солярис make fantasy 2. No film is without
        // a genre.
        EXPECT_EQ(Lines(window, StatisticsTable::Genre), QStringList({U("драма: 2"), U("фантастика: 2")}));
    });
}

TEST_F(StatisticsWindowTest, ActivatingAValueLeavesExactlyItsFilmsShownThroughTheSearch)
{
    struct Case {
        const char* Search;   // before the window opens; empty for none
        StatisticsTable Table;
        const char* Value;
        const char* SearchText;   // the search afterwards
        QStringList Shown;
        bool DoubleClick = false;   // rather than Enter
    };
    // Each value becomes a condition added to the search. An empty genre gives "жанр:=" with
    // nothing after it, a decade gives a year pattern with "*", a value with a space is quoted,
    // and an earlier search stays in front of the condition.
    const Case cases[] = {
        {"", StatisticsTable::Genre, "драма", "жанр:=драма", {U("Брат"), U("Зеркало"), U("Сталкер")}},
        {"", StatisticsTable::Genre, "(не указано)", "жанр:=", {U("Асса")}},
        {"", StatisticsTable::Decade, "1970-е", "год:=197*", {U("Зеркало"), U("Солярис"), U("Сталкер")}},
        {"", StatisticsTable::Director, "Андрей Тарковский", "режиссер:=\"Андрей Тарковский\"",
         {U("Зеркало"), U("Солярис"), U("Сталкер")}},
        {"Тарковский", StatisticsTable::Genre, "драма", "Тарковский жанр:=драма", {U("Зеркало"), U("Сталкер")}},
        {"", StatisticsTable::Year, "1997", "год:=1997", {U("Брат")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Search) + " / " + c.Value);
        // With no search for the case, a find window left by an earlier case is rejected, so each
        // case starts from all five films.
        if (*c.Search)
            Search(c.Search);
        else if (Main().FindCommand().Window())
            Main().FindCommand().Window()->reject();
        WithStatistics([&](TStatisticsWindow& window) {
            window.ShowTable(c.Table);
            const int row = RowOf(window, U(c.Value));
            ASSERT_GE(row, 0);
            const QModelIndex value = window.Model().index(row, 0);
            window.EntryView->setCurrentIndex(value);
            if (c.DoubleClick) {
                // A double-click's second press comes as a double-click event, after a click.
                const QPoint place = window.EntryView->visualRect(value).center();
                QTest::mouseClick(window.EntryView->viewport(), Qt::LeftButton, {}, place);
                QTest::mouseDClick(window.EntryView->viewport(), Qt::LeftButton, {}, place);
            } else {
                QTest::keyClick(window.EntryView, Qt::Key_Return);
            }
            // The window gives way to the table.
            EXPECT_FALSE(window.isVisible());
        });
        // The find window is shown with the built search text, so the person sees and can edit why
        // these films are shown.
        ASSERT_NE(Main().FindCommand().Window(), nullptr);
        EXPECT_TRUE(Main().FindCommand().Window()->isVisible());
        EXPECT_EQ(Main().FindCommand().Window()->SearchField()->text(), U(c.SearchText));
        EXPECT_EQ(Shown(), c.Shown);
        // The keyboard is in the table, on the first film found.
        EXPECT_EQ(Main().SelectedIndex(), 0);
        EXPECT_EQ(QApplication::focusWidget(), Main().ListView1);
    }
}

TEST_F(StatisticsWindowTest, AnUnreadableYearIsListedButActivatingItOnlyBeeps)
{
    // The year "?" cannot be read, so the decade table gets a line for it, and this sixth film is
    // counted there.
    ASSERT_TRUE(AppendFilm(P.DefaultCatalogue(), FilmOf({"Ещё", "драма", "?", "", 1, "", ""})));
    Main().Reload();
    WithStatistics([&](TStatisticsWindow& window) {
        window.ShowTable(StatisticsTable::Decade);
        const int row = RowOf(window, U("(год не распознан)"));
        ASSERT_GE(row, 0);
        window.EntryView->setCurrentIndex(window.Model().index(row, 0));
        QTest::keyClick(window.EntryView, Qt::Key_Return);
        EXPECT_EQ(P.Ui.Beeps, 1);
        EXPECT_TRUE(window.isVisible());
    });
    // No search was made, so the table still shows all six films.
    EXPECT_TRUE(Main().FindCommand().Window() == nullptr || !Main().FindCommand().Window()->isVisible());
    EXPECT_EQ(Shown().size(), 6);
}

TEST_F(StatisticsWindowTest, ATableOfMoreValuesThanItListsEndsWithTheOthersWhichOnlyBeep)
{
    QList<TFilmRecord> films;
    for (int film = 0; film < kMostTableValues + 2; ++film)
        films << FilmOf({"Фильм", "драма", "1999", QStringLiteral("Режиссёр %1").arg(film, 4, 10, QLatin1Char('0')).toUtf8().constData(),
                         1, "", ""});
    WriteCatalogue(P.DefaultCatalogue(), films);
    Main().Reload();
    WithStatistics([&](TStatisticsWindow& window) {
        const QStringList lines = Lines(window, StatisticsTable::Director);
        ASSERT_EQ(lines.size(), kMostTableValues + 1);
        EXPECT_EQ(lines.front(), U("Режиссёр 0000: 1"));
        // Line kMostTableValues - 1 being Режиссёр 0999 means the list stops at 1000 values; the
        // last two directors go into the closing line.
        EXPECT_EQ(lines[kMostTableValues - 1], U("Режиссёр 0999: 1"));
        EXPECT_EQ(lines.back(), U("(другие значения: 2): 2"));
        const int rest = kMostTableValues;
        // The closing line holds 2 of 1002 films, about 0,1996 %, shown as "0,2 %".
        EXPECT_EQ(window.Model().index(rest, TStatisticsModel::ShareColumn).data().toString(), U("0,2 %"));
        // The bars are measured against the largest value, not against the line of the others.
        const auto bar = [&](int row) {
            return window.Model().index(row, TStatisticsModel::ShareColumn).data(TStatisticsModel::BarRole).toDouble();
        };
        EXPECT_DOUBLE_EQ(bar(0), 1.0);
        EXPECT_DOUBLE_EQ(bar(rest), 1.0);
        window.EntryView->setCurrentIndex(window.Model().index(rest, 0));
        QTest::keyClick(window.EntryView, Qt::Key_Return);
        // The closing line stands for no single value, so activating it only beeps and the window
        // stays open.
        EXPECT_EQ(P.Ui.Beeps, 1);
        EXPECT_TRUE(window.isVisible());
    });
}

TEST_F(StatisticsWindowTest, ALongCountShowsItsProgressAndCancellingItOpensNoWindow)
{
    QList<TFilmRecord> films;
    // Enough films for the count to take several steps, so the progress window has a step at which
    // to show.
    for (int film = 0; film < 5000; ++film)
        films << FilmOf({"Фильм", "драма", "1999", "Тарковский", 1, "", ""});
    WriteCatalogue(P.DefaultCatalogue(), films);
    Main().Reload();
    // The progress window shows from the count's first step here (past half a second for a
    // person): "Отмена" is pressed in it then.
    const int showAfter = std::exchange(TProgressWindow::ShowAfterMs, 0);
    QString caption;
    QString text;
    bool opened = false;
    // A zero timer runs inside the event loop that F9 enters. If a progress dialog is up, its
    // caption and text are recorded and it is cancelled. A modal window without a progress dialog
    // means the statistics window opened, which is noted and closed.
    QTimer::singleShot(0, [&] {
        QProgressDialog* progress = Main().findChild<QProgressDialog*>();
        if (!progress) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
            return;
        }
        caption = progress->windowTitle();
        text = progress->labelText();
        progress->cancel();
    });
    QTest::keyClick(Main().ListView1, Qt::Key_F9);
    TProgressWindow::ShowAfterMs = showAfter;
    EXPECT_FALSE(opened);
    EXPECT_EQ(caption, U("Статистика"));
    EXPECT_EQ(text, U("Подсчёт статистики…"));
    EXPECT_TRUE(Main().StatisticsCommand().Window() == nullptr || !Main().StatisticsCommand().Window()->isVisible());
    // Cancelling removes the progress dialog from the main window's children.
    EXPECT_EQ(Main().findChild<QProgressDialog*>(), nullptr);
}

TEST_F(StatisticsWindowTest, TheContextMenuOpensItWithF9Shown)
{
    EXPECT_EQ(Main().Commands().Statistics->text(), U("Статистика…"));
    EXPECT_EQ(Main().Commands().Statistics->shortcut().toString(QKeySequence::NativeText), "F9");
    // The action is triggered directly, as from the menu, and the window it opens must be the
    // statistics command's window.
    WhileModal([&] { Main().Commands().Statistics->trigger(); },
               [&](QWidget* modal) { EXPECT_EQ(modal, Main().StatisticsCommand().Window()); });
}

} // namespace
} // namespace kadrix::test
