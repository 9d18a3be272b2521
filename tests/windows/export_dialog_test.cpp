// SPDX-License-Identifier: GPL-3.0-or-later
// The export dialog: choosing and ordering the exported columns, writing the page, and keeping
// the choice in the settings file.
#include "program_fixture.h"
#include "window_helpers.h"
#include "store/record/cp1251.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/dialogs/Unit4.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <optional>

// Texts in failure messages as UTF-8.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace kadrix::test {
namespace {

// The seventeen captions in display-column order. A caption's index here is its column number, the
// number ExportColumns reports and the settings keys use. For example, "Год" is index 4, so
// choosing it alone gives columns {4}. With no settings, the available list shows them in exactly
// this order.
const QStringList kAllCaptions = {
    "Русское название", "Оригинальное название", "Жанр", "Страна", "Год", "Формат",
    "Носителей", "Актеры", "Режиссер", "Длина", "Качество видео", "Качество звука",
    "Качество перевода", "Размер", "Разрешение видео", "Формат звука", "Комментарий",
};

// Collects every row's text from top to bottom, so a comparison checks order as well as content.
QStringList Entries(const QListWidget* list)
{
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries << list->item(row)->text();
    return entries;
}

// Returns the selected rows' texts. The lists are single-selection, so this holds at most one
// entry, and an empty result means nothing is selected.
QStringList SelectedEntries(const QListWidget* list)
{
    QStringList entries;
    for (const QListWidgetItem* item : list->selectedItems())
        entries << item->text();
    return entries;
}

// The display columns the captions name, in the captions' order.
std::vector<int> ColumnsOf(const QStringList& captions)
{
    std::vector<int> columns;
    // indexOf gives -1 for a caption missing from kAllCaptions, and no real column has that
    // number, so a misspelt caption fails the comparison instead of passing. For example, {"Год",
    // "Жанр"} gives {4, 2}.
    for (const QString& caption : captions)
        columns.push_back(int(kAllCaptions.indexOf(caption)));
    return columns;
}

// Takes the list by value, so the caller's list is untouched. removeOne drops only the first match
// of each caption and skips absent ones. The remaining captions keep their order, which is how the
// available list looks after entries leave it.
QStringList Without(QStringList captions, const QStringList& removed)
{
    for (const QString& caption : removed)
        captions.removeOne(caption);
    return captions;
}

// UTF-8 lines joined into Windows-1251 text, each ended by CR LF.
QByteArray PageLines(std::initializer_list<const char*> lines)
{
    QByteArray bytes;
    // Every line gets CR LF after conversion, including the last, so an expected page ends with a
    // line break.
    for (const char* line : lines)
        bytes += W(line) + "\r\n";
    return bytes;
}

// Builds the exact settings text the dialog writes on closing. The [htmlfiles] section has one key
// per column, set to 1 when chosen and 0 otherwise, followed by colorcols under [Prefs]. Only
// membership is stored, not order: {4, 0} and {0, 4} give the same text. For example, ({0, 4},
// true) gives 0=1 and 4=1, the other fifteen keys =0, and colorcols=1.
QString IniWithChoice(const QList<int>& chosen, bool colour)
{
    QString text = "[htmlfiles]\r\n";
    // Seventeen keys, one per entry of kAllCaptions.
    for (int column = 0; column < 17; ++column)
        text += QString("%1=%2\r\n").arg(column).arg(chosen.contains(column) ? 1 : 0);
    return text + QString("[Prefs]\r\ncolorcols=%1\r\n").arg(colour ? 1 : 0);
}

// gtest builds a fresh fixture for each test, so each test gets its own ProgramFixture, started
// over a three-film catalogue before the test body runs.
class ExportDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // File order differs from the order shown, which sorts by title.
        TFilmRecord stalker = Film("Сталкер", "Stalker");
        // Each film gets a distinct year, so each written row can be identified by its year cell.
        stalker.Year = "1979";
        TFilmRecord assa = Film("Асса", "Assa");
        assa.Year = "1987";
        TFilmRecord brat = Film("Брат", "Brother");
        brat.Year = "1997";
        // The file holds 1979, 1987, 1997 in that order, but the shown order is Асса, Брат,
        // Сталкер, that is 1987, 1997, 1979. The expected pages and CSV rows use the latter, which
        // proves the export follows the shown order.
        WriteCatalogue(P.DefaultCatalogue(), {stalker, assa, brat});
        // Started only after the catalogue is written, so the program loads these three films.
        P.Start();
    }

    void TearDown() override
    {
        // Only a dialog still shown is closed. Closing runs the same handling that writes the
        // settings, as the closing tests show.
        if (D().isVisible())
            D().close();
    }

    // Always the same dialog object, so its position, focus and type choice carry over when a test
    // opens it again.
    TForm4& D() { return P.Form4(); }

    // Shows the dialog without a nested event loop; it opens exactly as under exec().
    void Open()
    {
        // Waiting for exposure makes sure the window system has mapped the window before keys,
        // focus and geometry are used. A failed ASSERT here returns only from Open, and the test
        // goes on.
        D().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(D().windowHandle()));
    }

    // The exact-match search must find exactly one entry. Making it current in a single-selection
    // list also selects it, and the selected entry is what the arrow buttons and keys act on.
    static void Select(QListWidget* list, const QString& entry)
    {
        const QList<QListWidgetItem*> items = list->findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << entry.toStdString();
        list->setCurrentItem(items.constFirst());
    }

    // Moves each caption to the output list through the ">" handler, in the given order. That
    // order becomes the export order: {"Год", "Русское название"} gives columns {4, 0}.
    void Choose(const QStringList& captions)
    {
        for (const QString& caption : captions) {
            Select(D().ListBox1, caption);
            D().Button2Click();
        }
    }

    ProgramFixture P;
};

