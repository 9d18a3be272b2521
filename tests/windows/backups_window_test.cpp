// SPDX-License-Identifier: GPL-3.0-or-later
// Backups through the windows: a copy of the catalogue before the first change of a run (add,
// edit, delete, undo) and before a conversion replaces a file, the question when none can be
// made, and the "Резервные копии" window that writes a generation back or saves it elsewhere.
#include "program_fixture.h"
#include "window_helpers.h"

#include "store/record/cp1251.h"
#include "store/file/old_catalogue.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/backups/backups_command.h"
#include "windows/dialogs/Unit2.h"
#include "windows/backups/backups_window.h"
#include "windows/main/main_commands.h"
#include "windows/main/catalogue_table_model.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// The films' titles, written into the catalogue in this order. The table shows them in the same
// order, so row 0 is "Асса".
const char* const kTitles[] = {"Асса", "Брат", "Зеркало"};

QList<TFilmRecord> ThreeFilms()
{
    return {Film(kTitles[0]), Film(kTitles[1]), Film(kTitles[2])};
}

// A program started on three films with the delete confirmation off, and the changes it makes.
// An old catalogue of one film, as the conversion reads it.
QByteArray OldCatalogueBytes(const char* title)
{
    // One film in the old record layout: the title goes through W, the format is "VHS" and Media
    // is 1. Exactly kOldFilmRecordSize bytes are kept, which make an old catalogue of one film.
    TOldFilmRecord film;
    film.Title = W(title);
    film.Format = "VHS";
    film.Media = 1;
    return QByteArray(EncodeOldFilmRecord(film).data(), kOldFilmRecordSize);
}

// Each test drives a fresh program through this. Start writes three films into the default
// catalogue, keeps their bytes as Original and starts with confirm=0, so deleting asks nothing;
// the helpers then change the catalogue the way the windows do.
struct CatalogueProgram {
    void Start()
    {
        WriteCatalogue(P.DefaultCatalogue(), ThreeFilms());
        Original = ReadBytes(P.DefaultCatalogue());
        // The catalogue is named, so that moving the data folder below moves only the backups.
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\nDBPath=") + P.DefaultCatalogue() + "\n");
        P.Start();
    }

    TForm1& Main() { return P.Form1(); }

    // The generations of the default catalogue, newest first, as bytes.
    QList<QByteArray> Generations()
    {
        QList<QByteArray> all;
        // Reads every generation's file, so tests compare contents rather than names or times.
        for (const TGeneration& generation : Main().ChangeBackups().Backups().Generations(P.DefaultCatalogue()))
            all.append(ReadBytes(generation.Path));
        return all;
    }

    void DeleteShown(int row)
    {
        SelectShownRow(Main(), row);
        Main().Button3Click();
    }

    // The editor opened by "Изменить" on a shown film, its title changed, then OK.
    void EditShown(int row, const char* title)
    {
        // The editor is driven directly, not through the main window's button: it is set to edit
        // mode, filled from the selected row and shown, so a test can later see whether a
        // cancelled change leaves it open.
        SelectShownRow(Main(), row);
        P.Form2().SetMode(TForm2::EditMode::Edit);
        P.Form2().FillFromRow(Main().SelectedRow());
        P.Form2().show();
        P.Form2().Edit1->setText(U(title));
        P.Form2().Button1Click();
    }

    void AddFilm(const char* title)
    {
        P.Form2().SetMode(TForm2::EditMode::Add);
        P.Form2().show();
        // The editor is filled from a row made from the film's record, then confirmed.
        P.Form2().FillFromRow(RecordToRow(Film(title)));
        P.Form2().Button1Click();
    }

    // Backups go where none can be made: their folder's parent is a file. Before the first change.
    void BreakBackupFolder() { P.State.DataFolder = PathUnderAFile(P.Folder) + QDir::separator(); }

    // Scripts "Конвертировать старую базу" from an old catalogue onto `target`, an existing
    // catalogue of one film, and returns the target's bytes before.
    QByteArray ChooseConversionOnto(const QString& target)
    {
        // The file dialog answers are used in order: the old file to read, then the target to
        // write over.
        const QString oldPath = P.File("old.dat");
        WriteBytes(oldPath, OldCatalogueBytes("Старый"));
        WriteCatalogue(target, {Film("Моя коллекция")});
        P.Ui.FileAnswers = {oldPath, target};
        return ReadBytes(target);
    }

