// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_fixture.h"
#include "window_helpers.h"

#include "settings/ini_file.h"
#include "store/record/cp1251.h"
#include "store/file/old_catalogue.h"
#include "support/film_builders.h"
#include "support/unusual_files.h"
#include "windows/main/catalogue_table_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;
using test::EncodeOldFilmRecord;

// Builds one record per title, in the order given, passing each title to Film as UTF-8 bytes; an
// empty list gives an empty list, and the order of titles becomes the record order in the written
// file.
QList<TFilmRecord> Films(const QStringList& titles)
{
    QList<TFilmRecord> films;
    for (const QString& title : titles)
        films << Film(title.toUtf8().constData());
    return films;
}

// The catalogue bytes after the record at `index` was marked deleted in place.
QByteArray WithRecordDeleted(QByteArray bytes, int index)
{
    // A default-constructed record, encoded, is what the catalogue holds in place of a deleted
    // film, as the reload test's inserted record also relies on.
    const TFilmRecordBytes deleted = EncodeFilmRecord(TFilmRecord{});
    // Overwrites exactly one record's bytes at its slot, so the file keeps its length and every
    // other record keeps its offset; for example, index 1 overwrites bytes kFilmRecordSize to 2 *
    // kFilmRecordSize - 1.
    bytes.replace(index * kFilmRecordSize, kFilmRecordSize, QByteArray(deleted.data(), kFilmRecordSize));
    return bytes;
}

// The expected settings file after the main window wrote its own keys into an empty one.
QString MainWindowIniText(bool confirm, const std::vector<int>& widths)
{
    // The main window writes [Prefs] before [ColWidth], ends lines with CR LF and stores the
    // confirmation as 1 or 0.
    QString text = QStringLiteral("[Prefs]\r\nconfirm=%1\r\n[ColWidth]\r\n").arg(confirm ? 1 : 0);
    // One key per column index, so widths {50, 77} add "0=50\r\n1=77\r\n".
    for (size_t column = 0; column < widths.size(); ++column)
        text += QStringLiteral("%1=%2\r\n").arg(column).arg(widths[column]);
    return text;
}

// Closes every modal window that opens while it lives and records which ones opened.
class ModalWatch {
public:
    // A zero-interval timer fires on every pass of any event loop, including the nested loop a
    // modal dialog runs, so a dialog is noticed and closed as soon as it is shown and the call
    // that opened it can return.
    ModalWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // No modal widget open means the tick does nothing.
            if (QWidget* modal = QApplication::activeModalWidget()) {
                Opened << modal->objectName();
                Titles << modal->windowTitle();
                // Closing ends the dialog's modal loop; without it the test would block in the
                // call that opened the dialog.
                modal->close();
            }
        });
        m_timer.start(0);
    }

    // Names in opening order; a dialog opened twice is listed twice.
    QStringList Opened;
    QStringList Titles;

private:
    // Being a member, the timer stops when the watch is destroyed, so the lambda capturing this
    // never runs after the watch is gone.
    QTimer m_timer;
};

class MainWindowTest : public ::testing::Test {
protected:
    // The catalogue and any settings are written before Start, because the program reads them
    // while starting; an empty ini text writes no settings file at all.
    void StartWithFilms(const QStringList& titles, const QString& ini = {})
    {
        WriteCatalogue(P.DefaultCatalogue(), Films(titles));
        if (!ini.isEmpty())
            P.WriteIni(ini);
        P.Start();
    }
    void StartWithoutConfirmation(const QStringList& titles)
    {
        // Turning confirmation off lets deletes run without a scripted yes/no answer.
        StartWithFilms(titles, QStringLiteral("[Prefs]\nconfirm=0\n"));
    }
    TForm1& Main() { return P.Form1(); }

    ProgramFixture P;
};

// --- start-up and reload ---

TEST_F(MainWindowTest, FirstRunWithoutSettingsUsesTheDefaultsAndCreatesAnEmptyCatalogue)
{
    // Nothing written beforehand: neither settings nor catalogue exists.
    P.Start();

    EXPECT_TRUE(Main().CheckBox1->isChecked());
    for (int column = 0; column < kColumnCount; ++column)
        EXPECT_EQ(Main().ListView1->header()->sectionSize(column), 50) << column;
    // With no stored path, the catalogue is Kadrix.dat in the program folder.
    EXPECT_EQ(Main().Edit1->text(), P.State.ProgramFolder + QDir::separator() + QStringLiteral("Kadrix.dat"));
    EXPECT_EQ(P.State.IniPath, P.IniPath());
    EXPECT_TRUE(Exists(P.DefaultCatalogue()));
    // The missing catalogue is created as an empty file.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()).size(), 0);
    EXPECT_EQ(Main().Model().rowCount(), 0);
    EXPECT_EQ(Main().Model().SortedColumn(), -1);   // a created catalogue is not sorted
    EXPECT_TRUE(P.Ui.ShownItems.empty());
    // Start-up reads settings but does not write them.
    EXPECT_FALSE(Exists(P.IniPath()));
}

