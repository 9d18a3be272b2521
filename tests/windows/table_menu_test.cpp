// SPDX-License-Identifier: GPL-3.0-or-later
// The main table's context menu: every command of the main window, found by right-clicking the
// table or by the Menu key, with its key beside it and enabled only where it can act.
#include "program_fixture.h"
#include "window_helpers.h"

#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/main/find_command.h"
#include "windows/reports/statistics_command.h"
#include "windows/dialogs/Unit2.h"
#include "windows/dialogs/Unit4.h"
#include "windows/main/catalogue_menu.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/main_commands.h"
#include "windows/main/find_window.h"
#include "windows/main/print_preview_window.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

class TableMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteCatalogue(P.DefaultCatalogue(), {Film("Сталкер"), Film("Асса"), Film("Брат")});
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        P.Start();
        Main().show();
        Main().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
        Main().ListView1->setFocus();
    }

    void TearDown() override
    {
        Menu().hide();
        if (Main().FindCommand().Window())
            Main().FindCommand().Window()->close();
    }

    TForm1& Main() { return P.Form1(); }
    TCatalogueMenu& Menu() { return *Main().TableMenu(); }
    const TMainCommands& Commands() { return Main().Commands(); }
    QStringList Shown() { return ShownColumn(Main(), ColTitle); }

    // The captions of the menu's items, with the keys the menu shows beside them ("Найти…\tCtrl+F").
    QStringList Items()
    {
        QStringList items;
        for (const QAction* action : Menu().actions()) {
            if (action->isSeparator()) {
                items << QStringLiteral("-");
                continue;
            }
            EXPECT_TRUE(action->isShortcutVisibleInContextMenu()) << action->text().toStdString();
            const QString keys = action->shortcut().toString(QKeySequence::NativeText);
            items << (keys.isEmpty() ? action->text() : action->text() + QLatin1Char('\t') + keys);
        }
        return items;
    }

    // Opens the menu as a right-click on a shown row does.
    void RightClickRow(int row)
    {
        QTreeView* view = Main().ListView1;
        const QPoint point = view->visualRect(Main().Model().index(row, 0)).center();
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, point);
        QContextMenuEvent asked(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
        QApplication::sendEvent(view->viewport(), &asked);
        QTest::mouseRelease(view->viewport(), Qt::RightButton, {}, point);
    }

    ProgramFixture P;
};

TEST_F(TableMenuTest, ListsEveryCommandWithItsKeyBesideIt)
{
    Main().ShowTableMenu(Main().mapToGlobal(QPoint(20, 20)));
    EXPECT_TRUE(Menu().isVisible());
    EXPECT_EQ(Items(), QStringList({U("Добавить\tIns"), U("Изменить\tEnter"), U("Удалить\tDel"), "-",
                                    U("Найти…\tCtrl+F"), U("Заменить…\tCtrl+H"), U("Отменить\tCtrl+Z"), "-", U("Статистика…\tF9"),
                                    U("Возможные дубликаты…"), "-", U("Сохранить в HTML…"),
                                    U("Сохранить в CSV…"), U("Печать…\tCtrl+P"), U("Сохранить в PDF…"), U("Импорт…\tCtrl+I"), U("Обзор…"), U("Резервные копии…"), U("Конвертировать старую базу…"), "-",
                                    U("О программе")}));
}

TEST_F(TableMenuTest, ItemsForTheSelectedFilmAreEnabledOnlyWithOne)
{
    Main().ShowTableMenu(QPoint(0, 0));
    EXPECT_FALSE(Commands().EditFilm->isEnabled());
    EXPECT_FALSE(Commands().DeleteFilm->isEnabled());
    EXPECT_TRUE(Commands().AddFilm->isEnabled());
    EXPECT_TRUE(Commands().Find->isEnabled());
    Menu().hide();

    RightClickRow(1);   // a right-click selects its row first
    EXPECT_TRUE(Menu().isVisible());
    EXPECT_EQ(Main().SelectedIndex(), 1);
    EXPECT_TRUE(Commands().EditFilm->isEnabled());
    EXPECT_TRUE(Commands().DeleteFilm->isEnabled());
}