    QString FailedQuestion() const
    {
        // "Not a directory" is the system's error for the backup folder, whose parent, made by
        // BreakBackupFolder, is a regular file.
        return U("Не удалось сделать резервную копию базы ") + P.DefaultCatalogue() + ": Not a directory"
            + U(". Продолжить без копии?");
    }

    ProgramFixture P;
    QByteArray Original;
};

// The fixture is itself a CatalogueProgram, so tests call Start and the helpers without a prefix.
class BackupsTest : public ::testing::Test, public CatalogueProgram {};

TEST_F(BackupsTest, EveryKindOfChangeBacksTheCatalogueUpBeforeTheFirstChangeOfTheRunOnly)
{
    const struct {
        const char* what;
        std::function<void(CatalogueProgram&)> change;
    } cases[] = {
        {"delete", [](CatalogueProgram& t) { t.DeleteShown(0); }},
        {"edit", [](CatalogueProgram& t) { t.EditShown(1, "Брат 2"); }},
        {"add", [](CatalogueProgram& t) { t.AddFilm("Новый"); }},
    };
    // Each case gets its own CatalogueProgram, a fresh program and folder, so each kind of change
    // is the first of its run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueProgram t;
        t.Start();
        c.change(t);
        // The change reached the file, exactly one generation holds the bytes from before, and the
        // backups live under the test folder's "backups".
        EXPECT_NE(ReadBytes(t.P.DefaultCatalogue()), t.Original);
        EXPECT_EQ(t.Generations(), QList<QByteArray>{t.Original});
        EXPECT_TRUE(QFileInfo(t.Main().ChangeBackups().Backups().Folder()).absoluteFilePath()
                        .startsWith(QFileInfo(t.P.Folder.Path()).absoluteFilePath() + "/backups"));

        // The run's later changes, an undo among them, add no generation.
        t.DeleteShown(0);
        t.Main().UndoLastChange();
        t.EditShown(0, "Другое");
        EXPECT_EQ(t.Generations(), QList<QByteArray>{t.Original});
        // With confirmation off and the backup made, nothing at all was shown to the user.
        EXPECT_EQ(t.P.Ui.ShownItems.size(), 0u);
    }
}

TEST_F(BackupsTest, WithoutABackupNoCancelsTheChangeAndTheEditorKeepsWhatWasTyped)
{
    Start();
    BreakBackupFolder();

    // The scripted answer "No" to the question about going on without a copy.
    P.Ui.YesNoAnswers = {false};
    DeleteShown(0);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Main().Model().rowCount(), 3);
    // Exactly one question, worded with the path and the system's error.
    ASSERT_EQ(P.Ui.Texts(Kind::Question), QStringList{FailedQuestion()});
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, U("Подтверждение"));

    P.Ui.YesNoAnswers = {false};
    // The failed backup made nothing, so the edit asks again (two questions in all). Answered No,
    // the editor stays open with "Брат 2" still in it.
    EditShown(1, "Брат 2");
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_TRUE(P.Form2().isVisible());
    EXPECT_EQ(P.Form2().Edit1->text(), U("Брат 2"));
    EXPECT_EQ(P.Ui.Texts(Kind::Question).size(), 2);
    P.Form2().close();
}