TEST_F(MainWindowTest, ReloadShowsTheLiveFilmsSortedByTitleIgnoringCase)
{
    // Mixed-case Latin and Cyrillic titles, including ё, whose code point U+0451 lies after я
    // (U+044F), so plain code-point order would put "ёж" last; case-insensitive order must place
    // it before "Ель".
    QList<TFilmRecord> films = Films({U("жук"), "zorro", U("Яблоко"), U("Ель"), "apple", U("ёж"), U("Арбуз"),
                                      "Banana", U("Дом")});
    // Placed mid-file so the reload has to skip it without losing the records after it.
    films.insert(2, TFilmRecord{});   // a deleted record
    WriteCatalogue(P.DefaultCatalogue(), films);
    P.Start();

    QStringList cyrillic;
    QStringList latin;
    // Titles whose first character is below U+0400 go to the Latin list; comparing the two lists
    // separately keeps the test independent of where Latin sorts against Cyrillic.
    for (const QString& title : ShownColumn(Main(), ColTitle))
        (title.at(0).unicode() < 0x400 ? latin : cyrillic) << title;
    EXPECT_EQ(cyrillic, (QStringList{U("Арбуз"), U("Дом"), U("ёж"), U("Ель"), U("жук"), U("Яблоко")}));
    // By code point "Banana" would precede "apple"; ignoring case puts "apple" first.
    EXPECT_EQ(latin, (QStringList{"apple", "Banana", "zorro"}));
    EXPECT_EQ(Main().Model().SortedColumn(), 0);
    EXPECT_FALSE(Main().HasSelection());
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(MainWindowTest, ReloadReadsBackTheStoredSettingsAndShowsTheFirstRowsWithoutSelection)
{
    QStringList titles;
    // Zero-padded numbers make text order equal numeric order, and two hundred rows are more than
    // the table shows at once, so scrolling can be checked.
    for (int i = 0; i < 200; ++i)
        titles << QStringLiteral("Film %1").arg(i, 3, 10, QLatin1Char('0'));
    // Stored: confirmation off, column 0 at 120 and column 16 at 7; every other column keeps the
    // default.
    StartWithFilms(titles, QStringLiteral("[Prefs]\nconfirm=0\n[ColWidth]\n0=120\n16=7\n"));
    Main().show();
    // Each of these changes a state that the reload must reset from the stored settings:
    // selection, scroll position, checkbox, a width and the typed path.
    SelectShownRow(Main(), 150);
    Main().ListView1->scrollToBottom();
    Main().CheckBox1->setChecked(true);
    Main().ListView1->header()->resizeSection(0, 300);
    Main().Edit1->setText(P.File("typed.dat"));

    Main().FormCreate();

    EXPECT_FALSE(Main().HasSelection());
    EXPECT_EQ(Main().ListView1->verticalScrollBar()->value(), 0);
    // Reset to the stored confirm=0, not left as it was set above.
    EXPECT_FALSE(Main().CheckBox1->isChecked());
    EXPECT_EQ(Main().ListView1->header()->sectionSize(0), 120);
    // Column 1 has no stored width, so it takes the default 50.
    EXPECT_EQ(Main().ListView1->header()->sectionSize(1), 50);
    EXPECT_EQ(Main().ListView1->header()->sectionSize(16), 7);
    // The typed path is dropped; with no DBPath stored the default catalogue is shown again.
    EXPECT_EQ(Main().Edit1->text(), P.DefaultCatalogue());
    EXPECT_EQ(Main().Model().rowCount(), 200);
    // The reload neither opens nor creates the typed file.
    EXPECT_FALSE(Exists(P.File("typed.dat")));
}

TEST_F(MainWindowTest, SettingsThatCannotBeReadAreSaidOnceARunAndTheDefaultsShown)
{
    // Larger than any settings file is read: the keys at its start are not taken either.
    P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n[ColWidth]\n0=120\n"));
    // Grows the file one byte past the limit, so the keys written above are still at its start yet
    // none of them is taken.
    ASSERT_TRUE(QFile(P.IniPath()).resize(kMaxSettingsFileBytes + 1));
    P.Start();

    ASSERT_EQ(P.Ui.ShownItems.size(), 1u);
    EXPECT_EQ(P.Ui.ShownItems[0].Text, QStringLiteral("Не удалось прочитать файл ") + P.IniPath());
    // The details carry the reason while the text names the file.
    EXPECT_EQ(P.Ui.ShownItems[0].Details, "The file is larger than 64 MiB");
    // Defaults apply: confirmation on and width 50, despite confirm=0 and 0=120 in the file.
    EXPECT_TRUE(Main().CheckBox1->isChecked());
    EXPECT_EQ(Main().ListView1->header()->sectionSize(0), 50);

    Main().FormCreate();   // every add, change and delete reloads
    // Still one: the unreadable settings are reported once per run, not on every reload.
    EXPECT_EQ(P.Ui.ShownItems.size(), 1u);
    // The oversized file is neither rewritten nor truncated.
    EXPECT_EQ(QFileInfo(P.IniPath()).size(), kMaxSettingsFileBytes + 1);
}

TEST_F(MainWindowTest, StoredWidthsTheTableCannotTakeShowAndAreSavedAsTheDefault)
{
    // INT_MAX, INT_MIN and a hundred million are refused and shown at the default width; 70 is
    // taken as stored.
    StartWithFilms({"A"}, QStringLiteral("[ColWidth]\n0=2147483647\n1=-2147483648\n2=100000000\n3=70\n"));
    const QHeaderView* header = Main().ListView1->header();
    EXPECT_EQ(header->sectionSize(0), 50);
    EXPECT_EQ(header->sectionSize(1), 50);
    EXPECT_EQ(header->sectionSize(2), 50);
    EXPECT_EQ(header->sectionSize(3), 70);

    // Writing settings on close stores what the table shows, so the refused widths are saved as
    // 50.
    Main().FormCloseQuery();
    // Checked with contains, since [Prefs] is written before this section.
    EXPECT_TRUE(P.IniText().contains(QStringLiteral("[ColWidth]\r\n0=50\r\n1=50\r\n2=50\r\n3=70\r\n")));
}

struct CatalogueProblem {
    const char* name;
    // Makes the problem path for the given fixture, creating whatever must be on disk first.
    QString (*path)(ProgramFixture&);
    // The message is this text followed by the path.
    const char* message;
    // Create failures leave the table unsorted; read failures still report title sorting.
    int sortColumnAfter;   // -1: not sorted, in the file's order
};

// gtest prints a parameter through this, so failures show the case name instead of raw struct
// bytes.
void PrintTo(const CatalogueProblem& problem, std::ostream* out)
{
    *out << problem.name;
}

class MainWindowCatalogueProblemTest : public MainWindowTest,
                                       public ::testing::WithParamInterface<CatalogueProblem> {};

TEST_P(MainWindowCatalogueProblemTest, ShowsAnEmptyTableAndTellsWhy)
{
    const CatalogueProblem problem = GetParam();
    const QString path = problem.path(P);
    // The problem path is stored in the settings, so start-up itself tries to load it.
    P.WriteIni(QStringLiteral("[Prefs]\nDBPath=") + path + QLatin1Char('\n'));
    P.Start();

    EXPECT_EQ(Main().Model().rowCount(), 0);
    // Exactly one message, the prefix followed by the path.
    EXPECT_EQ(P.Ui.Texts(Kind::Message), QStringList{U(problem.message) + path});
    ASSERT_EQ(P.Ui.ShownItems.size(), 1u);
    EXPECT_EQ(P.Ui.ShownItems[0].Caption, U("Ошибка"));
    EXPECT_EQ(Main().Model().SortedColumn(), problem.sortColumnAfter);
}

// The name generator uses each case's name, so names must stay unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowCatalogueProblemTest,
    ::testing::Values(
        CatalogueProblem{"AFolder", [](ProgramFixture& p) { QDir().mkdir(p.File("folder.dat")); return p.File("folder.dat"); },
                         "Не удалось создать файл ", -1},
        CatalogueProblem{"UnderAFile", [](ProgramFixture& p) { return PathUnderAFile(p.Folder); },
                         "Не удалось создать файл ", -1},
        CatalogueProblem{"UnreadableFile", [](ProgramFixture&) { return FileThatFailsToRead(); },
                         "Не удалось прочитать файл ", 0},
        CatalogueProblem{"ACharacterDevice", [](ProgramFixture&) { return QStringLiteral("/dev/zero"); },
                         "Не удалось прочитать файл ", 0}),
    [](const ::testing::TestParamInfo<CatalogueProblem>& info) { return std::string(info.param.name); });

// --- sorting ---

TEST_F(MainWindowTest, HeaderClickSortsByThatColumnAsTextAgainAndAgain)
{
    // Years and media counts are set so text order differs from numeric order: by number 87 < 1999
    // < 2001, but as text "" < "1999" < "2001" < "87"; media 1, 10, 2, 9 as text against 1, 2, 9,
    // 10 by number.
    QList<TFilmRecord> films = Films({"A", "B", "C", "D"});
    films[0].Year = "87";
    films[1].Year = "2001";
    films[2].Year = "1999";
    films[3].Year = "";
    films[0].Media = 9;
    films[1].Media = 10;
    films[2].Media = 2;
    films[3].Media = 1;
    WriteCatalogue(P.DefaultCatalogue(), films);
    P.Start();
    Main().show();
    QHeaderView* header = Main().ListView1->header();
    // Clicks ten pixels inside the section at half height on the real header viewport, so the path
    // from a header click to the sort is exercised, not just the handler.
    const auto clickHeader = [header](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };

    clickHeader(ColYear);
    EXPECT_EQ(ShownColumn(Main(), ColYear), (QStringList{"", "1999", "2001", "87"}));
    EXPECT_EQ(Main().Model().SortedColumn(), int(ColYear));

    clickHeader(ColMedia);
    const QStringList byMedia = ShownColumn(Main(), ColTitle);
    EXPECT_EQ(ShownColumn(Main(), ColMedia), (QStringList{"1", "10", "2", "9"}));
    // A second click on the sorted column sorts the same way again rather than reversing.
    clickHeader(ColMedia);
    EXPECT_EQ(ShownColumn(Main(), ColTitle), byMedia);
    EXPECT_EQ(Main().Model().SortedColumn(), int(ColMedia));
}