TEST_F(ExportDialogTest, HasTheDesignedWindowAndControls)
{
    Open();
    EXPECT_EQ(D().objectName(), "Form4");
    EXPECT_EQ(D().windowTitle(), "Сохранить в HTML");
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(D().size(), QSize(319, 235));
    EXPECT_EQ(D().minimumSize(), D().maximumSize());
    EXPECT_EQ(D().font().pixelSize(), 11);
    const Qt::WindowFlags flags = D().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));

    // One control's expected name, its geometry in the dialog's coordinates, and its caption. The
    // caption stays empty for the lists, which have no text of their own.
    struct Placed {
        QWidget* control;
        const char* name;
        QRect geometry;
        QString text;
    };
    const std::vector<Placed> controls = {
        {D().ListBox1, "ListBox1", {8, 24, 121, 153}, {}},
        {D().ListBox2, "ListBox2", {192, 24, 121, 153}, {}},
        {D().Button1, "Button1", {148, 72, 25, 25}, "<"},
        {D().Button2, "Button2", {148, 104, 25, 25}, ">"},
        {D().CheckBox1, "CheckBox1", {8, 184, 305, 17}, "Рядом стоящие столбцы раскрашивать в разные цвета"},
        {D().Button3, "Button3", {120, 208, 81, 25}, "Сохранить"},
        {D().Button4, "Button4", {216, 208, 83, 25}, "Закрыть"},
    };
    for (const Placed& placed : controls) {
        SCOPED_TRACE(placed.name);
        EXPECT_EQ(placed.control->objectName(), placed.name);
        EXPECT_EQ(placed.control->geometry(), placed.geometry);
        // qobject_cast yields null for the lists, so only the buttons and the check box have their
        // text compared.
        if (auto* button = qobject_cast<QAbstractButton*>(placed.control)) {
            EXPECT_EQ(button->text(), placed.text);
        }
        // With neither flag set, no push button is the dialog's default, so Enter does not press
        // Save or Close on behalf of another control.
        if (auto* push = qobject_cast<QPushButton*>(placed.control)) {
            EXPECT_FALSE(push->autoDefault());
            EXPECT_FALSE(push->isDefault());
        }
    }
    EXPECT_EQ(D().Label1->text(), "Доступные свойства:");
    EXPECT_EQ(D().Label1->pos(), QPoint(8, 8));
    EXPECT_EQ(D().Label2->text(), "Вывести свойства:");
    EXPECT_EQ(D().Label2->pos(), QPoint(192, 8));

    // Neither list sorts or uses Qt's own drag and drop. Entries therefore keep the order in which
    // they were moved, and reordering by dragging comes from the dialog's own mouse handling.
    for (const QListWidget* list : {D().ListBox1, D().ListBox2}) {
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(list->dragDropMode(), QAbstractItemView::NoDragDrop);
        EXPECT_FALSE(list->isSortingEnabled());
    }
    // Uses the "description|patterns" form. The real save dialog shows it as "HTML files (*.htm
    // *.html)".
    EXPECT_EQ(D().SaveDialog1.Filter, "HTML files|*.htm;*.html");
}

TEST_F(ExportDialogTest, EveryCaptionFitsItsControl)
{
    Open();
    // Labels sized to their text stay clear of the lists below them and of the window's edge.
    for (const QLabel* label : {D().Label1, D().Label2}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_GE(label->width(), label->sizeHint().width());
        // The lists begin at y 24, so a label's last pixel row may be at most 23. A window 319
        // wide ends at x 318.
        EXPECT_LE(label->geometry().bottom(), 23);
        EXPECT_LE(label->geometry().right(), 318);
    }
    // Asks the style where it places the check box's text, then requires both the text's width and
    // its line height to fit that area.
    QStyleOptionButton option;
    option.initFrom(D().CheckBox1);
    option.text = D().CheckBox1->text();
    const QRect checkBoxText = D().CheckBox1->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, D().CheckBox1);
    EXPECT_LE(D().CheckBox1->fontMetrics().horizontalAdvance(option.text), checkBoxText.width());
    EXPECT_LE(D().CheckBox1->fontMetrics().height(), checkBoxText.height());
    for (const QPushButton* button : {D().Button1, D().Button2, D().Button3, D().Button4}) {
        SCOPED_TRACE(button->objectName().toStdString());
        // The style's button margin is added to the text width, so a caption that only just fits
        // without the margin still fails.
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + margin, button->width());
    }
    // Captions wider than a list are not abbreviated: they run on to the list's edge.
    const QListWidget* list = D().ListBox1;
    // Each entry's text advance is compared with the width of its row.
    const QFontMetrics metrics = list->fontMetrics();
    for (int row = 0; row < list->count(); ++row) {
        const QString caption = list->item(row)->text();
        EXPECT_LE(metrics.horizontalAdvance(caption), list->visualItemRect(list->item(row)).width()) << caption.toStdString();
    }
}

// A list box has no horizontal scroll bar: the longest entries are cut at the list's edge, and the
// whole height shows entries.
TEST_F(ExportDialogTest, LongEntriesAreCutAtTheListsEdgeAndNothingScrollsSideways)
{
    Open();
    // Both lists get entries, so both are checked with long text.
    Choose(kAllCaptions.mid(0, 3));
    for (QListWidget* list : {D().ListBox1, D().ListBox2}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // A larger face stands for the wider fonts of some systems, where the longest captions
        // overflow the list.
        QFont larger = list->font();
        // 16 pixels against the designed 11 makes the longest captions wider than the viewport,
        // which the assertion below requires.
        larger.setPixelSize(16);
        list->setFont(larger);
        // Processes pending events so the lists relayout for the new font before they are
        // measured.
        QApplication::processEvents();
        int widest = 0;
        for (int row = 0; row < list->count(); ++row)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(row)->text()));
        ASSERT_GT(widest, list->viewport()->width());   // the case that once grew a scroll bar
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
        // The viewport fills the whole inside of the frame, so no height is kept back for a
        // horizontal bar.
        EXPECT_EQ(list->viewport()->height(), list->height() - 2 * list->frameWidth());
        // Moving to the last row, scrolling back to the first and pressing End are each ways a
        // list can scroll, and none may move it sideways.
        list->setCurrentRow(list->count() - 1);
        list->scrollToItem(list->item(0));
        QTest::keyClick(list, Qt::Key_End);
        // A wheel event with a horizontal angle delta of -120 and no vertical delta, which is one
        // notch sideways.
        QWheelEvent wheel(QPointF(10, 10), list->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(-120, 0),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
        EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    }
}

TEST_F(ExportDialogTest, TabOrderFollowsTheDesign)
{
    Open();
    const QList<QWidget*> controls = {D().ListBox1, D().ListBox2, D().Button1, D().Button2,
                                      D().Button3,  D().Button4,  D().CheckBox1};
    QList<QWidget*> order;
    // Walks the focus chain from ListBox1 until it comes round again. It keeps only the listed
    // controls that accept Tab, so labels and inner widgets in the chain are skipped.
    QWidget* widget = D().ListBox1;
    do {
        if (controls.contains(widget) && (widget->focusPolicy() & Qt::TabFocus))
            order << widget;
        widget = widget->nextInFocusChain();
    } while (widget != D().ListBox1);
    EXPECT_EQ(order, controls);
}

TEST_F(ExportDialogTest, OpensWithEveryCaptionAvailableWhenThereAreNoSettings)
{
    // The fresh fixture has no settings file, so every caption starts out available, in column
    // order, with colouring off.
    Open();
    EXPECT_EQ(Entries(D().ListBox1), kAllCaptions);
    EXPECT_TRUE(Entries(D().ListBox2).isEmpty());
    EXPECT_TRUE(P.Form4().ExportColumns().empty());
    EXPECT_FALSE(D().CheckBox1->isChecked());
}