// "Отмена" in the progress window of the backup before a change cancels the change, as "Нет" to
// going on without a copy does, but asks nothing: the editor stays open with what was typed, and
// the next change tries the backup again.
TEST_F(BackupsTest, ABackupCancelledInItsProgressWindowCancelsTheChangeWithoutAQuestion)
{
    Start();
    // CancelProgressWhenShown records in `cancelled` whether Cancel was pressed, along with the
    // progress window's caption and text.
    const ProgressShownAtOnce shownAtOnce;
    CancelledProgress cancelled;
    CancelProgressWhenShown(cancelled);
    DeleteShown(0);
    EXPECT_TRUE(cancelled.Pressed);
    EXPECT_EQ(cancelled.Caption, U("Резервные копии"));
    EXPECT_EQ(cancelled.Text, U("Резервная копия базы…"));
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Main().Model().rowCount(), 3);
    // A cancelled backup leaves no generation behind.
    EXPECT_TRUE(Generations().isEmpty());

    CancelledProgress again;
    // A separate record for the edit's progress window.
    CancelProgressWhenShown(again);
    EditShown(1, "Брат 2");
    EXPECT_TRUE(again.Pressed);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_TRUE(P.Form2().isVisible());
    EXPECT_EQ(P.Form2().Edit1->text(), U("Брат 2"));
    P.Form2().close();
    EXPECT_TRUE(P.Ui.Texts(Kind::Question).isEmpty());
    EXPECT_TRUE(Generations().isEmpty());

    // Nothing is armed now: the backup is made, the delete goes through, and the one generation
    // holds the three films.
    DeleteShown(0);
    EXPECT_EQ(Main().Model().rowCount(), 2);
    EXPECT_EQ(Generations(), QList<QByteArray>{Original});
}

TEST_F(BackupsTest, WithoutABackupYesMakesTheChangeAndIsAskedOncePerRunAndCatalogue)
{
    Start();
    BreakBackupFolder();
    // One Yes covers the run: 3 rows become 2, then 1 after the second delete, then 2 again after
    // the add, and the question was asked only once.
    P.Ui.YesNoAnswers = {true};
    DeleteShown(0);
    EXPECT_EQ(Main().Model().rowCount(), 2);
    DeleteShown(0);
    AddFilm("Новый");
    EXPECT_EQ(Main().Model().rowCount(), 2);
    EXPECT_EQ(P.Ui.Texts(Kind::Question), QStringList{FailedQuestion()});
}

TEST_F(BackupsTest, AConversionOntoAnExistingFileBacksThatFileUpFirst)
{
    Start();
    const QString other = P.File("other.dat");
    const QByteArray otherBefore = ChooseConversionOnto(other);

    // Starts the conversion, with the scripted answers picking the old file and then `other` as
    // its target.
    Main().Button7Click();

    // The one old film became one record of the current layout, written over `other` after its old
    // bytes were kept as a generation.
    EXPECT_EQ(ReadBytes(other).size(), kFilmRecordSize);
    EXPECT_NE(ReadBytes(other), otherBefore);
    const std::vector<TGeneration> kept = Main().ChangeBackups().Backups().Generations(other);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadBytes(kept[0].Path), otherBefore);
}

TEST_F(BackupsTest, AConversionOntoAFileThatCannotBeBackedUpAnsweredNoLeavesTheFile)
{
    Start();
    BreakBackupFolder();
    const QString other = P.File("other.dat");
    const QByteArray otherBefore = ChooseConversionOnto(other);
    // No to going on without a copy: the conversion is dropped and `other` keeps its one film.
    P.Ui.YesNoAnswers = {false};

    Main().Button7Click();

    EXPECT_EQ(ReadBytes(other), otherBefore);
    EXPECT_EQ(P.Ui.Texts(Kind::Question).size(), 1);
}

// --- The window ------------------------------------------------------------------------------

class BackupsWindowTest : public BackupsTest {
protected:
    void SetUp() override
    {
        Start();
        DeleteShown(0);   // the first generation: the three films
        // The catalogue after that delete, two films; the window's actions are compared against
        // this state.
        Deleted = ReadBytes(P.DefaultCatalogue());
    }

    // Opens the window from the context menu through its real modal loop, and acts in it.
    void InWindow(const std::function<void(TBackupsWindow&)>& act)
    {
        // The Backups command is triggered as from the context menu; the modal widget must be the
        // backups window, or else the test stops.
        WhileModal([this] { Main().Commands().Backups->trigger(); },
                   [&](QWidget* modal) {
                       auto* window = qobject_cast<TBackupsWindow*>(modal);
                       ASSERT_NE(window, nullptr);
                       act(*window);
                   });
    }

    QStringList Row(TBackupsWindow& window, int row)
    {
        QStringList texts;
        const QTreeWidgetItem* item = window.GenerationList->topLevelItem(row);
        // A missing row gives an empty list instead of dereferencing null. The four columns are
        // moment, films, size and changes since.
        for (int column = 0; item && column < 4; ++column)
            texts << item->text(column);
        return texts;
    }