TEST_F(MainWindowTest, SortingKeepsTheSelectedFilmSelected)
{
    // Descending years, so sorting by year moves A from row 0 to row 2.
    QList<TFilmRecord> films = Films({"A", "B", "C"});
    films[0].Year = "2003";
    films[1].Year = "2002";
    films[2].Year = "2001";
    WriteCatalogue(P.DefaultCatalogue(), films);
    P.Start();
    SelectShownRow(Main(), 0);

    Main().ListView1ColumnClick(ColYear);

    // The selection follows film A to its new row instead of staying on row 0.
    EXPECT_EQ(Main().SelectedIndex(), 2);
    EXPECT_EQ(Main().SelectedRow()[ColTitle], QByteArray("A"));
}

// --- delete ---

struct DeleteCase {
    // Rows shown before the delete.
    int rows;
    // Shown row that is deleted.
    int deleted;
    // Shown row selected afterwards, -1 for none.
    int selectedAfter;
};

TEST_F(MainWindowTest, DeleteMarksTheRecordRemovesTheRowAndSelectsTheNextWithoutMovingTheFocusMark)
{
    // Traced: deleting row 3 of 5 selects row 3 (the former row 4); deleting the last row 4
    // selects the new last row 3; deleting row 0 selects row 0; deleting the only row leaves no
    // selection.
    const std::vector<DeleteCase> cases = {{5, 3, 3}, {5, 4, 3}, {5, 0, 0}, {1, 0, -1}};
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, delete " << c.deleted);
        // A fresh program per case, each with its own files.
        ProgramFixture program;
        QStringList titles;
        // The file holds titles in reverse, so shown row k ("Film k") is file record rows - 1 - k;
        // with 5 rows and row 3 deleted, record 1 is the one blanked.
        for (int i = c.rows - 1; i >= 0; --i)   // the file holds them in reverse title order
            titles << QStringLiteral("Film %1").arg(i);
        WriteCatalogue(program.DefaultCatalogue(), Films(titles));
        const QByteArray before = ReadBytes(program.DefaultCatalogue());
        program.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        program.Start();
        TForm1& main = program.Form1();
        const int focusRow = c.rows - 1;
        // NoUpdate moves only the focus mark to the last row without selecting it, so the test can
        // see whether a delete moves it.
        main.ListView1->selectionModel()->setCurrentIndex(main.Model().index(focusRow, 0), QItemSelectionModel::NoUpdate);
        SelectShownRow(main, c.deleted);

        main.Button3Click();

        EXPECT_EQ(ReadBytes(program.DefaultCatalogue()), WithRecordDeleted(before, c.rows - 1 - c.deleted));
        EXPECT_EQ(main.Model().rowCount(), c.rows - 1);
        EXPECT_FALSE(ShownColumn(main, ColTitle).contains(QStringLiteral("Film %1").arg(c.deleted)));
        EXPECT_EQ(main.SelectedIndex(), c.selectedAfter);
        if (focusRow != c.deleted) {
            // A focus mark below the deleted row moves up by one to stay on the same film: with
            // focus 4 and row 0 deleted it ends at 3.
            EXPECT_EQ(main.ListView1->currentIndex().row(), focusRow - (focusRow > c.deleted ? 1 : 0));
        }
        // Confirmation is off, so nothing is shown.
        EXPECT_TRUE(program.Ui.ShownItems.empty());
    }
}

TEST_F(MainWindowTest, DeleteAsksFirstWhenConfirmationIsOn)
{
    // No settings file, so confirmation is on by default.
    StartWithFilms({"A", "B", "C"});
    const QByteArray before = ReadBytes(P.DefaultCatalogue());
    SelectShownRow(Main(), 1);

    // A No answer must leave file, rows and selection unchanged.
    P.Ui.YesNoAnswers = {false};
    Main().Button3Click();
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), before);
    EXPECT_EQ(ShownColumn(Main(), ColTitle), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Main().SelectedIndex(), 1);

    P.Ui.YesNoAnswers = {true};
    Main().Button3Click();
    // Titles written as A, B, C are shown in that order, so shown row 1 is file record 1.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), WithRecordDeleted(before, 1));
    EXPECT_EQ(ShownColumn(Main(), ColTitle), (QStringList{"A", "C"}));

    // One question per click, both identical.
    ASSERT_EQ(P.Ui.ShownItems.size(), 2u);
    for (const ScriptedUi::Shown& shown : P.Ui.ShownItems) {
        EXPECT_EQ(shown.What, Kind::Question);
        EXPECT_EQ(shown.Caption, U("Подтверждение"));
        EXPECT_EQ(shown.Text, U("Вы уверены?"));
    }
}

TEST_F(MainWindowTest, DeleteWithNothingSelectedDoesNothing)
{
    StartWithoutConfirmation({"A", "B"});
    const QByteArray before = ReadBytes(P.DefaultCatalogue());

    // No selection: no question, no write.
    Main().Button3Click();

    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), before);
    EXPECT_EQ(Main().Model().rowCount(), 2);
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(MainWindowTest, DeleteOfAFilmMissingFromTheFileStillRemovesTheRow)
{
    StartWithoutConfirmation({"A", "B"});
    // The file is replaced after loading; the table still shows A and B, neither of which the new
    // file holds.
    WriteCatalogue(P.DefaultCatalogue(), Films({"X"}));
    const QByteArray replaced = ReadBytes(P.DefaultCatalogue());
    SelectShownRow(Main(), 0);

    Main().Button3Click();

    // Nothing in the file matches, so it is left byte for byte, yet the row still goes and B is
    // then selected.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), replaced);
    EXPECT_EQ(ShownColumn(Main(), ColTitle), QStringList{"B"});
    EXPECT_EQ(Main().SelectedIndex(), 0);
}