TEST_F(ExportDialogTest, RightButtonWithNothingSelectedDoesNothing)
{
    Open();
    // Nothing is current in the available list yet, so ">" has nothing to move.
    D().Button2Click();
    EXPECT_EQ(Entries(D().ListBox1), kAllCaptions);
    EXPECT_TRUE(Entries(D().ListBox2).isEmpty());
    EXPECT_TRUE(P.Form4().ExportColumns().empty());
}

TEST_F(ExportDialogTest, ChosenColumnsExportInTheOrderTheyWereChosen)
{
    Open();
    Choose({"Год", "Русское название"});
    EXPECT_EQ(Entries(D().ListBox2), QStringList({"Год", "Русское название"}));
    EXPECT_EQ(Entries(D().ListBox1), Without(kAllCaptions, {"Год", "Русское название"}));
    // The columns follow the order of choosing, 4 then 0, not column order.
    EXPECT_EQ(P.Form4().ExportColumns(), std::vector<int>({4, 0}));

    // Nothing stays selected in the source list, so pressing ">" again does nothing.
    EXPECT_TRUE(SelectedEntries(D().ListBox1).isEmpty());
    // The real button click reaches the same handling: still 15 available and 2 output, 17 in all.
    QTest::mouseClick(D().Button2, Qt::LeftButton);
    EXPECT_EQ(D().ListBox1->count(), 15);
    EXPECT_EQ(D().ListBox2->count(), 2);
}

TEST_F(ExportDialogTest, CtrlUpAndCtrlDownMoveTheSelectedOutputEntryWithoutAMouse)
{
    Open();
    Choose({"Год", "Жанр", "Русское название"});
    // The keys are sent to the output list, which must hold the focus for them to act.
    D().ListBox2->setFocus();
    Select(D().ListBox2, "Русское название");
    // Each step is one Ctrl-arrow press and the whole output list expected after it.
    const struct {
        Qt::Key Key;
        QStringList Output;
    } steps[] = {
        {Qt::Key_Up, {"Год", "Русское название", "Жанр"}},
        {Qt::Key_Up, {"Русское название", "Год", "Жанр"}},
        {Qt::Key_Up, {"Русское название", "Год", "Жанр"}},   // the first stays first
        {Qt::Key_Down, {"Год", "Русское название", "Жанр"}},
        {Qt::Key_Down, {"Год", "Жанр", "Русское название"}},
        {Qt::Key_Down, {"Год", "Жанр", "Русское название"}},   // the last stays last
    };
    for (const auto& step : steps) {
        QTest::keyClick(D().ListBox2, step.Key, Qt::ControlModifier);
        EXPECT_EQ(Entries(D().ListBox2), step.Output);
        // The export columns follow every move. For example, after the first Up they are {4, 0,
        // 2}.
        EXPECT_EQ(P.Form4().ExportColumns(), ColumnsOf(step.Output));
        // The selection travels with the moved entry, so repeated presses keep moving the same
        // one.
        EXPECT_EQ(SelectedEntries(D().ListBox2), QStringList({"Русское название"}));
    }
}

TEST_F(ExportDialogTest, ListsAndArrowButtonsHaveNamesForAssistiveTechnology)
{
    Open();
    // The names for assistive technology are words, while the visible captions stay "<" and ">".
    EXPECT_EQ(D().ListBox1->accessibleName(), U("Доступные свойства"));
    EXPECT_EQ(D().ListBox2->accessibleName(), U("Вывести свойства"));
    EXPECT_EQ(D().Button1->accessibleName(), U("Убрать из вывода"));
    EXPECT_EQ(D().Button2->accessibleName(), U("Добавить в вывод"));
    EXPECT_EQ(D().Button1->text(), "<");
    EXPECT_EQ(D().Button2->text(), ">");
}

TEST_F(ExportDialogTest, LeftButtonMovesAnEntryBackToTheEndOfTheAvailableList)
{
    Open();
    Choose({"Год", "Русское название"});
    Select(D().ListBox2, "Год");
    QTest::mouseClick(D().Button1, Qt::LeftButton);
    EXPECT_EQ(Entries(D().ListBox2), QStringList({"Русское название"}));
    // A returned entry goes to the end of the available list, not back to its column's place:
    // "Год" ends up after "Комментарий".
    EXPECT_EQ(Entries(D().ListBox1), Without(kAllCaptions, {"Год", "Русское название"}) << "Год");
    EXPECT_EQ(P.Form4().ExportColumns(), std::vector<int>({0}));

    // Nothing stays selected in the output list, so a second "<" leaves its one entry in place.
    EXPECT_TRUE(SelectedEntries(D().ListBox2).isEmpty());
    D().Button1Click();
    EXPECT_EQ(D().ListBox2->count(), 1);
}

TEST_F(ExportDialogTest, ClosingSavesTheChoiceWhichReopensInColumnOrder)
{
    Open();
    Choose({"Год", "Русское название"});
    D().CheckBox1->setChecked(true);
    D().close();

    EXPECT_FALSE(D().isVisible());
    // The choice is kept as columns 0 and 4 with colouring on. The order of choosing is not
    // stored.
    EXPECT_EQ(P.IniText(), IniWithChoice({0, 4}, true));
    // The dialog's export columns are emptied when it closes.
    EXPECT_TRUE(P.Form4().ExportColumns().empty());

    Open();
    // Reopened, the output list rebuilds from the settings in column order: column 0 comes before
    // column 4, although "Год" was chosen first.
    EXPECT_EQ(Entries(D().ListBox2), QStringList({"Русское название", "Год"}));
    EXPECT_EQ(Entries(D().ListBox1), Without(kAllCaptions, {"Год", "Русское название"}));
    EXPECT_EQ(P.Form4().ExportColumns(), std::vector<int>({0, 4}));
    EXPECT_TRUE(D().CheckBox1->isChecked());
}

TEST_F(ExportDialogTest, RefusedSettingsWriteIsShownAndTheDialogStillCloses)
{
    // A directory made at the settings path, so writing the settings file fails.
    ASSERT_TRUE(QDir().mkdir(P.IniPath()));   // a folder where the settings file should be
    Open();
    Choose({"Год"});
    QTest::mouseClick(D().Button4, Qt::LeftButton);

    // The failure is reported once with this exact text, and the dialog is still hidden and its
    // columns still emptied.
    EXPECT_EQ(P.Ui.Texts(ScriptedUi::Kind::Error), QStringList({"Unable to write to " + P.IniPath() + "."}));
    EXPECT_FALSE(D().isVisible());
    EXPECT_TRUE(P.Form4().ExportColumns().empty());
}

TEST_F(ExportDialogTest, EscapeClosesNothingAndEnterClicksTheFocusedButton)
{
    Open();
    // Escape is sent both to a list and to the dialog itself. Neither closes it.
    QTest::keyClick(D().ListBox1, Qt::Key_Escape);
    QTest::keyClick(&D(), Qt::Key_Escape);
    EXPECT_TRUE(D().isVisible());

    Select(D().ListBox1, "Жанр");
    // Return on the focused ">" acts as a click, moving the selected "Жанр".
    QTest::keyClick(D().Button2, Qt::Key_Return);
    EXPECT_EQ(Entries(D().ListBox2), QStringList({"Жанр"}));

    // Enter from the keypad on "Закрыть" closes the dialog and saves column 2 with colouring off.
    QTest::keyClick(D().Button4, Qt::Key_Enter);
    EXPECT_FALSE(D().isVisible());
    EXPECT_EQ(P.IniText(), IniWithChoice({2}, false));
}