    QByteArray Deleted;
};

TEST_F(BackupsWindowTest, ListsEachGenerationWithItsMomentFilmsSizeAndTheChangesSince)
{
    // These two changes come after the run's first, so there is still one generation. Since it,
    // "Асса" was deleted, "Брат" edited and "Новый" added, one of each.
    EditShown(0, "Брат 2");
    AddFilm("Новый");
    InWindow([&](TBackupsWindow& window) {
        EXPECT_EQ(window.windowTitle(), U("Резервные копии"));
        EXPECT_EQ(window.PathLabel->text(), U("База: ") + P.DefaultCatalogue());
        ASSERT_EQ(window.GenerationList->topLevelItemCount(), 1);
        const TGeneration& generation = window.Generations()[0];
        // Three films are shown as "1 КБ"; the moment is shown to the second.
        EXPECT_EQ(Row(window, 0), QStringList({generation.Made.toString("dd.MM.yyyy HH:mm:ss"), "3", U("1 КБ"),
                                               U("добавлено 1, удалено 1, изменено 1")}));
        // The newest generation starts selected and the list has the focus, so Enter and the
        // buttons act on it at once.
        EXPECT_EQ(window.GenerationList->currentItem(), window.GenerationList->topLevelItem(0));
        EXPECT_EQ(window.focusWidget(), window.GenerationList);
        EXPECT_FALSE(window.EmptyLabel->isVisible());
    });
}

TEST_F(BackupsWindowTest, RestoreAsksThenBacksUpTheStateNowWritesTheCopyForgetsUndoAndReloads)
{
    // Taken before the restore, since the restore adds a newer generation at the front.
    const QDateTime made = Main().ChangeBackups().Backups().Generations(P.DefaultCatalogue()).front().Made;
    P.Ui.YesNoAnswers = {true};
    InWindow([](TBackupsWindow& window) { window.RestoreButton->click(); });

    EXPECT_EQ(P.Ui.Texts(Kind::Question),
              QStringList{U("Заменить базу ") + P.DefaultCatalogue() + U(" копией от ") + made.toString("dd.MM.yyyy HH:mm:ss")
                          + U("? Текущее состояние тоже будет сохранено.")});
    EXPECT_EQ(P.Ui.ShownItems.back().Caption, U("Подтверждение"));
    // The copy is written back, and the state from before it, Deleted, becomes the newest
    // generation, ahead of Original.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Generations(), (QList<QByteArray>{Deleted, Original}));
    EXPECT_EQ(ShownColumn(Main(), ColTitle), QStringList({U("Асса"), U("Брат"), U("Зеркало")}));
    // The changes before were made to the file replaced; the restore itself can be taken back.
    EXPECT_EQ(Main().UndoItemText(), U("Отменить восстановление копии от ") + made.toString("dd.MM.yyyy HH:mm:ss"));
    // A restore that went through closes the window.
    EXPECT_FALSE(Main().BackupsCommand().Window()->isVisible());
}