TEST_F(MainWindowTest, DeleteThatCannotWriteTheFileSaysSoAndKeepsTheRowSelected)
{
    StartWithoutConfirmation({"A", "B", "C"});
    const QString blocked = PathUnderAFile(P.Folder);
    // The delete writes to the path in the field, as the message naming this path shows, not the
    // path the catalogue was loaded from.
    Main().Edit1->setText(blocked);
    SelectShownRow(Main(), 1);

    Main().Button3Click();

    EXPECT_EQ(P.Ui.Texts(Kind::Message), QStringList{U("Не удалось записать файл ") + blocked});
    EXPECT_EQ(P.Ui.ShownItems.at(0).Caption, U("Ошибка"));
    // A failed write keeps the row and its selection.
    EXPECT_EQ(ShownColumn(Main(), ColTitle), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(Main().SelectedIndex(), 1);
}

TEST_F(MainWindowTest, AFailureShowsItsTextWithTheSystemsReasonInTheBoxDetails)
{
    enum class Action { Delete, Load };
    struct Case {
        const char* what;
        QString path;
        Action action;
        const char* text;
        const char* reason;   // the system's words the details hold
    };
    StartWithoutConfirmation({"A", "B", "C"});
    // Reasons are the system's wording, so they are matched as case-insensitive substrings of the
    // details rather than exactly.
    const Case cases[] = {
        {"delete onto a read-only catalogue", RunningProgramPath(), Action::Delete, "Не удалось записать файл ", "busy"},
        {"delete onto a path under a file", PathUnderAFile(P.Folder), Action::Delete, "Не удалось записать файл ",
         "No such file"},
        {"load of a file whose reads fail", FileThatFailsToRead(), Action::Load, "Не удалось прочитать файл ",
         "Invalid argument"},
        {"load under a file", PathUnderAFile(P.Folder), Action::Load, "Не удалось создать файл ", "Not a directory"},
    };
    for (const Case& c : cases) {
        const bool load = c.action == Action::Load;
        // Load cases store the bad path so the reload reports it; delete cases store the good
        // catalogue so the reload succeeds first, as checked below.
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\nDBPath=") + (load ? c.path : P.DefaultCatalogue())
                   + QLatin1Char('\n'));
        // Cleared so each case counts only its own shown item.
        P.Ui.ShownItems.clear();
        Main().FormCreate();
        if (!load) {
            ASSERT_TRUE(P.Ui.ShownItems.empty()) << c.what;
            Main().Edit1->setText(c.path);
            SelectShownRow(Main(), 1);
            Main().Button3Click();
        }

        ASSERT_EQ(P.Ui.ShownItems.size(), 1u) << c.what;
        const ScriptedUi::Shown& shown = P.Ui.ShownItems.front();
        EXPECT_EQ(shown.Caption, U("Ошибка")) << c.what;
        EXPECT_EQ(shown.Text, U(c.text) + c.path) << c.what;
        EXPECT_TRUE(shown.Details.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.what << ": " << shown.Details.toStdString();
    }
}

TEST_F(MainWindowTest, DeleteDoesNotScrollToTheNewlySelectedRow)
{
    QStringList titles;
    // Zero-padded so shown row 90 is "Film 090"; a hundred rows overflow the visible area.
    for (int i = 0; i < 100; ++i)
        titles << QStringLiteral("Film %1").arg(i, 3, 10, QLatin1Char('0'));
    StartWithoutConfirmation(titles);
    Main().show();
    SelectShownRow(Main(), 90);
    // Selecting row 90 did not scroll the view, so a later scroll could only come from the delete.
    ASSERT_EQ(Main().ListView1->verticalScrollBar()->value(), 0);

    Main().Button3Click();

    // The former row 91 now sits at 90 and is selected, and the view stays where it was.
    EXPECT_EQ(Main().SelectedIndex(), 90);
    EXPECT_EQ(Main().ListView1->verticalScrollBar()->value(), 0);
}

// --- keys in the table ---

struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool selected;
    // Rows left after the key, starting from three.
    int rowsAfter;          // of three
    const char* opened;     // the modal window the key opened, "" for none
};

TEST_F(MainWindowTest, DeleteAndEnterInTheTableActOnlyWithASelectionWhateverTheModifiers)
{
    // Delete removes the selected row whatever modifiers are held; Return, and keypad Enter, open
    // the editor likewise; with no selection neither key does anything.
    const std::vector<KeyCase> cases = {
        {Qt::Key_Delete, Qt::NoModifier, true, 2, ""},
        {Qt::Key_Delete, Qt::ShiftModifier, true, 2, ""},
        {Qt::Key_Delete, Qt::ControlModifier, true, 2, ""},
        {Qt::Key_Delete, Qt::NoModifier, false, 3, ""},
        {Qt::Key_Return, Qt::NoModifier, true, 3, "Form2"},
        {Qt::Key_Enter, Qt::KeypadModifier, true, 3, "Form2"},
        {Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier, true, 3, "Form2"},
        {Qt::Key_Return, Qt::NoModifier, false, 3, ""},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << c.modifiers << " selected " << c.selected);
        ProgramFixture program;
        WriteCatalogue(program.DefaultCatalogue(), Films({"A", "B", "C"}));
        program.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\n"));
        program.Start();
        if (c.selected)
            SelectShownRow(program.Form1(), 1);

        // Created before the key press so the editor the key opens is closed and the press
        // returns.
        ModalWatch watch;
        QTest::keyClick(program.Form1().ListView1, c.key, c.modifiers);

        EXPECT_EQ(program.Form1().Model().rowCount(), c.rowsAfter);
        // An empty name means no modal window is expected.
        EXPECT_EQ(watch.Opened, *c.opened ? QStringList{c.opened} : QStringList{});
    }
}

TEST_F(MainWindowTest, AHeldDeleteKeyDeletesOneRowAfterAnother)
{
    StartWithoutConfirmation({"A", "B", "C", "D"});
    SelectShownRow(Main(), 0);

    for (int i = 0; i < 3; ++i) {
        // The last argument marks every press after the first as auto-repeat, as a held key sends
        // them, with no release between.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(Main().ListView1, &repeat);
    }

    // Each press deletes the selected row and selects the next: A, then B, then C go, leaving D
    // selected at row 0.
    EXPECT_EQ(ShownColumn(Main(), ColTitle), QStringList{"D"});
    EXPECT_EQ(Main().SelectedIndex(), 0);
}

struct FirstKeyCase {
    const char* name;
    Qt::Key key;
    int selectedAfter;   // of four rows
};

// After a reload nothing is current, so the first arrow key picks the first row (End the last),
// as in a list that was just filled: Down then Delete acts on the first film shown.
TEST_F(MainWindowTest, TheFirstKeyAfterAReloadPicksTheFirstRowOrForEndTheLast)
{
    // Down, Up, Home and PageDown all pick row 0 when nothing is current; End picks the last of
    // the four.
    const std::vector<FirstKeyCase> cases = {
        {"Down", Qt::Key_Down, 0}, {"Up", Qt::Key_Up, 0}, {"Home", Qt::Key_Home, 0},
        {"PageDown", Qt::Key_PageDown, 0}, {"End", Qt::Key_End, 3},
    };
    // Once right after start-up, once after a reload done while the table had a current row.
    for (const bool reloadedWhileFocused : {false, true}) {
        for (const FirstKeyCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (reloadedWhileFocused ? " after a reload" : " at start-up"));
            ProgramFixture program;
            WriteCatalogue(program.DefaultCatalogue(), Films({"D", "B", "A", "C"}));
            program.Start();
            TForm1& main = program.Form1();
            main.show();
            // Key events go to the focused widget, so the window must be active first.
            ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
            if (reloadedWhileFocused) {
                // End makes a current row that the reload must then clear.
                QTest::keyClick(main.ListView1, Qt::Key_End);
                main.FormCreate();
                // Moving focus away and back with Tab focus reason refocuses the table as the Tab
                // key would; the current index must still be invalid afterwards.
                main.Edit1->setFocus();
                main.ListView1->setFocus(Qt::TabFocusReason);
            }
            ASSERT_EQ(QApplication::focusWidget(), main.ListView1);
            EXPECT_FALSE(main.ListView1->currentIndex().isValid());
            EXPECT_FALSE(main.HasSelection());

            QTest::keyClick(main.ListView1, c.key);

            EXPECT_EQ(main.SelectedIndex(), c.selectedAfter);
            EXPECT_EQ(main.ListView1->currentIndex().row(), c.selectedAfter);
        }
    }
}

// --- add and edit ---