TEST_F(ExportDialogTest, TypingLettersSelectsTheFirstEntryBeginningWithThem)
{
    Open();
    // The key code is the upper-case letter's code point, and the event text carries the letter as
    // typed, which is what keyboard search matches. The three letters go in quick succession, so
    // they add up to one search.
    for (const QChar letter : QString("Фор"))
        QTest::sendKeyEvent(QTest::Click, D().ListBox1, Qt::Key(letter.toUpper().unicode()), QString(letter), Qt::NoModifier);
    // "Фор" starts both "Формат" (column 5) and "Формат звука" (column 15). The first from the top
    // wins.
    EXPECT_EQ(SelectedEntries(D().ListBox1), QStringList({"Формат"}));
}

struct FirstKeyCase {
    const char* name;
    Qt::Key key;
    QString available;   // the entry the key selects in the available list
    QString output;      // and in the output list
};

// A list just filled has no current entry and shows no mark, so the first arrow key picks the
// first entry, End the last, as in the main table: on every opening, in both lists.
TEST_F(ExportDialogTest, TheFirstKeyInAJustFilledListPicksTheFirstEntryOrForEndTheLast)
{
    // The saved choice {0, 4, 16} leaves the available list running from "Оригинальное название"
    // to "Формат звука", and fills the output list with "Русское название", "Год", "Комментарий".
    // Down, Up, Home and PageDown each pick the first entry, End the last.
    const std::vector<FirstKeyCase> cases = {
        {"Down", Qt::Key_Down, "Оригинальное название", "Русское название"},
        {"Up", Qt::Key_Up, "Оригинальное название", "Русское название"},
        {"Home", Qt::Key_Home, "Оригинальное название", "Русское название"},
        {"PageDown", Qt::Key_PageDown, "Оригинальное название", "Русское название"},
        {"End", Qt::Key_End, "Формат звука", "Комментарий"},
    };
    for (const FirstKeyCase& c : cases) {
        for (const int list : {1, 2}) {
            SCOPED_TRACE(testing::Message() << c.name << " in list " << list);
            // The settings are written again before every opening, because each close saves them,
            // and every case must start from the same choice.
            P.WriteIni(IniWithChoice({0, 4, 16}, false));
            Open();
            // Waits until the dialog is active, so the focus set next lands on the list.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&D()));
            QListWidget* box = list == 1 ? D().ListBox1 : D().ListBox2;
            box->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), box);
            // The list starts with no current entry and nothing selected, the state the first key
            // must handle.
            EXPECT_EQ(box->currentItem(), nullptr);
            EXPECT_TRUE(box->selectedItems().isEmpty());

            QTest::keyClick(box, c.key);

            EXPECT_EQ(SelectedEntries(box), QStringList({list == 1 ? c.available : c.output}));
            // The key both selects the entry and makes it current, so later keys move on from it.
            EXPECT_EQ(box->currentItem(), box->selectedItems().value(0));
            D().close();
        }
    }
}

struct TypingCase {
    const char* name;
    QStringList chosenFirst;   // moved to the output list by ">" before typing
    const char* typed;
    QStringList output;        // the output list after typing and ">"
};

// The search starts at the top of the list, not after Qt's current entry, whether the list is
// fresh or an entry was just moved away; letters typed in quick succession add up.
TEST_F(ExportDialogTest, TypingSearchesFromTheTopWhereverTheListStands)
{
    // "AfterAMove" moves "Страна" away first, yet "Р" still finds "Русское название" above it.
    // "AfterMovingTheFirst" has already moved "Русское название", so "Р" finds "Режиссер". "Щ"
    // matches nothing, so Right moves nothing.
    const std::vector<TypingCase> cases = {
        {"Fresh", {}, "Р", {"Русское название"}},
        {"FreshTwoLetters", {}, "Ре", {"Режиссер"}},
        {"AfterAMove", {"Страна"}, "Р", {"Страна", "Русское название"}},
        {"AfterMovingTheFirst", {"Русское название"}, "Р", {"Русское название", "Режиссер"}},
        {"NoMatch", {}, "Щ", {}},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own program instead of the fixture's, so every case starts with a
        // freshly filled dialog and no earlier typing.
        ProgramFixture program;
        program.Start();
        TForm4& dialog = program.Form4();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // On opening, the focus is in the available list, which is where the typed letters must
        // go.
        ASSERT_EQ(QApplication::focusWidget(), dialog.ListBox1);
        for (const QString& caption : c.chosenFirst) {
            dialog.ListBox1->setCurrentItem(dialog.ListBox1->findItems(caption, Qt::MatchExactly).constFirst());
            // Right in the available list moves its current entry to the end of the output list.
            QTest::keyClick(dialog.ListBox1, Qt::Key_Right);
        }
        for (const QChar letter : QString(c.typed))
            QTest::sendKeyEvent(QTest::Click, dialog.ListBox1, Qt::Key(letter.toUpper().unicode()), QString(letter),
                                Qt::NoModifier);
        // Right then moves whatever the typing selected. If the typing selected nothing, nothing
        // moves.
        QTest::keyClick(dialog.ListBox1, Qt::Key_Right);

        EXPECT_EQ(Entries(dialog.ListBox2), c.output);
        dialog.close();
    }
}

TEST_F(ExportDialogTest, CentredWhenFirstShownAndReopenedWhereItWasLast)
{
    Open();
    // Centred before the window system adds its frame, so off by at most half the frame.
    const QRect screen = D().screen()->availableGeometry();
    const QRect frame = D().frameGeometry();
    // Allows half the difference between the frame and the client width, plus one pixel for
    // rounding.
    EXPECT_LE(qAbs(frame.center().x() - screen.center().x()), (frame.width() - D().width()) / 2 + 1);
    EXPECT_LE(qAbs(frame.center().y() - screen.center().y()), (frame.height() - D().height()) / 2 + 1);

    // Moved as the window system moves it when the user drags the title bar.
    D().windowHandle()->setFramePosition(QPoint(20, 30));
    // Lets the dialog receive the move caused by the new frame position before its position is
    // read.
    QCoreApplication::processEvents();
    const QPoint moved = D().pos();
    // A nonzero position shows that the move arrived, so the later equality is not met trivially.
    ASSERT_NE(moved, QPoint(0, 0));
    D().close();
    Open();
    // The second opening keeps the position the window had when it was closed.
    EXPECT_EQ(D().pos(), moved);
}