TEST_F(BackupsWindowTest, RestoreAnsweredNoChangesNothing)
{
    P.Ui.YesNoAnswers = {false};
    InWindow([](TBackupsWindow& window) {
        window.RestoreButton->click();
        // Answered No, the window stays open for another choice.
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Deleted);
    EXPECT_EQ(Generations().size(), 1);
    // The delete from SetUp can still be undone.
    EXPECT_FALSE(Main().UndoItemText().isEmpty());
}

// "Отмена" in the progress window of a restore leaves the catalogue as it was and the window open;
// in that of "Сохранить как…" it leaves no new file, and in that of the backup of a file named
// there it leaves that file as it was.
TEST_F(BackupsWindowTest, ARestoreOrASaveCancelledInItsProgressWindowChangesNothing)
{
    const QString earlier = P.File("earlier.dat");
    WriteBytes(earlier, "earlier");
    const QString fresh = P.File("fresh.dat");
    // Answers: Yes to the restore's question; `earlier`, an existing file, for the first Save As;
    // and `fresh`, a new one, for the second.
    P.Ui.YesNoAnswers = {true};
    P.Ui.FileAnswers = {earlier, fresh};
    QStringList texts;
    InWindow([&](TBackupsWindow& window) {
        const ProgressShownAtOnce shownAtOnce;
        // The three clicks are cancelled at different steps: the restore itself, the backup of
        // `earlier` before it is overwritten, and the writing of `fresh`.
        for (QPushButton* button : {window.RestoreButton, window.SaveAsButton, window.SaveAsButton}) {
            CancelledProgress cancelled;
            CancelProgressWhenShown(cancelled);
            button->click();
            EXPECT_TRUE(cancelled.Pressed);
            texts << cancelled.Text;
            EXPECT_TRUE(window.isVisible());
        }
    });
    EXPECT_EQ(texts, QStringList({U("Восстановление копии…"), U("Резервная копия базы…"), U("Запись копии…")}));
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Deleted);
    EXPECT_EQ(Generations(), QList<QByteArray>{Original});
    EXPECT_EQ(ReadBytes(earlier), QByteArray("earlier"));
    EXPECT_TRUE(Main().ChangeBackups().Backups().Generations(earlier).empty());
    EXPECT_FALSE(Exists(fresh));
    EXPECT_TRUE(P.Ui.Texts(Kind::Message).isEmpty());
    // The restore's question was the only one; Save As over `earlier` asked nothing.
    EXPECT_TRUE(P.Ui.Texts(Kind::Question).size() == 1);
}

// "Отмена" in the progress window of the comparisons of the generations with the catalogue opens
// no window; in that of the films changed since one generation, it opens no list of them.
TEST_F(BackupsWindowTest, ComparisonsCancelledInTheirProgressWindowOpenNoWindow)
{
    {
        const ProgressShownAtOnce shownAtOnce;
        CancelledProgress cancelled;
        CancelProgressWhenShown(cancelled);
        // Triggered directly, not through InWindow: with the comparisons cancelled, the window
        // object is made but never shown.
        Main().Commands().Backups->trigger();
        EXPECT_TRUE(cancelled.Pressed);
        EXPECT_EQ(cancelled.Text, U("Сравнение копий с базой…"));
        ASSERT_NE(Main().BackupsCommand().Window(), nullptr);
        EXPECT_FALSE(Main().BackupsCommand().Window()->isVisible());
    }
    // Opened again with nothing armed, the comparisons finish and the window is shown; then the
    // list of changes is cancelled.
    InWindow([&](TBackupsWindow& window) {
        const ProgressShownAtOnce shownAtOnce;
        CancelledProgress again;
        CancelProgressWhenShown(again);
        window.ShowChangesClick();
        EXPECT_TRUE(again.Pressed);
        // The changes window may not have been made at all, or it may have been made and left
        // hidden.
        EXPECT_TRUE(window.ChangesWindow == nullptr || !window.ChangesWindow->isVisible());
        EXPECT_TRUE(window.isVisible());
    });
}

TEST_F(BackupsWindowTest, SaveAsCopiesTheGenerationToTheNamedFileAndLeavesTheCatalogue)
{
    const QString copy = P.File("copy.dat");
    // The second answer names the open catalogue itself, which is refused with a message; both
    // save dialogs were still shown.
    P.Ui.FileAnswers = {copy, P.DefaultCatalogue()};
    InWindow([](TBackupsWindow& window) {
        window.SaveAsButton->click();
        window.SaveAsButton->click();   // the catalogue itself is refused
    });
    EXPECT_EQ(ReadBytes(copy), Original);
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Deleted);
    EXPECT_EQ(P.Ui.Texts(Kind::Message), QStringList{U("Нельзя записать новую базу поверх открытой базы")});
    EXPECT_EQ(P.Ui.Texts(Kind::SaveDialog).size(), 2);
}

TEST_F(BackupsWindowTest, KeysMoveThroughTheControlsAndEscapeCloses)
{
    InWindow([&](TBackupsWindow& window) {
        for (QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(control->objectName().isEmpty()) << control->metaObject()->className();
        // The window must be active for key clicks to move the focus. From the list, Tab goes to
        // Restore, Save As and Close in that order.
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), window.RestoreButton);
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), window.SaveAsButton);
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.focusWidget(), window.CloseButton);
        QTest::keyClick(window.focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    });
    // Escape closed the window without touching the catalogue.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Deleted);
}