TEST_F(MainWindowTest, EnterOpensTheEditorForTheSelectedFilmAfterWritingTheMainSettings)
{
    // "Brazil" is shown first, so shown row 1 is the Cyrillic title.
    StartWithFilms({U("Сталкер"), "Brazil"});
    // Changed settings that must already be on disk when the editor opens.
    Main().CheckBox1->setChecked(false);
    Main().ListView1->header()->resizeSection(3, 77);
    SelectShownRow(Main(), 1);
    QString modalName;
    QString modalTitle;
    QString editorTitleField;
    QString iniWhileOpen;
    // The inspecting callback runs while the editor is modal and reads the state at that moment;
    // closing the dialog lets the key press return.
    WhileModal([&] { QTest::keyClick(Main().ListView1, Qt::Key_Return); }, [&](QWidget* modal) {
        ASSERT_NE(modal, nullptr);
        modalName = modal->objectName();
        modalTitle = modal->windowTitle();
        editorTitleField = P.Form2().Edit1->text();
        iniWhileOpen = P.IniText();
        modal->close();
    });

    EXPECT_EQ(modalName, QStringLiteral("Form2"));
    EXPECT_EQ(modalTitle, U("Изменить запись"));
    EXPECT_EQ(P.Form2().Mode(), TForm2::EditMode::Edit);
    EXPECT_EQ(editorTitleField, U("Сталкер"));
    // Every column at the default 50 except column 3 at 77; compared as a prefix since more may
    // follow.
    std::vector<int> widths(kColumnCount, 50);
    widths[3] = 77;
    EXPECT_TRUE(iniWhileOpen.startsWith(MainWindowIniText(false, widths))) << iniWhileOpen.toStdString();
    EXPECT_FALSE(P.Form2().isVisible());
}

TEST_F(MainWindowTest, DoubleClickOnARowOpensTheEditor)
{
    StartWithFilms({"A", "B"});
    Main().show();
    QTreeView* view = Main().ListView1;
    // Centre of row B's first cell, in viewport coordinates.
    const QPoint onRowB = view->visualRect(Main().Model().index(1, 0)).center();

    // A real double-click: press and release, then the double-click press and its release.
    ModalWatch watch;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onRowB);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, onRowB);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, onRowB);

    // Exactly one editor opens, not one per click.
    EXPECT_EQ(watch.Opened, QStringList{"Form2"});
    EXPECT_EQ(watch.Titles, QStringList{U("Изменить запись")});
}

TEST_F(MainWindowTest, EditWhoseSettingsCannotBeWrittenShowsTheErrorAndDoesNotOpenTheEditor)
{
    StartWithFilms({"A"});
    // A folder at the settings path makes writing the settings fail.
    QDir().mkdir(P.IniPath());
    SelectShownRow(Main(), 0);

    ModalWatch watch;
    Main().Button2Click();

    EXPECT_TRUE(watch.Opened.isEmpty());
    // The settings write comes before the editor opens, and its failure stops the editor from
    // opening.
    EXPECT_EQ(P.Ui.Texts(Kind::Error), QStringList{QStringLiteral("Unable to write to ") + P.IniPath() + "."});
}

TEST_F(MainWindowTest, EditWithNothingSelectedDoesNothing)
{
    StartWithFilms({"A"});

    ModalWatch watch;
    Main().Button2Click();

    EXPECT_TRUE(watch.Opened.isEmpty());
    // Without a selection the settings are not written either.
    EXPECT_FALSE(Exists(P.IniPath()));
}

TEST_F(MainWindowTest, AddOpensTheEditorWithEmptyTitlesAndCommentWithoutWritingTheMainSettings)
{
    StartWithFilms({"A"});
    // Fields filled beforehand, to see which ones Add clears.
    P.Form2().Edit1->setText("old title");
    P.Form2().Edit2->setText("old original");
    P.Form2().Edit5->setText("old comment");
    P.Form2().Edit7->setText("actors stay");
    QStringList fields;
    WhileModal([&] { Main().Button1Click(); }, [&](QWidget*) {
        fields = QStringList{P.Form2().Edit1->text(), P.Form2().Edit2->text(), P.Form2().Edit5->text(),
                             P.Form2().Edit7->text()};
        P.Form2().close();
    });

    // Add clears the titles and comment only; other fields keep their text.
    EXPECT_EQ(fields, (QStringList{"", "", "", "actors stay"}));
    EXPECT_EQ(P.Form2().Mode(), TForm2::EditMode::Add);
    EXPECT_EQ(P.Form2().windowTitle(), U("Добавить запись"));
    // Add does not write the main window's settings.
    EXPECT_FALSE(P.IniText().contains(QStringLiteral("[ColWidth]")));
}

TEST_F(MainWindowTest, TheExportAndAboutButtonsOpenTheirDialogs)
{
    P.Start();

    ModalWatch watch;
    // The watch closes each dialog, so the second click can follow the first.
    Main().Button4->click();
    Main().Button5->click();

    EXPECT_EQ(watch.Opened, (QStringList{"Form4", "Form3"}));
}

// The dialogs belong to the main window, so the window manager keeps them with it; when one of
// them was minimised while modal, using the main window brings it back.
TEST_F(MainWindowTest, TheDialogsBelongToTheMainWindowAndAMinimisedOneComesBackWhenItIsUsed)
{
    P.Start();
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    // Each dialog has the main window as parent yet is still a window of its own.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&P.Form2(), &P.Form3(), &P.Form4()}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        EXPECT_EQ(dialog->parentWidget(), &Main());
        EXPECT_TRUE(dialog->isWindow());
    }

    bool restored = false;
    WhileModal([&] { Main().Button4Click(); }, [&](QWidget*) {
        TForm4& dialog = P.Form4();
        // The transient parent is what the window manager uses to keep the dialog with the main
        // window.
        EXPECT_EQ(dialog.windowHandle()->transientParent(), Main().windowHandle());
        dialog.showMinimized();
        // Minimising goes through the window system, so the test waits briefly before checking.
        QTest::qWait(20);
        ASSERT_TRUE(dialog.isMinimized());
        // Activating the main window must bring the minimised modal dialog back.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&Main(), &activate);
        restored = !dialog.isMinimized() && dialog.isVisible();
        dialog.Button4->click();
    });

    EXPECT_TRUE(restored);
    EXPECT_FALSE(P.Form4().isVisible());
}

// --- choosing the catalogue ---

TEST_F(MainWindowTest, BrowseOntoANewFileStoresItAndShowsItsEmptyCatalogue)
{
    StartWithFilms({"A", "B"});
    // A Cyrillic name, which the settings file must store as chosen.
    const QString chosen = P.File(U("Новая.dat"));
    P.Ui.FileAnswers = {chosen};

    // The scripted open dialog returns the queued answer.
    Main().Button6Click();

    EXPECT_EQ(Main().Edit1->text(), chosen);
    EXPECT_TRUE(Exists(chosen));
    EXPECT_EQ(ReadBytes(chosen).size(), 0);
    EXPECT_EQ(Main().Model().rowCount(), 0);
    // Only the path is written; confirmation and widths are not.
    EXPECT_EQ(P.IniText(), QStringLiteral("[Prefs]\r\nDBPath=") + chosen + QStringLiteral("\r\n"));
    EXPECT_EQ(Main().OpenDialog1.FileName, chosen);
    ASSERT_EQ(P.Ui.ShownItems.size(), 1u);
    EXPECT_EQ(P.Ui.ShownItems[0].What, Kind::OpenDialog);
    // The recorded open dialog carries the filter text, the same as OpenDialog1's filter.
    EXPECT_EQ(P.Ui.ShownItems[0].Caption, U("Все файлы|*.*"));
}

TEST_F(MainWindowTest, BrowseCancelledChangesNothing)
{
    StartWithFilms({"A", "B"});
    Main().Edit1->setText(P.File("typed.dat"));
    // nullopt stands for the open dialog cancelled.
    P.Ui.FileAnswers = {std::nullopt};

    Main().Button6Click();

    EXPECT_EQ(Main().Edit1->text(), P.File("typed.dat"));
    EXPECT_EQ(Main().Model().rowCount(), 2);
    EXPECT_FALSE(Exists(P.IniPath()));
    // Cancelling neither changes the field nor creates the typed file.
    EXPECT_FALSE(Exists(P.File("typed.dat")));
}