// Opened by the main window's "Сохранить в HTML" button and closed by the test from inside the
// dialog's own modal loop.
TEST_F(ExportDialogTest, OpensModallyFromTheMainWindowAndReopensWithTheFocusWhereItWas)
{
    QWidget* modal = nullptr;
    QWidget* focus = nullptr;
    // Clicking the main window's button opens the dialog modally. The second callback runs while
    // the dialog is the active modal window and receives that window.
    WhileModal([&] { P.Form1().Button4->click(); }, [&](QWidget* active) {
        modal = active;
        // On the first opening, the focus starts in the available list.
        focus = D().focusWidget();
        Select(D().ListBox1, "Год");
        QTest::mouseClick(D().Button2, Qt::LeftButton);
        // The focus is moved to "Сохранить" before closing, so the next opening is expected to
        // restore it there.
        D().Button3->setFocus();
        D().close();   // the close box
    });
    EXPECT_EQ(modal, &D());
    EXPECT_EQ(focus, D().ListBox1);
    EXPECT_FALSE(D().isVisible());
    // Only column 4 is saved, with colouring off.
    EXPECT_EQ(P.IniText(), IniWithChoice({4}, false));

    QStringList output;
    WhileModal([&] { P.Form1().Button4->click(); }, [&](QWidget*) {
        focus = D().focusWidget();
        output = Entries(D().ListBox2);
        // Return on the focused "Закрыть" ends the second modal run.
        QTest::keyClick(D().Button4, Qt::Key_Return);
    });
    EXPECT_EQ(focus, D().Button3);
    EXPECT_EQ(output, QStringList({"Год"}));
    EXPECT_FALSE(D().isVisible());
}

// --- Keys ------------------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    int list;   // 1: the available list, 2: the output list
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList output;   // the output list afterwards
};

// Names the case in failure messages instead of printing its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class ExportDialogKeyTest : public ExportDialogTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ExportDialogKeyTest, ArrowKeyMovesTheSelectedEntryWhateverTheModifiers)
{
    const KeyCase& c = GetParam();
    Open();
    // The setup for every key case: "Жанр" is chosen, "Год" is selected in the available list, and
    // "Жанр" is selected in the output list.
    Choose({"Жанр"});
    Select(D().ListBox1, "Год");
    Select(D().ListBox2, "Жанр");

    QListWidget* list = c.list == 1 ? D().ListBox1 : D().ListBox2;
    QTest::keyClick(list, c.key, c.modifiers);
    EXPECT_EQ(Entries(D().ListBox2), c.output);
    EXPECT_EQ(P.Form4().ExportColumns(), ColumnsOf(c.output));
    // Moves never lose or duplicate an entry: the two lists always hold 17 together.
    EXPECT_EQ(D().ListBox1->count() + D().ListBox2->count(), 17);

    // The moved entry leaves nothing selected behind, so the same key again moves nothing.
    QTest::keyClick(list, c.key, c.modifiers);
    EXPECT_EQ(Entries(D().ListBox2), c.output);
}