TEST_F(TableMenuTest, TheRowTheMenuActsOnStaysHighlightedWhileItIsOpen)
{
    // Where a popup takes the activation from the main window, its inactive colours are the ones
    // shown: while the menu is open they mark the selected row as the active ones do.
    const QPalette& palette = Main().ListView1->palette();
    const auto inactiveHighlight = [&] { return palette.color(QPalette::Inactive, QPalette::Highlight); };
    const QColor active = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = palette.color(QPalette::Inactive, QPalette::Base);
    ASSERT_NE(active, base);
    EXPECT_EQ(inactiveHighlight(), base);

    RightClickRow(1);
    ASSERT_TRUE(Menu().isVisible());
    EXPECT_EQ(inactiveHighlight(), active);
    Menu().hide();
    EXPECT_EQ(inactiveHighlight(), base);

    // The same for Shift+F10; and the three dialogs the menu opens keep the table unmarked.
    QTest::keyClick(Main().ListView1, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(Menu().isVisible());
    EXPECT_EQ(inactiveHighlight(), active);
    WhileModal(
        [&] {
            for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})   // "Изменить"
                QTest::keyClick(&Menu(), key);
        },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, &P.Form2());
            EXPECT_EQ(inactiveHighlight(), base);
        });
    EXPECT_FALSE(Menu().isVisible());
}

TEST_F(TableMenuTest, TheUndoItemNamesWhatItTakesBackAndIsDisabledWithNothingToUndo)
{
    const auto undoItem = [this] {
        Main().ShowTableMenu(QPoint(0, 0));
        const QString text = Commands().Undo->text();
        const bool enabled = Commands().Undo->isEnabled();
        Menu().hide();
        return std::make_pair(text, enabled);
    };
    EXPECT_EQ(undoItem(), std::make_pair(U("Отменить"), false));

    SelectShownRow(Main(), 1);   // "Брат"
    Main().Button3Click();
    EXPECT_EQ(undoItem(), std::make_pair(U("Отменить удаление «Брат»"), true));

    SelectShownRow(Main(), 0);   // "Асса"
    P.Form2().SetMode(TForm2::EditMode::Edit);
    P.Form2().FillFromRow(Main().SelectedRow());
    P.Form2().show();
    P.Form2().Edit1->setText(U("Асса 2"));
    P.Form2().Button1Click();
    EXPECT_EQ(undoItem(), std::make_pair(U("Отменить изменение «Асса»"), true));

    // Choosing a catalogue forgets the changes, and the item says so.
    P.Ui.FileAnswers = {P.DefaultCatalogue()};
    Main().Button6Click();
    EXPECT_EQ(undoItem(), std::make_pair(U("Отменить"), false));
}

TEST_F(TableMenuTest, OnceTheMenuHasGoneTheKeysOfItsDisabledItemsActAgain)
{
    // Opened with no film selected and nothing to take back, the menu disables "Изменить",
    // "Удалить" and "Отменить"; their keys still act afterwards.
    Main().ShowTableMenu(QPoint(0, 0));
    ASSERT_FALSE(Commands().Undo->isEnabled());
    ASSERT_FALSE(Commands().DeleteFilm->isEnabled());
    Menu().hide();

    QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(P.Ui.Beeps, 1);   // nothing to take back
    QTest::keyClick(Main().ListView1, Qt::Key_Down);
    QTest::keyClick(Main().ListView1, Qt::Key_Delete);
    EXPECT_EQ(Shown(), QStringList({U("Брат"), U("Сталкер")}));
    QTest::keyClick(Main().ListView1, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Shown(), QStringList({U("Асса"), U("Брат"), U("Сталкер")}));
}