TEST_F(MainWindowTest, BrowseWhoseSettingsCannotBeWrittenShowsTheNameButDoesNotReload)
{
    StartWithFilms({"A", "B"});
    // A folder at the settings path makes storing the chosen path fail.
    QDir().mkdir(P.IniPath());
    const QString chosen = P.File("other.dat");
    P.Ui.FileAnswers = {chosen};

    Main().Button6Click();

    EXPECT_EQ(Main().Edit1->text(), chosen);
    // The chosen path is shown, but without stored settings the table is not reloaded and the
    // chosen file is not created.
    EXPECT_EQ(Main().Model().rowCount(), 2);
    EXPECT_FALSE(Exists(chosen));
    EXPECT_EQ(P.Ui.Texts(Kind::Error), QStringList{QStringLiteral("Unable to write to ") + P.IniPath() + "."});
}

// A name the settings file cannot hold, or the settings file itself: the choice is refused with a
// message, and the path field, the stored path, the table and the disk stay as they were.
struct RefusedChoice {
    const char* name;
    QString (*chosen)(ProgramFixture&);
    const char* messageBefore;   // the message is this, the chosen name, then messageAfter
    const char* messageAfter;
    // When false, no settings file exists before start and the default catalogue holds the films
    // instead.
    bool settingsFileExists;
};

void PrintTo(const RefusedChoice& refused, std::ostream* out)
{
    *out << refused.name;
}

class MainWindowRefusedChoiceTest : public MainWindowTest, public ::testing::WithParamInterface<RefusedChoice> {};

TEST_P(MainWindowRefusedChoiceTest, SaysWhyAndKeepsTheCurrentCatalogue)
{
    const RefusedChoice refused = GetParam();
    const QString stored = P.File("stored.dat");
    // Whichever catalogue is used, it holds two films, so a kept catalogue shows two rows.
    WriteCatalogue(stored, Films({"A", "B"}));
    const QString ini = QStringLiteral("[Prefs]\nDBPath=") + stored + QLatin1Char('\n');
    if (refused.settingsFileExists)
        P.WriteIni(ini);
    else
        WriteCatalogue(P.DefaultCatalogue(), Films({"A", "B"}));
    // Kept to check the settings stay byte for byte the same.
    const QByteArray iniBefore = refused.settingsFileExists ? ReadBytes(P.IniPath()) : QByteArray();
    P.Start();
    const QString shownBefore = Main().Edit1->text();
    const QString chosen = refused.chosen(P);
    // The settings-file cases choose a file that may already exist; it must be neither created nor
    // removed.
    const bool chosenExisted = Exists(chosen);
    P.Ui.FileAnswers = {chosen};

    Main().Button6Click();

    // The open dialog first, then the refusal message.
    ASSERT_EQ(P.Ui.ShownItems.size(), 2u);
    EXPECT_EQ(P.Ui.ShownItems[1].What, Kind::Message);
    EXPECT_EQ(P.Ui.ShownItems[1].Caption, U("Ошибка"));
    EXPECT_EQ(P.Ui.ShownItems[1].Text, U(refused.messageBefore) + chosen + U(refused.messageAfter));
    EXPECT_EQ(Main().Edit1->text(), shownBefore);
    EXPECT_EQ(Main().Model().rowCount(), 2);
    if (refused.settingsFileExists)
        EXPECT_EQ(ReadBytes(P.IniPath()), iniBefore);
    else
        EXPECT_FALSE(Exists(P.IniPath()));
    EXPECT_EQ(Exists(chosen), chosenExisted);

    // The next reload still shows the catalogue that was shown before.
    Main().FormCreate();
    EXPECT_EQ(Main().Edit1->text(), shownBefore);
    EXPECT_EQ(Main().Model().rowCount(), 2);
}

// The two halves of the refusal message for a name the settings file cannot store; the chosen name
// goes between them.
const char* const kNotStorable[] = {"Имя файла \"", "\" нельзя сохранить в файле настроек"};
// The settings-file refusal ends with the chosen name, so its tail is empty.
const char* const kSettingsFile[] = {"Файл настроек нельзя выбрать базой: ", ""};

// Two kinds of refusal: names the settings file cannot hold, and paths that lead to the settings
// file itself, directly, through "/./", or before it has been written.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowRefusedChoiceTest,
    ::testing::Values(
        RefusedChoice{"LatinAccents", [](ProgramFixture& p) { return p.File(U("Médiathèque.dat")); },
                      kNotStorable[0], kNotStorable[1], true},
        RefusedChoice{"Greek", [](ProgramFixture& p) { return p.File(U("Ελληνικά.dat")); },
                      kNotStorable[0], kNotStorable[1], false},
        RefusedChoice{"TrailingSpace", [](ProgramFixture& p) { return p.File("films.dat "); },
                      kNotStorable[0], kNotStorable[1], true},
        RefusedChoice{"LeadingTab", [](ProgramFixture&) { return QStringLiteral("\tfilms.dat"); },
                      kNotStorable[0], kNotStorable[1], true},
        RefusedChoice{"LineBreak", [](ProgramFixture& p) { return p.File("a\nb.dat"); },
                      kNotStorable[0], kNotStorable[1], true},
        RefusedChoice{"TheSettingsFile", [](ProgramFixture& p) { return p.IniPath(); },
                      kSettingsFile[0], kSettingsFile[1], true},
        RefusedChoice{"TheSettingsFileNamedOtherwise",
                      [](ProgramFixture& p) { return p.Folder.Path() + QStringLiteral("/./kadrix.ini"); },
                      kSettingsFile[0], kSettingsFile[1], true},
        RefusedChoice{"TheSettingsFileNotYetWritten", [](ProgramFixture& p) { return p.File("kadrix.ini"); },
                      kSettingsFile[0], kSettingsFile[1], false}),
    [](const ::testing::TestParamInfo<RefusedChoice>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, BrowseOntoALinkToTheSettingsFileIsRefused)
{
    StartWithFilms({"A"}, QStringLiteral("[Prefs]\nconfirm=1\n"));
    const QString link = P.File("link.dat");
    // A symbolic link, so refusing it requires resolving the chosen path to the file it points to.
    ASSERT_TRUE(QFile::link(P.IniPath(), link));
    const QByteArray iniBefore = ReadBytes(P.IniPath());
    P.Ui.FileAnswers = {link};

    Main().Button6Click();

    // The message names the link as chosen, not the file it points to.
    EXPECT_EQ(P.Ui.Texts(Kind::Message), QStringList{U(kSettingsFile[0]) + link});
    EXPECT_EQ(ReadBytes(P.IniPath()), iniBefore);
    EXPECT_EQ(Main().Edit1->text(), P.DefaultCatalogue());
}

// --- closing ---

TEST_F(MainWindowTest, ClosingWritesTheConfirmationAndTheSeventeenColumnWidths)
{
    P.Start();
    Main().show();
    Main().CheckBox1->setChecked(false);
    // Only columns 2 and 16 change; every other column must be written at 50.
    Main().ListView1->header()->resizeSection(2, 120);
    Main().ListView1->header()->resizeSection(16, 9);

    // close() returning true means the close was accepted.
    EXPECT_TRUE(Main().close());

    std::vector<int> widths(kColumnCount, 50);
    widths[2] = 120;
    widths[16] = 9;
    // Exact text: no DBPath is written, since no catalogue was chosen.
    EXPECT_EQ(P.IniText(), MainWindowIniText(false, widths));
    EXPECT_FALSE(Main().isVisible());
}