// Right in the available list moves "Год" after "Жанр", with or without modifiers. Left there does
// nothing. Left in the output list moves "Жанр" back. Right there does nothing. Each case's name
// is also its test name.
INSTANTIATE_TEST_SUITE_P(
    Keys, ExportDialogKeyTest,
    ::testing::Values(
        KeyCase{"RightInAvailable", 1, Qt::Key_Right, Qt::NoModifier, {"Жанр", "Год"}},
        KeyCase{"ShiftRightInAvailable", 1, Qt::Key_Right, Qt::ShiftModifier, {"Жанр", "Год"}},
        KeyCase{"CtrlAltRightInAvailable", 1, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier, {"Жанр", "Год"}},
        KeyCase{"LeftInAvailable", 1, Qt::Key_Left, Qt::NoModifier, {"Жанр"}},
        KeyCase{"LeftInOutput", 2, Qt::Key_Left, Qt::NoModifier, {}},
        KeyCase{"ShiftLeftInOutput", 2, Qt::Key_Left, Qt::ShiftModifier, {}},
        KeyCase{"RightInOutput", 2, Qt::Key_Right, Qt::NoModifier, {"Жанр"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// --- Dragging --------------------------------------------------------------------------------

const QStringList kDragOutput = {"Русское название", "Оригинальное название", "Жанр", "Страна"};

using PointOf = std::function<QPoint(TForm4&)>;

// The centre of an entry, in the dialog's coordinates, moved by an offset.
PointOf Entry(int list, int row, QPoint offset = {})
{
    // The point is computed only when called, from the dialog as it is laid out then. The row's
    // rectangle is in viewport coordinates, so it is mapped into the dialog, whose QWindow
    // receives the pressed points.
    return [=](TForm4& dialog) {
        QListWidget* box = list == 1 ? dialog.ListBox1 : dialog.ListBox2;
        return box->viewport()->mapTo(&dialog, box->visualItemRect(box->item(row)).center() + offset);
    };
}

// A point near an entry's lower edge, moved by an offset.
PointOf EntryBottom(int list, int row, QPoint offset)
{
    // Takes the row's second-to-last pixel line, so a move of 4 or 5 pixels downward crosses into
    // the next row. The drag threshold is then what decides the outcome.
    return [=](TForm4& dialog) {
        QListWidget* box = list == 1 ? dialog.ListBox1 : dialog.ListBox2;
        const QRect rect = box->visualItemRect(box->item(row));
        return box->viewport()->mapTo(&dialog, QPoint(rect.center().x(), rect.bottom() - 1) + offset);
    };
}

PointOf BelowTheLastEntry(int list)
{
    // Four pixels above the viewport's bottom, at x 30. In the drag tests this lies below the last
    // of the four output entries.
    return [=](TForm4& dialog) {
        QListWidget* box = list == 1 ? dialog.ListBox1 : dialog.ListBox2;
        return box->viewport()->mapTo(&dialog, QPoint(30, box->viewport()->height() - 4));
    };
}

PointOf CentreOf(QPushButton* TForm4::*button)
{
    // A pointer to member picks the button. Its geometry is relative to its parent and is used
    // without mapping, matching the dialog coordinates in the design test.
    return [=](TForm4& dialog) { return (dialog.*button)->geometry().center(); };
}

struct DragCase {
    const char* name;
    PointOf from;
    PointOf to;
    // Sends Escape to the focused widget between the move and the release.
    bool escape;
    QStringList output;                      // the output list afterwards
    // Empty means the available list must end as it began.
    std::optional<QStringList> available;    // the available list afterwards, when it changes
};

void PrintTo(const DragCase& c, std::ostream* out) { *out << c.name; }

class ExportDialogDragTest : public ExportDialogTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ExportDialogDragTest, DropReordersOnlyWithinTheListTheDragStartedFrom)
{
    const DragCase& c = GetParam();
    Open();
    Choose(kDragOutput);
    // The available list before the gesture, expected back whenever a case gives no other list.
    const QStringList available = Entries(D().ListBox1);
    // An entry selected in the other list, which a drop there would wrongly move.
    Select(D().ListBox1, available[1]);
    // Press, move and release go to the window, so Qt routes each to the widget under the pointer,
    // as with real mouse input crossing from one control to another.
    QWindow* window = D().windowHandle();

    const QPoint to = c.to(D());
    QTest::mousePress(window, Qt::LeftButton, {}, c.from(D()));
    QTest::mouseMove(window, to);
    if (c.escape)
        QTest::keyClick(D().focusWidget(), Qt::Key_Escape);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);

    EXPECT_EQ(Entries(D().ListBox2), c.output);
    EXPECT_EQ(Entries(D().ListBox1), c.available.value_or(available));
    EXPECT_EQ(P.Form4().ExportColumns(), ColumnsOf(c.output));
    // Every gesture ends with the drag cursor removed, including cancelled drags and drops refused
    // elsewhere.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Escape during a drag cancels only the drag and leaves the dialog open.
    EXPECT_TRUE(D().isVisible());
}

// The available list after the four drag entries have left it, starting with "Год" and following
// column order.
const QStringList kAvailableAfterDragOutput = Without(kAllCaptions, kDragOutput);

// A dropped entry takes the row it is dropped on. Moving row 0 onto row 2 gives О, Ж, Р, С, and
// moving row 3 onto row 0 gives С, Р, О, Ж. A move of five pixels from row 0's bottom counts as a
// drag into row 1, while four does not. Drops into the other list or onto a button change nothing.
INSTANTIATE_TEST_SUITE_P(
    Drags, ExportDialogDragTest,
    ::testing::Values(
        DragCase{"FirstOntoThird", Entry(2, 0), Entry(2, 2), false,
                 {"Оригинальное название", "Жанр", "Русское название", "Страна"}, {}},
        DragCase{"LastOntoFirst", Entry(2, 3), Entry(2, 0), false,
                 {"Страна", "Русское название", "Оригинальное название", "Жанр"}, {}},
        DragCase{"FirstBelowTheLast", Entry(2, 0), BelowTheLastEntry(2), false,
                 {"Оригинальное название", "Жанр", "Страна", "Русское название"}, {}},
        DragCase{"OntoItself", Entry(2, 1), Entry(2, 1, {25, 0}), false, kDragOutput, {}},
        DragCase{"OntoTheAvailableList", Entry(2, 0), Entry(1, 0), false, kDragOutput, {}},
        DragCase{"OntoAButton", Entry(2, 0), CentreOf(&TForm4::Button3), false, kDragOutput, {}},
        DragCase{"FromAvailableOntoOutput", Entry(1, 0), Entry(2, 1), false, kDragOutput, {}},
        DragCase{"FourPixelsIsNoDrag", EntryBottom(2, 0, {}), EntryBottom(2, 0, {4, 4}), false, kDragOutput, {}},
        DragCase{"FivePixelsIsADrag", EntryBottom(2, 0, {}), EntryBottom(2, 0, {0, 5}), false,
                 {"Оригинальное название", "Русское название", "Жанр", "Страна"}, {}},
        DragCase{"EscapeCancels", Entry(2, 0), Entry(2, 2), true, kDragOutput, {}},
        DragCase{"NoSelectedEntry", BelowTheLastEntry(2), Entry(2, 0), false, kDragOutput, {}},
        DragCase{"WithinTheAvailableList", Entry(1, 0), Entry(1, 2), false, kDragOutput,
                 QStringList({kAvailableAfterDragOutput[1], kAvailableAfterDragOutput[2],
                              kAvailableAfterDragOutput[0]})
                     + kAvailableAfterDragOutput.mid(3)}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

// After Escape cancelled a drag, the rest of the gesture (moving on, releasing) changes nothing,
// the selection included; the next press works as always.
TEST_F(ExportDialogTest, AfterEscapeCancelsADragTheRestOfTheGestureChangesNothing)
{
    Open();
    Choose(kDragOutput);
    const QStringList available = Entries(D().ListBox1);
    QWindow* window = D().windowHandle();

    // Starts a drag of "Русское название" onto the next row.
    QTest::mousePress(window, Qt::LeftButton, {}, Entry(2, 0)(D()));
    QTest::mouseMove(window, Entry(2, 1)(D()));
    // Escape cancels the drag while the button is still held.
    QTest::keyClick(D().ListBox2, Qt::Key_Escape);
    // The pointer keeps moving and is released over a later row. None of this may start a new drag
    // or move the selection.
    QTest::mouseMove(window, Entry(2, 2)(D()));
    QTest::mouseMove(window, Entry(2, 3)(D()));
    QTest::mouseRelease(window, Qt::LeftButton, {}, Entry(2, 3)(D()));

    EXPECT_EQ(Entries(D().ListBox2), kDragOutput);
    EXPECT_EQ(Entries(D().ListBox1), available);
    // The press selected the pressed entry, and that selection survives the cancelled gesture.
    EXPECT_EQ(SelectedEntries(D().ListBox2), QStringList({"Русское название"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A fresh click on row 2 selects "Жанр", so the press after a cancel behaves normally.
    QTest::mousePress(window, Qt::LeftButton, {}, Entry(2, 2)(D()));
    QTest::mouseRelease(window, Qt::LeftButton, {}, Entry(2, 2)(D()));
    EXPECT_EQ(SelectedEntries(D().ListBox2), QStringList({"Жанр"}));
}

TEST_F(ExportDialogTest, PressWithoutADragSelectsTheEntryUnderThePointer)
{
    Open();
    Choose(kDragOutput);
    QWindow* window = D().windowHandle();
    const QPoint press = EntryBottom(2, 0, {})(D());
    // The press alone selects the entry under the pointer, before any release.
    QTest::mousePress(window, Qt::LeftButton, {}, press);
    EXPECT_EQ(SelectedEntries(D().ListBox2), QStringList({"Русское название"}));
    // A move under the drag distance that crosses into the next entry keeps the pressed one.
    QTest::mouseMove(window, press + QPoint(0, 4));
    // The release four pixels lower falls on the next row but stays under the drag distance.
    QTest::mouseRelease(window, Qt::LeftButton, {}, press + QPoint(0, 4));
    EXPECT_EQ(SelectedEntries(D().ListBox2), QStringList({"Русское название"}));
}

TEST_F(ExportDialogTest, DragShowsWhereItMayBeDropped)
{
    Open();
    Choose(kDragOutput);
    QWindow* window = D().windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, Entry(2, 0)(D()));
    // Over the list the drag began in, the cursor shows a move.
    QTest::mouseMove(window, Entry(2, 2)(D()));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    // Over the other list, it shows that a drop is refused there.
    QTest::mouseMove(window, Entry(1, 2)(D()));
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    QTest::mouseRelease(window, Qt::LeftButton, {}, Entry(1, 2)(D()));
    // Releasing removes the drag cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// --- Writing the page ------------------------------------------------------------------------

TEST_F(ExportDialogTest, SaveWritesTheShownRowsWithTheColouringReadAtTheMomentOfWriting)
{
    Open();
    Choose({"Год", "Русское название"});
    D().CheckBox1->setChecked(true);
    // The scripted save dialog answers each opening in turn. "films" has no extension and becomes
    // "films.htm", while "films.HTML" is kept as typed.
    P.Ui.FileAnswers = {P.File("films"), P.File("films.HTML")};

    QTest::mouseClick(D().Button3, Qt::LeftButton);
    // The header row carries its colour. With colouring on, only every other column's cells get a
    // colour, so with two columns only the year cells are coloured. The rows are in the shown
    // order, followed by the count of 3.
    EXPECT_EQ(ReadBytes(P.File("films.htm")),
              PageLines({"<html><head><title>список фильмов</title></head>", "<body>", "<table>",
                         "<tr bgcolor=\"#C6D9C1\">", "<td>Год</td>", "<td>Русское название</td>", "</tr>",
                         "<tr>", "<td bgcolor=\"#D6DDED\">1987</td>", "<td>Асса</td>", "</tr>",
                         "<tr>", "<td bgcolor=\"#D6DDED\">1997</td>", "<td>Брат</td>", "</tr>",
                         "<tr>", "<td bgcolor=\"#D6DDED\">1979</td>", "<td>Сталкер</td>", "</tr>",
                         "</table><br><br>Всего: 3", "</body></html>"}));

    // A second page without closing: the same columns, the check box as it is now.
    D().CheckBox1->setChecked(false);
    // The second page is written with colouring off, because the check box is read when the page
    // is written, not when the columns were chosen.
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    EXPECT_EQ(ReadBytes(P.File("films.HTML")),
              PageLines({"<html><head><title>список фильмов</title></head>", "<body>", "<table>",
                         "<tr bgcolor=\"#C6D9C1\">", "<td>Год</td>", "<td>Русское название</td>", "</tr>",
                         "<tr>", "<td>1987</td>", "<td>Асса</td>", "</tr>",
                         "<tr>", "<td>1997</td>", "<td>Брат</td>", "</tr>",
                         "<tr>", "<td>1979</td>", "<td>Сталкер</td>", "</tr>",
                         "</table><br><br>Всего: 3", "</body></html>"}));

    EXPECT_TRUE(D().isVisible());
    EXPECT_TRUE(P.Ui.Texts(ScriptedUi::Kind::Message).isEmpty());
    // The save dialog offers the name chosen last.
    const QStringList offered = P.Ui.Texts(ScriptedUi::Kind::SaveDialog);
    // The first save dialog offers no name, and the second offers the name given last, as typed,
    // without the ".htm" that was added to the file.
    EXPECT_EQ(offered, QStringList({"", P.File("films")}));
    // The first shown item is the first save dialog, which records the filter it was given.
    EXPECT_EQ(P.Ui.ShownItems.front().Caption, "HTML files|*.htm;*.html");
}

TEST_F(ExportDialogTest, CancelledSaveDialogWritesNothing)
{
    Open();
    Choose({"Год"});
    const QStringList before = QDir(P.Folder.Path()).entryList(QDir::Files);
    // An empty answer stands for a cancelled save dialog.
    P.Ui.FileAnswers = {std::nullopt};
    QTest::mouseClick(D().Button3, Qt::LeftButton);

    EXPECT_EQ(QDir(P.Folder.Path()).entryList(QDir::Files), before);
    EXPECT_TRUE(P.Ui.Texts(ScriptedUi::Kind::Message).isEmpty());
    EXPECT_TRUE(D().isVisible());
}

// "Отмена" in the progress window of an export leaves no file where there was none and an earlier
// file as it was, whichever type is written; no message is shown and the dialog stays open.
TEST_F(ExportDialogTest, AnExportCancelledInItsProgressWindowLeavesNoFileAndAnEarlierOneAsItWas)
{
    // Held for the whole test.
    const ProgressShownAtOnce shownAtOnce;
    Open();
    Choose({"Год"});
    // Three file types, each run once without an earlier file and once with one: six runs in all.
    for (const char* name : {"films.htm", "films.csv", "films.xlsx"}) {
        SCOPED_TRACE(name);
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(earlier);
            const QString chosen = P.File(name);
            if (earlier)
                WriteBytes(chosen, "earlier");
            // The listing includes hidden files, so any extra file left behind, hidden or not,
            // shows up as a difference.
            const QStringList before = QDir(P.Folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
            P.Ui.FileAnswers = {chosen};
            // Records whether the progress window's button was pressed, along with its caption,
            // text and button label, all checked below.
            CancelledProgress cancelled;
            CancelProgressWhenShown(cancelled);
            QTest::mouseClick(D().Button3, Qt::LeftButton);

            EXPECT_TRUE(cancelled.Pressed);
            EXPECT_EQ(cancelled.Caption, U("Сохранить в HTML"));
            EXPECT_EQ(cancelled.Text, U("Запись файла…"));
            EXPECT_EQ(cancelled.Button, U("Отмена"));
            EXPECT_EQ(QDir(P.Folder.Path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
            if (earlier) {
                EXPECT_EQ(ReadBytes(chosen), QByteArray("earlier"));
            }
            EXPECT_TRUE(P.Ui.Texts(ScriptedUi::Kind::Message).isEmpty());
            EXPECT_TRUE(D().isVisible());
            // Removes the file, so the folder's listing is back to what it was for the next run.
            QFile::remove(chosen);
        }
    }
}

TEST_F(ExportDialogTest, PageThatCannotBeWrittenIsReportedAndTheDialogStaysOpen)
{
    Open();
    Choose({"Год"});
    const QString chosen = PathUnderAFile(P.Folder);
    P.Ui.FileAnswers = {chosen};
    QTest::mouseClick(D().Button3, Qt::LeftButton);

    // The message names the path with ".htm" added, so the extension is applied before the write
    // fails.
    ASSERT_EQ(P.Ui.Texts(ScriptedUi::Kind::Message), QStringList({"Не удалось записать файл " + chosen + ".htm"}));
    // The last shown item is this message, captioned "Ошибка".
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, "Ошибка");
    EXPECT_TRUE(D().isVisible());
    EXPECT_EQ(Entries(D().ListBox2), QStringList({"Год"}));
}

// --- Writing a CSV file: the save dialog's second file type ------------------------------------

TEST_F(ExportDialogTest, TheCsvTypeWritesTheSameColumnsAndRowsForSpreadsheets)
{
    Open();
    // Filter indexes count from 1 in this order: 1 is HTML, 2 is CSV, 3 is XLSX.
    EXPECT_EQ(D().SaveDialog1.AddedFilter, "CSV (Excel)|*.csv|Excel|*.xlsx");
    Choose({"Год", "Русское название"});
    // Three saves. The first two use the CSV type: "films" becomes "films.csv", and "films.Csv" is
    // kept as typed. The third goes back to the HTML type, so "again" becomes "again.htm".
    P.Ui.FileAnswers = {P.File("films"), P.File("films.Csv"), P.File("again")};
    P.Ui.FilterIndexAnswers = {2, 2, 1};

    // Three leading bytes, a header row, one line per shown row with fields split by semicolons,
    // and CR LF line ends. There is no colouring, and the text is the literal's bytes, not passed
    // through W as the page is.
    const QByteArray csv = QByteArray("\xEF\xBB\xBF") + "Год;Русское название\r\n" + "1987;Асса\r\n"
                           + "1997;Брат\r\n" + "1979;Сталкер\r\n";
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    EXPECT_EQ(ReadBytes(P.File("films.csv")), csv);
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    EXPECT_EQ(ReadBytes(P.File("films.Csv")), csv);
    // The save dialog keeps the type chosen last and offers it next time.
    EXPECT_EQ(D().SaveDialog1.FilterIndex, 2);   // the dialog offers the type chosen last

    // The HTML type again: the page as always, under the ".htm" rule.
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    // The page is still converted by W, unlike the CSV text.
    EXPECT_TRUE(ReadBytes(P.File("again.htm")).startsWith(W("<html><head><title>список фильмов</title></head>\r\n")));
    EXPECT_FALSE(Exists(P.File("again.csv")));
    EXPECT_TRUE(P.Ui.Texts(ScriptedUi::Kind::Message).isEmpty());
    EXPECT_TRUE(D().isVisible());
}

TEST_F(ExportDialogTest, AfterACsvExportANameTypedWithThePageExtensionWritesThePageUnderThatName)
{
    Open();
    Choose({"Год"});
    // Only the first save is given a type answer. The second keeps the CSV type, but its name is
    // typed with ".htm".
    P.Ui.FileAnswers = {P.File("films"), P.File("страница.htm")};
    P.Ui.FilterIndexAnswers = {2};
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    ASSERT_TRUE(Exists(P.File("films.csv")));

    // The save dialog still offers the CSV type; the typed ".htm" writes the page.
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    // The dialog still offers CSV.
    EXPECT_EQ(D().SaveDialog1.FilterIndex, 2);
    EXPECT_EQ(ReadBytes(P.File("страница.htm")),
              PageLines({"<html><head><title>список фильмов</title></head>", "<body>", "<table>",
                         "<tr bgcolor=\"#C6D9C1\">", "<td>Год</td>", "</tr>",
                         "<tr>", "<td>1987</td>", "</tr>", "<tr>", "<td>1997</td>", "</tr>",
                         "<tr>", "<td>1979</td>", "</tr>",
                         "</table><br><br>Всего: 3", "</body></html>"}));
    // A name typed with the page extension gets no ".csv" added.
    EXPECT_FALSE(Exists(P.File("страница.htm.csv")));
    EXPECT_TRUE(P.Ui.Texts(ScriptedUi::Kind::Message).isEmpty());
}

TEST_F(ExportDialogTest, AFileTypeChosenBeforeOpeningIsTheTypeTheSaveDialogOffers)
{
    Open();
    Choose({"Год"});
    P.Ui.FileAnswers = {P.File("list"), P.File("list")};

    // No type answers are scripted, so the type chosen here is the one the save dialog keeps: CSV
    // sets index 2, and the page type sets index 1.
    D().ChooseFileType(ExportFileType::Csv);
    EXPECT_EQ(D().SaveDialog1.FilterIndex, 2);
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    // A single chosen column gives one field per line: the header, then the three years in shown
    // order.
    EXPECT_EQ(ReadBytes(P.File("list.csv")), QByteArray("\xEF\xBB\xBF") + "Год\r\n1987\r\n1997\r\n1979\r\n");

    D().ChooseFileType(ExportFileType::Page);
    EXPECT_EQ(D().SaveDialog1.FilterIndex, 1);
    QTest::mouseClick(D().Button3, Qt::LeftButton);
    EXPECT_TRUE(ReadBytes(P.File("list.htm")).startsWith(W("<html><head><title>список фильмов</title></head>\r\n")));
}

// The real save dialog: its caption names the file type chosen before it opened and follows the
// type chosen in it by keys; each type shows its patterns once; the export dialog keeps its caption.
TEST_F(ExportDialogTest, TheSaveDialogsCaptionNamesTheTypeChosenAndEachTypeShowsItsPatternsOnce)
{
    Open();
    // The real Qt dialogs, not the scripted ones.
    const std::unique_ptr<TUiServices> qtUi = MakeQtUiServices();
    const struct {
        ExportFileType Type;
        QString Caption;
        // Down in the type list moves to the next type. XLSX is last, so its caption stays.
        QString NextCaption;   // after Down in the file type list
    } cases[] = {
        {ExportFileType::Page, "Сохранить в HTML", "Сохранить в CSV"},
        {ExportFileType::Csv, "Сохранить в CSV", "Сохранить в XLSX"},
        {ExportFileType::Xlsx, "Сохранить в XLSX", "Сохранить в XLSX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        D().ChooseFileType(c.Type);
        // Runs the real save dialog modally. The callback inspects it and then rejects it.
        WhileModal([&] { qtUi->ExecuteSaveDialog(&D(), D().SaveDialog1); }, [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), c.Caption);
            // The filter becomes Qt's "name (patterns)" form, with each type's patterns listed
            // once.
            EXPECT_EQ(dialog->nameFilters(),
                      QStringList({"HTML files (*.htm *.html)", "CSV (Excel) (*.csv)", "Excel (*.xlsx)"}));
            // The file type combo box of Qt's widget-based file dialog, found by its object name.
            // The assertion stops the case if it is absent.
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            ASSERT_NE(types, nullptr);
            QTest::keyClick(types, Qt::Key_Down);
            EXPECT_EQ(dialog->windowTitle(), c.NextCaption);
            dialog->reject();
        });
    }
    // Changing types in the save dialog leaves the export dialog's own title unchanged.
    EXPECT_EQ(D().windowTitle(), "Сохранить в HTML");
}

TEST_F(ExportDialogTest, ACsvFileThatCannotBeWrittenIsReportedAndTheDialogStaysOpen)
{
    Open();
    Choose({"Год"});
    // As in the page case, the chosen path cannot be written.
    const QString chosen = PathUnderAFile(P.Folder);
    P.Ui.FileAnswers = {chosen};
    P.Ui.FilterIndexAnswers = {2};
    QTest::mouseClick(D().Button3, Qt::LeftButton);

    // The CSV type adds ".csv" to the name in the message, and the dialog stays open as for a
    // page.
    ASSERT_EQ(P.Ui.Texts(ScriptedUi::Kind::Message), QStringList({"Не удалось записать файл " + chosen + ".csv"}));
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, "Ошибка");
    EXPECT_TRUE(D().isVisible());
}

} // namespace
} // namespace kadrix::test