TEST_F(BackupsWindowTest, EnterOrADoubleClickOnAGenerationListsTheFilmsChangedSinceByTitleWithTheFieldsChanged)
{
    EditShown(0, "Брат 2");
    AddFilm("Новый");
    InWindow([&](TBackupsWindow& window) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        const QString caption = U("Изменения после копии от ") + window.Generations()[0].Made.toString("dd.MM.yyyy HH:mm:ss");
        const std::function<void()> byKeys = [&] { QTest::keyClick(window.GenerationList, Qt::Key_Return); };
        const std::function<void()> byMouse = [&] {
            // A double-click's second press comes as a double-click event, after a click.
            const QPoint row = window.GenerationList->visualItemRect(window.GenerationList->topLevelItem(0)).center();
            QTest::mouseClick(window.GenerationList->viewport(), Qt::LeftButton, {}, row);
            QTest::mouseDClick(window.GenerationList->viewport(), Qt::LeftButton, {}, row);
        };
        // Both ways of opening run the same checks on the changes window.
        for (const auto& [what, open] : {std::pair{"Enter", byKeys}, std::pair{"double-click", byMouse}}) {
            SCOPED_TRACE(what);
            bool shown = false;
            WhileModal(open, [&](QWidget* modal) {
                auto* changes = qobject_cast<TGenerationChangesWindow*>(modal);
                ASSERT_NE(changes, nullptr);
                shown = true;
                EXPECT_EQ(changes->windowTitle(), caption);
                EXPECT_EQ(changes->SummaryLabel->text(), U("С тех пор: добавлено 1, удалено 1, изменено 1"));
                QList<QStringList> rows;
                for (int row = 0; row < changes->FilmList->topLevelItemCount(); ++row) {
                    const QTreeWidgetItem* item = changes->FilmList->topLevelItem(row);
                    rows << QStringList({item->text(0), item->text(1), item->text(2)});
                }
                // One row per film: the deleted "Асса" with no fields, the edited "Брат 2" with
                // the field that changed, and the added "Новый".
                EXPECT_EQ(rows, (QList<QStringList>{{U("удален"), U("Асса"), ""},
                                                    {U("изменен"), U("Брат 2"), U("Русское название")},
                                                    {U("добавлен"), U("Новый"), ""}}));
                EXPECT_EQ(changes->focusWidget(), changes->FilmList);
                // Escape closes only the changes window; the backups window stays open for the
                // next way of opening.
                QTest::keyClick(changes->FilmList, Qt::Key_Escape);
                EXPECT_FALSE(changes->isVisible());
            });
            EXPECT_TRUE(shown);
            EXPECT_TRUE(window.isVisible());
        }
    });
    // No message or question at all was shown.
    EXPECT_TRUE(P.Ui.ShownItems.empty());
}