TEST_F(MainWindowTest, ClosingStillClosesWhenTheSettingsCannotBeWritten)
{
    P.Start();
    Main().show();
    QDir().mkdir(P.IniPath());

    // The failed write is reported, but the close still goes through.
    EXPECT_TRUE(Main().close());

    EXPECT_FALSE(Main().isVisible());
    ASSERT_EQ(P.Ui.ShownItems.size(), 1u);
    EXPECT_EQ(P.Ui.ShownItems[0].What, Kind::Error);
    EXPECT_EQ(P.Ui.ShownItems[0].Text, QStringLiteral("Unable to write to ") + P.IniPath() + ".");
}

// --- converting an old catalogue ---

QByteArray OldCatalogueBytes(const QList<TOldFilmRecord>& films)
{
    // Concatenates the fixed-size encodings, so n films give n * kOldFilmRecordSize bytes in the
    // given order.
    QByteArray bytes;
    for (const TOldFilmRecord& film : films)
        bytes.append(EncodeOldFilmRecord(film).data(), kOldFilmRecordSize);
    return bytes;
}

TOldFilmRecord OldFilm(const char* title, const char* year)
{
    // Every field set here but the title and year is the same for each old film, so a test can
    // tell films apart by those two.
    TOldFilmRecord film;
    film.Title = W(title);
    film.Year = year;
    film.Format = "VHS";
    film.Media = 2;
    return film;
}

TEST_F(MainWindowTest, ConvertWritesTheNewFileAndTouchesNothingElse)
{
    StartWithFilms({"A"});
    const QString oldPath = P.File("old.dat");
    const QString newPath = P.File("new.dat");
    WriteBytes(oldPath, OldCatalogueBytes({OldFilm("Старый фильм", "1987"), OldFilm("Second", "1990")}));
    // The first answer goes to the open dialog for the input, the second to the save dialog for
    // the output.
    P.Ui.FileAnswers = {oldPath, newPath};

    Main().Button7Click();

    const QByteArray converted = ReadBytes(newPath);
    // Two old records convert to exactly two records of the current size.
    ASSERT_EQ(converted.size(), 2 * kFilmRecordSize);
    const TFilmRecord first = DecodeFilmRecord(converted.constData());
    EXPECT_EQ(first.Title, W("Старый фильм"));
    EXPECT_EQ(first.Year, QByteArray("1987"));
    EXPECT_EQ(first.Media, 2);
    // The old records carry no director, so the converted field stays empty.
    EXPECT_TRUE(first.Director.isEmpty());
    EXPECT_EQ(DecodeFilmRecord(converted.constData() + kFilmRecordSize).Title, QByteArray("Second"));

    ASSERT_EQ(P.Ui.ShownItems.size(), 2u);
    EXPECT_EQ(P.Ui.ShownItems[0].What, Kind::OpenDialog);
    EXPECT_EQ(P.Ui.ShownItems[1].What, Kind::SaveDialog);
    EXPECT_EQ(P.Ui.ShownItems[1].Caption, U("Все файлы|*.*"));
    // Converting neither switches the shown catalogue nor writes settings.
    EXPECT_EQ(Main().Edit1->text(), P.DefaultCatalogue());
    EXPECT_EQ(ShownColumn(Main(), ColTitle), QStringList{"A"});
    EXPECT_FALSE(Exists(P.IniPath()));
}

TEST_F(MainWindowTest, ConvertOntoItsOwnInputRefusesAndLeavesTheFileAlone)
{
    P.Start();
    const QString oldPath = P.File("old.dat");
    const QByteArray oldBytes = OldCatalogueBytes({OldFilm("One", "2000")});
    WriteBytes(oldPath, oldBytes);
    // Choosing the same file for input and output is refused before anything is written.
    P.Ui.FileAnswers = {oldPath, oldPath};

    Main().Button7Click();

    EXPECT_EQ(ReadBytes(oldPath), oldBytes);
    EXPECT_EQ(P.Ui.Texts(Kind::Message), QStringList{U("Входной и выходной файл должны быть различны")});
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, U("Ошибка"));
}

TEST_F(MainWindowTest, ConvertOntoTheShownCatalogueOrTheSettingsFileRefusesAndLeavesBothAlone)
{
    StartWithFilms({"A", "B"}, QStringLiteral("[Prefs]\nconfirm=1\n"));
    const QString oldPath = P.File("old.dat");
    WriteBytes(oldPath, OldCatalogueBytes({OldFilm("One", "2000")}));
    const QString link = P.File("link.dat");
    // A link to the shown catalogue must be recognised as that catalogue.
    ASSERT_TRUE(QFile::link(P.DefaultCatalogue(), link));
    const QByteArray catalogueBefore = ReadBytes(P.DefaultCatalogue());
    const QByteArray iniBefore = ReadBytes(P.IniPath());
    const char* const overShown = "Нельзя записать новую базу поверх открытой базы";
    const char* const overSettings = "Нельзя записать новую базу поверх файла настроек";
    // Each output is refused after both dialogs: by the file itself, by a link, by a "/./"
    // spelling, or when it is the settings file.
    const struct {
        const char* What;
        QString Output;
        const char* Message;
    } cases[] = {
        {"the shown catalogue", P.DefaultCatalogue(), overShown},
        {"a link to the shown catalogue", link, overShown},
        {"the shown catalogue named otherwise", P.Folder.Path() + QStringLiteral("/./Kadrix.dat"), overShown},
        {"the settings file", P.IniPath(), overSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Cleared so each case sees its own open dialog, save dialog and message.
        P.Ui.ShownItems.clear();
        P.Ui.FileAnswers = {oldPath, c.Output};

        Main().Button7Click();

        ASSERT_EQ(P.Ui.ShownItems.size(), 3u);
        EXPECT_EQ(P.Ui.ShownItems[2].What, Kind::Message);
        EXPECT_EQ(P.Ui.ShownItems[2].Caption, U("Ошибка"));
        EXPECT_EQ(P.Ui.ShownItems[2].Text, U(c.Message));
        EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), catalogueBefore);
        EXPECT_EQ(ReadBytes(P.IniPath()), iniBefore);
        // The link is not replaced by a regular file.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    EXPECT_EQ(ShownColumn(Main(), ColTitle), (QStringList{"A", "B"}));
}

TEST_F(MainWindowTest, ConvertCancelledInEitherDialogDoesNothing)
{
    P.Start();
    const QString oldPath = P.File("old.dat");
    WriteBytes(oldPath, OldCatalogueBytes({OldFilm("One", "2000")}));

    P.Ui.FileAnswers = {std::nullopt};
    // Cancelled at the open dialog, so no save dialog follows.
    Main().Button7Click();
    P.Ui.FileAnswers = {oldPath, std::nullopt};
    // Cancelled at the save dialog after an input was chosen.
    Main().Button7Click();

    EXPECT_EQ(P.Ui.Texts(Kind::OpenDialog).size(), 2);
    EXPECT_EQ(P.Ui.Texts(Kind::SaveDialog).size(), 1);
    // The open dialog keeps the chosen input even when the save dialog is cancelled.
    EXPECT_EQ(Main().OpenDialog1.FileName, oldPath);
    // Only the two files written by the test exist; entryList sorts names by default.
    EXPECT_EQ(QDir(P.Folder.Path()).entryList(QDir::Files), (QStringList{"Kadrix.dat", "old.dat"}));
}