TEST_F(TableMenuTest, EnterOnTheKeypadChoosesTheHighlightedItemNotTheSelectedFilmsEdit)
{
    SelectShownRow(Main(), 1);
    QTest::keyClick(Main().ListView1, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(Menu().isVisible());
    WhileModal(
        [&] {
            QTest::keyClick(&Menu(), Qt::Key_Down);   // "Добавить"
            QTest::keyClick(&Menu(), Qt::Key_Enter, Qt::KeypadModifier);
        },
        [&](QWidget* modal) {
            EXPECT_EQ(modal, &P.Form2());
            EXPECT_EQ(modal->windowTitle(), U("Добавить запись"));
        });
}

TEST_F(TableMenuTest, TheWindowsKeysDoNothingInTheDialogsItOpens)
{
    SelectShownRow(Main(), 0);
    Main().Button3Click();   // "Асса", for Ctrl+Z to take back
    const QByteArray deleted = ReadBytes(P.DefaultCatalogue());
    WhileModal([&] { Main().Button4Click(); }, [&](QWidget* modal) {
        ASSERT_EQ(modal, &P.Form4());
        for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_F, Qt::CTRL | Qt::Key_Z, QKeyCombination(Qt::Key_F9)})
            QTest::keyClick(P.Form4().ListBox1, keys.key(), keys.keyboardModifiers());
        P.Form4().close();
    });
    EXPECT_EQ(Main().FindCommand().Window(), nullptr);
    EXPECT_EQ(Main().StatisticsCommand().Window(), nullptr);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), deleted);
}

TEST_F(TableMenuTest, ShiftF10OpensTheMenuAtTheSelectedRow)
{
    SelectShownRow(Main(), 2);
    QTest::keyClick(Main().ListView1, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_TRUE(Menu().isVisible());
    const QTreeView* view = Main().ListView1;
    const QRect row = view->visualRect(Main().Model().index(2, 0));
    EXPECT_EQ(Menu().pos(), view->viewport()->mapToGlobal(row.bottomLeft()));
}

TEST_F(TableMenuTest, ItemsRunTheirCommands)
{
    // "Удалить" deletes the selected film, as Del does.
    RightClickRow(0);
    Commands().DeleteFilm->trigger();
    EXPECT_EQ(Shown(), QStringList({U("Брат"), U("Сталкер")}));

    // "Отменить" takes it back.
    RightClickRow(0);
    Commands().Undo->trigger();
    EXPECT_EQ(Shown(), QStringList({U("Асса"), U("Брат"), U("Сталкер")}));

    // "Найти…" opens the search.
    Commands().Find->trigger();
    ASSERT_NE(Main().FindCommand().Window(), nullptr);
    EXPECT_TRUE(Main().FindCommand().Window()->isVisible());
    Main().FindCommand().Window()->close();

    // "Сохранить в CSV…" opens the export dialog, whose save dialog then offers the CSV type.
    WhileModal([&] { Commands().SaveCsv->trigger(); }, [&](QWidget* modal) {
        ASSERT_EQ(modal, &P.Form4());
        P.Ui.FileAnswers = {P.File("films")};
        P.Form4().Button3Click();
    });
    EXPECT_TRUE(Exists(P.File("films.csv")));

    // "Сохранить в PDF…" writes the films shown as a PDF file under the name chosen.
    P.Ui.FileAnswers = {P.File("films")};
    Commands().SavePdf->trigger();
    EXPECT_TRUE(ReadBytes(P.File("films.pdf")).startsWith("%PDF"));

    // "Печать…" shows the pages in a print preview, from which they are printed.
    // It is looked for until it is the modal window.
    QString previewTitle;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<TPrintPreviewWindow*>(QApplication::activeModalWidget())) {
            previewTitle = preview->windowTitle();
            preview->close();
        }
    });
    poll.start();
    Commands().Print->trigger();
    poll.stop();
    EXPECT_EQ(previewTitle, U("Печать"));

    // "Добавить" opens the editor to add a film.
    WhileModal([&] { Commands().AddFilm->trigger(); }, [&](QWidget* modal) {
        EXPECT_EQ(modal, &P.Form2());
        EXPECT_EQ(modal->windowTitle(), U("Добавить запись"));
    });
}

} // namespace
} // namespace kadrix::test