TEST_F(BackupsWindowTest, SaveAsNamesEachGenerationToTheSecondInTheFolderChosenLast)
{
    // Two more generations within one minute.
    TCatalogueBackups& backups = Main().ChangeBackups().Backups();
    // Only the first change of a run backs up, so each delete here is followed by a direct BackUp.
    // The clock is fixed at second 5, then second 40, of one minute.
    for (const int second : {5, 40}) {
        DeleteShown(0);
        backups.SetClock([second] { return QDateTime(QDate(2030, 1, 1), QTime(9, 30, second), Qt::UTC); });
        ASSERT_EQ(backups.BackUp(P.DefaultCatalogue()).Outcome(), BackupOutcome::Made);
    }
    ASSERT_TRUE(QDir(P.Folder.Path()).mkpath("copies"));
    const QString first = P.File("copies/first.dat");
    // Save As runs three times: row 0 to copies/first.dat, row 1 to copies/second.dat, and row 0
    // again to first.dat.
    P.Ui.FileAnswers = {first, P.File("copies/second.dat"), first};
    std::vector<TGeneration> generations;
    InWindow([&](TBackupsWindow& window) {
        generations = window.Generations();
        for (const int row : {0, 1, 0}) {
            window.GenerationList->setCurrentItem(window.GenerationList->topLevelItem(row));
            window.SaveAsButton->click();
        }
    });
    ASSERT_GE(generations.size(), 2u);
    const QString name = QFileInfo(P.DefaultCatalogue()).completeBaseName();
    const auto named = [&](const QString& folder, const TGeneration& generation) {
        // Each suggested name is the catalogue's base name, then the generation's moment down to
        // the second with dashes for colons, then ".dat". The two generations made within one
        // minute therefore get different names.
        return QDir::toNativeSeparators(folder + "/" + name + " " + generation.Made.toString("yyyy-MM-dd HH-mm-ss") + ".dat");
    };
    // The first suggestion is in the catalogue's own folder, as nothing was chosen yet; the next
    // two are in "copies", the folder of the last file chosen.
    EXPECT_EQ(P.Ui.Texts(Kind::SaveDialog),
              QStringList({named(QFileInfo(P.DefaultCatalogue()).absolutePath(), generations[0]),
                           named(QFileInfo(first).absolutePath(), generations[1]),
                           named(QFileInfo(first).absolutePath(), generations[0])}));
    // The third save wrote row 0's generation over first.dat.
    EXPECT_EQ(ReadBytes(first), ReadBytes(generations[0].Path));
}

TEST_F(BackupsWindowTest, RestoreKeepsTheSelectedFilmLabelsTheCopyMadeBeforeAndCtrlZTakesItBack)
{
    // After SetUp's delete, row 1 is "Зеркало". The restore brings "Асса" back, and the selection
    // must follow the film, not the row.
    SelectShownRow(Main(), 1);
    ASSERT_EQ(Cp1251ToQString(Main().SelectedRow()[ColTitle]), U("Зеркало"));
    P.Ui.YesNoAnswers = {true};
    InWindow([](TBackupsWindow& window) { window.RestoreButton->click(); });
    ASSERT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Cp1251ToQString(Main().SelectedRow()[ColTitle]), U("Зеркало"));
    EXPECT_EQ(Main().Model().rowCount(), 3);

    // The copy of the state before is labelled as such.
    InWindow([&](TBackupsWindow& window) {
        // The newest generation is the state before the restore, two films; against the restored
        // catalogue that is one film added. The older generation equals the restored catalogue.
        ASSERT_EQ(window.GenerationList->topLevelItemCount(), 2);
        EXPECT_EQ(Row(window, 0).value(3), U("перед восстановлением; добавлено 1"));
        EXPECT_EQ(Row(window, 1).value(3), U("нет изменений"));
    });

    // Ctrl+Z (the context menu's undo item) puts that state back, the film still selected, in one step.
    Main().Commands().Undo->trigger();
    // One undo puts back the two-film state and empties the undo list; it adds no generation.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Deleted);
    EXPECT_EQ(ShownColumn(Main(), ColTitle), QStringList({U("Брат"), U("Зеркало")}));
    EXPECT_EQ(Cp1251ToQString(Main().SelectedRow()[ColTitle]), U("Зеркало"));
    EXPECT_TRUE(Main().UndoItemText().isEmpty());
    EXPECT_EQ(Generations(), (QList<QByteArray>{Deleted, Original}));
    EXPECT_TRUE(P.Ui.Texts(Kind::Message).isEmpty());
}

TEST_F(BackupsWindowTest, ACatalogueWithNoGenerationsSaysSoAndOffersNothingToRestore)
{
    // The file dialog's answer `other` becomes the catalogue in use, one that was never backed up.
    const QString other = P.File("other.dat");
    WriteCatalogue(other, {Film("Один")});
    P.Ui.FileAnswers = {other};
    Main().Button6Click();
    InWindow([](TBackupsWindow& window) {
        // With no generation, the empty label shows and neither button has anything to act on.
        EXPECT_EQ(window.GenerationList->topLevelItemCount(), 0);
        EXPECT_TRUE(window.EmptyLabel->isVisible());
        EXPECT_FALSE(window.RestoreButton->isEnabled());
        EXPECT_FALSE(window.SaveAsButton->isEnabled());
    });
}

} // namespace
} // namespace kadrix::test