TEST_F(MainWindowTest, ConvertReportsAnUnreadableInputAndAnUnwritableOutput)
{
    P.Start();
    const QString oldPath = P.File("old.dat");
    WriteBytes(oldPath, OldCatalogueBytes({OldFilm("One", "2000")}));
    const QString missing = P.File("missing.dat");
    const QString blocked = PathUnderAFile(P.Folder);

    P.Ui.FileAnswers = {missing, P.File("out1.dat")};
    // A missing input is reported as a read failure, and the output is not created.
    Main().Button7Click();
    P.Ui.FileAnswers = {oldPath, blocked};
    // An output under a file is reported as a write failure.
    Main().Button7Click();

    EXPECT_EQ(P.Ui.Texts(Kind::Message),
              (QStringList{U("Не удалось прочитать файл ") + missing, U("Не удалось записать файл ") + blocked}));
    EXPECT_FALSE(Exists(P.File("out1.dat")));
}

// --- the window itself ---

TEST_F(MainWindowTest, WindowHasItsDesignedCaptionSizeControlsAndTabOrder)
{
    P.Start();
    TForm1& main = Main();

    EXPECT_EQ(main.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Kadrix"));
    EXPECT_EQ(main.size(), QSize(804, 309));
    // Equal minimum and maximum sizes fix the window size.
    EXPECT_EQ(main.minimumSize(), main.maximumSize());
    EXPECT_FALSE(main.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(main.ListView1->geometry(), QRect(8, 8, 625, 265));
    EXPECT_EQ(main.Edit1->geometry(), QRect(80, 280, 553, 21));
    EXPECT_EQ(main.Button7->geometry(), QRect(640, 216, 161, 25));
    EXPECT_EQ(main.Label1->pos(), QPoint(8, 285));
    EXPECT_EQ(main.HeaderCaptions().size(), kColumnCount);
    EXPECT_EQ(main.HeaderCaptions().at(ColMedia), W("Носителей"));
    EXPECT_EQ(main.OpenDialog1.Filter, U("Все файлы|*.*"));
    EXPECT_EQ(main.SaveDialog1.Filter, U("Все файлы|*.*"));

    QStringList tabOrder;
    // Walks the focus chain from the table, keeping widgets that take Tab focus; the limit of
    // twenty ends the walk should the chain not lead back to the table.
    QWidget* widget = main.ListView1;
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            tabOrder << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != main.ListView1 && tabOrder.size() < 20);
    EXPECT_EQ(tabOrder, (QStringList{"ListView1", "Button1", "Button2", "Button3", "Button4", "CheckBox1",
                                     "Button5", "Edit1", "Button6", "Button7"}));
}

// Records the texts the style draws, so a test sees what a header really shows.
class DrawnTextStyle : public QProxyStyle {
public:
    // Records every text drawn through the style, then draws it as usual.
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        Drawn << text;
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    // Mutable because drawItemText is const.
    mutable QStringList Drawn;
};

TEST_F(MainWindowTest, HeaderCaptionsTooWideForTheirColumnEndInAnEllipsisAsTheCellsDo)
{
    P.Start();
    QHeaderView* header = Main().ListView1->header();
    auto* style = new DrawnTextStyle;
    style->setParent(qApp);   // a widget does not own its style; the application does
    header->setStyle(style);
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    // Cleared, then repainted at once, so Drawn holds only this paint's texts.
    style->Drawn.clear();
    header->viewport()->repaint();

    // U+2026, the horizontal ellipsis.
    const QChar ellipsis(0x2026);
    const QFontMetrics metrics = header->fontMetrics();
    for (const char* caption : {"Русское название", "Носителей", "Год"}) {
        SCOPED_TRACE(caption);
        const QString full = U(caption);
        const int column = Main().HeaderCaptions().indexOf(W(caption));
        QString drawn;
        // Keeps the last drawn text that, after dropping a trailing ellipsis, begins the caption;
        // a cut caption such as the first letters of "Носителей" followed by the ellipsis matches.
        for (const QString& text : style->Drawn)
            if (!text.isEmpty() && full.startsWith(text.endsWith(ellipsis) ? text.chopped(1) : text))
                drawn = text;
        ASSERT_FALSE(drawn.isEmpty());
        // What was drawn fits inside the section.
        EXPECT_LE(metrics.horizontalAdvance(drawn), header->sectionSize(column));
        // Eight pixels are left for the section's margins: a caption wider than the rest must be
        // cut with an ellipsis, otherwise it is drawn whole.
        if (metrics.horizontalAdvance(full) > header->sectionSize(column) - 8)
            EXPECT_TRUE(drawn.endsWith(ellipsis)) << drawn.toStdString();
        else
            EXPECT_EQ(drawn, full);
    }
    header->setStyle(nullptr);
}

TEST_F(MainWindowTest, EveryCaptionFitsItsControl)
{
    P.Start();
    for (QPushButton* button : Main().findChildren<QPushButton*>()) {
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        // Each push button's text plus eight pixels fits its width.
        EXPECT_LE(textWidth + 8, button->width()) << button->objectName().toStdString();
    }
    const int boxText = Main().CheckBox1->fontMetrics().horizontalAdvance(Main().CheckBox1->text());
    EXPECT_LE(Main().CheckBox1->sizeHint().width(), Main().CheckBox1->width()) << boxText;
    // The label ends left of the path field.
    EXPECT_LE(Main().Label1->geometry().right(), Main().Edit1->x());
}

TEST_F(MainWindowTest, ShownFirstCentredWithTheTableFocused)
{
    P.Start();
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));

    EXPECT_EQ(QApplication::focusWidget(), Main().ListView1);
    const QPoint screenCentre = Main().screen()->availableGeometry().center();
    // The frame centre lies within two pixels (Manhattan distance) of the available screen's
    // centre.
    EXPECT_LE((Main().frameGeometry().center() - screenCentre).manhattanLength(), 2);
}

TEST_F(MainWindowTest, EnterOnAFocusedButtonClicksIt)
{
    P.Start();
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    Main().Button5->setFocus();

    ModalWatch watch;
    // A plain Return clicks the focused button; the Shift variant does not, so only one Form3 is
    // seen.
    QTest::keyClick(Main().Button5, Qt::Key_Return);
    QTest::keyClick(Main().Button5, Qt::Key_Return, Qt::ShiftModifier);

    EXPECT_EQ(watch.Opened, QStringList{"Form3"});
}

TEST_F(MainWindowTest, TheSelectionIsHighlightedOnlyWhileTheTableHasTheFocus)
{
    StartWithFilms({"A"});
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTreeView* view = Main().ListView1;
    SelectShownRow(Main(), 0);
    const QRect row = view->visualRect(Main().Model().index(0, 0));
    // Three pixels left of the row's right edge, clear of the short title, so the colour is the
    // row background.
    const QPoint blank(row.right() - 3, row.center().y());   // right of the short title
    const auto shown = [&] { return view->viewport()->grab().toImage().pixelColor(blank); };

    view->setFocus();
    const QColor focused = shown();
    Main().Edit1->setFocus();
    const QColor unfocused = shown();

    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    // Sums the channel differences, allowing six in total.
    const auto near = [](const QColor& a, const QColor& b) {   // the style may shade the highlight a little
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 6;
    };
    EXPECT_TRUE(near(focused, highlight)) << focused.name().toStdString() << " " << highlight.name().toStdString();
    // Without focus the selected row shows the plain base colour, with no highlight.
    EXPECT_EQ(unfocused, view->palette().color(QPalette::Active, QPalette::Base));
}

} // namespace
} // namespace kadrix::test
