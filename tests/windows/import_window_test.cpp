// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a list through the windows: "Импорт…" opens a list chosen in the open dialog, the
// import window shows what it detected and what the import will add, and the films are appended
// all at once, as one step Ctrl+Z takes back.
#include "program_fixture.h"
#include "window_helpers.h"

#include "export/csv_writer.h"
#include "export/xlsx_writer.h"
#include "settings/ini_file.h"
#include "store/file/catalogue_file.h"
#include "store/record/cp1251.h"
#include "store/file/old_catalogue.h"
#include "store/file/other_catalogue.h"
#include "support/film_builders.h"
#include "windows/main/Unit1.h"
#include "windows/import/import_command.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/import/import_window.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// A list as a spreadsheet saves it, from UTF-8 text with CR LF line ends, in Windows-1251.
QByteArray Windows1251List(const char* utf8)
{
    // Every caller passes text with bare LF line ends, so the replace below yields CR LF
    // throughout; "Сталкер\nЗеркало\n" becomes "Сталкер\r\nЗеркало\r\n" before it is turned into
    // Windows-1251 bytes.
    QString text = QString::fromUtf8(utf8);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringToCp1251(text);
}

// The field a column goes to, as its drop-down shows it.
QString MappedField(TImportWindow& window, int column)
{
    // FieldBox can give null, as for a column whose drop-down is not made; the empty string then
    // makes the caller's comparison with a field name fail instead of crashing.
    const QComboBox* box = window.FieldBox(column);
    return box ? box->currentText() : QString();
}

// Each test starts from a fresh program whose catalogue holds two films, so counts of films added
// and already there are measured against those two.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "Асса" and "Брат" are the films the imports are compared against; a list repeating one
        // of them is counted as already in the catalogue.
        WriteCatalogue(P.DefaultCatalogue(), {Film("Асса"), Film("Брат")});
        // Snapshot taken before the program starts, so tests can check that the file is unchanged
        // or is this snapshot with exactly the imported records appended.
        Original = ReadBytes(P.DefaultCatalogue());
        // The catalogue path in the settings points at the file just written, so the program works
        // on it once started.
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\nDBPath=") + P.DefaultCatalogue() + "\n");
        // Started only after the catalogue and settings files exist, since both are written before
        // the program runs.
        P.Start();
    }

    TForm1& Main() { return P.Form1(); }

    // Chooses "Импорт…" with the list at `path` answered in the open dialog, and runs `act` in the
    // import window while it is shown.
    void Import(const QString& path, const std::function<void(TImportWindow&)>& act)
    {
        // One answer queued for the open dialog that "Импорт…" shows; a second dialog in the same
        // step would find no answer left.
        P.Ui.FileAnswers = {path};
        // The second callable runs while a modal window is up; the checks that it is the import
        // command's window come first, and a failing ASSERT returns from this callable only,
        // skipping `act`. Every `act` in this file ends by clicking Import or Cancel or by a key
        // that closes the window.
        WhileModal([&] { Main().ImportCommand().Import(); }, [&](QWidget* modal) {
            ASSERT_NE(Main().ImportCommand().Window(), nullptr);
            ASSERT_EQ(modal, Main().ImportCommand().Window());
            act(*Main().ImportCommand().Window());
        });
    }

    // Writes the bytes under the given UTF-8 name in the fixture's folder, so Cyrillic file names
    // such as "фильмы.csv" can be tried.
    QString ListFile(const char* name, const QByteArray& bytes)
    {
        const QString path = P.File(QString::fromUtf8(name));
        WriteBytes(path, bytes);
        return path;
    }

    ProgramFixture P;
    QByteArray Original;
};

// The second title is quoted because it holds the separator; read correctly it stays one field,
// "Зеркало; фильм", and the list keeps four columns.
const char* const kExcelList = "Русское название;Год;Жанр;Носителей\n"
                               "Сталкер;1979;драма;2\n"
                               "\"Зеркало; фильм\";1975;драма;1\n";

TEST_F(ImportTest, AWindows1251ListWithRussianHeadersIsShownAsDetectedAndAddedAsOneStep)
{
    // A Cyrillic file name as well as Cyrillic content, so both the path and the text go through
    // detection.
    const QString list = ListFile("фильмы.csv", Windows1251List(kExcelList));
    Import(list, [&](TImportWindow& window) {
        EXPECT_EQ(window.windowTitle(), U("Импорт"));
        EXPECT_EQ(window.EncodingBox->currentText(), "Windows-1251");
        EXPECT_EQ(window.SeparatorBox->currentText(), U("точка с запятой (;)"));
        EXPECT_TRUE(window.HeaderBox->isChecked());
        // The mapping table has one row per column of the list: four captions give four rows.
        ASSERT_EQ(window.MappingTable->rowCount(), 4);
        EXPECT_EQ(MappedField(window, 0), U("Русское название"));
        EXPECT_EQ(MappedField(window, 1), U("Год"));
        EXPECT_EQ(MappedField(window, 2), U("Жанр"));
        EXPECT_EQ(MappedField(window, 3), U("Носителей"));
        // Column 1 of a mapping row shows a sample value from that list column, here the first
        // film's title.
        EXPECT_EQ(window.MappingTable->item(0, 1)->text(), U("Сталкер"));
        ASSERT_EQ(window.PreviewTable->rowCount(), 2);
        EXPECT_EQ(window.PreviewTable->item(1, ColTitle)->text(), U("Зеркало; фильм"));
        EXPECT_EQ(window.PreviewTable->item(1, ColYear)->text(), "1975");
        // Nothing is already there because neither "Сталкер" nor "Зеркало" is in the two-film
        // catalogue, so both are counted as to be added.
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 2. Уже есть в базе: 0 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        window.ImportButton->click();
    });

    TFilmRecord stalker;
    stalker.Title = Cp1251("Сталкер");
    stalker.Year = "1979";
    stalker.Genre = Cp1251("драма");
    stalker.Media = 2;
    // Copied from "Сталкер" so the genre "драма" carries over; only title, year and media count
    // differ for the second film.
    TFilmRecord mirror = stalker;
    mirror.Title = Cp1251("Зеркало; фильм");
    mirror.Year = "1975";
    mirror.Media = 1;
    // The films are appended after the existing records, in list order, and nothing before them is
    // rewritten.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({stalker, mirror}));
    // Two films already there plus two imported give four rows.
    EXPECT_EQ(Main().Model().rowCount(), 4);
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (2 фильма)"));
    EXPECT_TRUE(P.Ui.Texts(Kind::Message).isEmpty());
    EXPECT_TRUE(P.Ui.Texts(Kind::Error).isEmpty());
    // The first thing shown is the open dialog, whose caption is its filter of file kinds in pairs
    // of name and pattern.
    EXPECT_EQ(P.Ui.ShownItems.front().Caption, U("Таблицы|*.csv;*.tsv;*.txt;*.xlsx;*.xls;*.ods|Книги Excel и LibreOffice|"
                                                 "*.xlsx;*.xls;*.ods|Базы Kadrix|*.dat|Все файлы|*.*"));

    // One undo removes both films, restoring the file byte for byte and the two rows, because the
    // import was one step.
    Main().UndoLastChange();
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Main().Model().rowCount(), 2);
}

TEST_F(ImportTest, TheSameListImportedAgainAddsNothingUnlessThePersonSaysSo)
{
    const QString list = ListFile("films.csv", Windows1251List(kExcelList));
    Import(list, [](TImportWindow& window) { window.ImportButton->click(); });
    // The catalogue after the first import; the second run, cancelled, must leave exactly this.
    const QByteArray once = ReadBytes(P.DefaultCatalogue());

    Import(list, [](TImportWindow& window) {
        // Both films now match ones in the catalogue, so with the default "пропустить" nothing
        // would be added and Import is turned off.
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 0. Уже есть в базе: 2 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        EXPECT_FALSE(window.ImportButton->isEnabled());
        // The second choice for films already there adds them anyway: the summary then counts 2 to
        // add and 2 already there, and Import is enabled again.
        window.ExistingBox->setCurrentIndex(1);
        EXPECT_TRUE(window.SummaryLabel->text().startsWith(U("Будет добавлено: 2. Уже есть в базе: 2 (добавить).")));
        EXPECT_TRUE(window.ImportButton->isEnabled());
        window.CancelButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), once);
}

TEST_F(ImportTest, AListThatCannotBeReadSaysWhyAndOffersNoImport)
{
    // Each case pairs a file with the exact reason the summary must give; the catalogue must stay
    // untouched across all of them.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"empty.csv", "", "Файл пуст: в нём нет ни одного фильма"},
        {"quote.csv", Windows1251List("Название;Год\nСталкер;1979\n\"Зеркало;1975\n"), "Кавычка в строке 3 не закрыта"},
        {"wide.csv", "Фильм" + QByteArray(";").repeated(1000) + "\r\n",
         "Столбцов в файле: 1\u00a0001, а загрузить можно не больше 1\u00a0000"},
        {"binary.csv", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), "Это не таблица: в файле есть двоичные данные"},
    };
    // Every case opens its own import window and cancels it; the name streamed after each check
    // labels which file failed.
    for (const auto& c : cases) {
        Import(ListFile(c.name, c.bytes), [&](TImportWindow& window) {
            EXPECT_EQ(window.SummaryLabel->text(), U(c.said)) << c.name;
            EXPECT_FALSE(window.ImportButton->isEnabled()) << c.name;
            window.CancelButton->click();
        });
    }
    // Not one of the unreadable lists wrote to the catalogue or left a step to undo.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_TRUE(Main().UndoItemText().isEmpty());
}

TEST_F(ImportTest, AListInAnotherEncodingReadAsUtf16SaysSoNotThatItHasOneColumn)
{
    Import(ListFile("films.csv", Windows1251List(kExcelList)), [](TImportWindow& window) {
        // Switching the encoding re-reads the list: bytes that are not UTF-16 give a message
        // naming the encoding, an empty mapping table and a disabled Import, not a one-column
        // list.
        window.EncodingBox->setCurrentIndex(window.EncodingBox->findText("UTF-16"));
        EXPECT_EQ(window.SummaryLabel->text(), U("Файл не в кодировке UTF-16: выберите другую кодировку"));
        EXPECT_FALSE(window.ImportButton->isEnabled());
        EXPECT_EQ(window.MappingTable->rowCount(), 0);
        // Going back to Windows-1251 reads the list again and enables Import, so the choice is not
        // stuck after a failed encoding.
        window.EncodingBox->setCurrentIndex(window.EncodingBox->findText("Windows-1251"));
        EXPECT_TRUE(window.ImportButton->isEnabled());
        window.CancelButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}

TEST_F(ImportTest, AListOfTitlesAloneIsImportedAsTitles)
{
    // A list of bare titles, one per line: the header box is off because the first line is a film,
    // and its one column maps to the title.
    Import(ListFile("titles.txt", Windows1251List("Сталкер\nЗеркало\n")), [](TImportWindow& window) {
        EXPECT_FALSE(window.HeaderBox->isChecked());
        ASSERT_EQ(window.MappingTable->rowCount(), 1);
        EXPECT_EQ(MappedField(window, 0), U("Русское название"));
        EXPECT_TRUE(window.SummaryLabel->text().contains(U("Будет добавлено: 2.")));
        window.ImportButton->click();
    });
    TFilmRecord stalker;
    stalker.Title = Cp1251("Сталкер");
    // The list has no media column, yet the expected records carry a media count of 1.
    stalker.Media = 1;
    TFilmRecord mirror = stalker;
    mirror.Title = Cp1251("Зеркало");
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({stalker, mirror}));
}

TEST_F(ImportTest, AListWithoutAHeaderRowHasItsColumnsGuessedAndTheSummarySaysSo)
{
    // No header row: the columns must be guessed from the values, a title, a four-digit year and a
    // name.
    const QString list = ListFile("films.csv", Windows1251List("Кин-дза-дза!;1986;Георгий Данелия\n"
                                                               "Брат;1997;Алексей Балабанов\n"));
    Import(list, [](TImportWindow& window) {
        EXPECT_FALSE(window.HeaderBox->isChecked());
        ASSERT_EQ(window.MappingTable->rowCount(), 3);
        EXPECT_EQ(MappedField(window, 0), U("Русское название"));
        EXPECT_EQ(MappedField(window, 1), U("Год"));
        // The third column gets no guess and is left unloaded until the person picks a field for
        // it.
        EXPECT_EQ(MappedField(window, 2), U("Не загружать"));
        EXPECT_EQ(window.SummaryLabel->text(), U("Поля столбцов угаданы по их содержимому: проверьте их. Будет добавлено: 2. "
                                                 "Уже есть в базе: 0 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        // A field the person chooses is no guess.
        window.FieldBox(2)->setCurrentIndex(window.FieldBox(2)->findText(U("Режиссер")));
        // Once the person picks a field, the note that fields were guessed leaves the summary,
        // which then starts with the count to add.
        EXPECT_TRUE(window.SummaryLabel->text().startsWith(U("Будет добавлено: 2.")));
        window.ImportButton->click();
    });
    TFilmRecord kinDzaDza;
    kinDzaDza.Title = Cp1251("Кин-дза-дза!");
    kinDzaDza.Year = "1986";
    kinDzaDza.Director = Cp1251("Георгий Данелия");
    kinDzaDza.Media = 1;
    // Copied from the first film so its media count of 1 carries over; title, year and director
    // are replaced.
    TFilmRecord brother = kinDzaDza;
    brother.Title = Cp1251("Брат");
    brother.Year = "1997";
    brother.Director = Cp1251("Алексей Балабанов");
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({kinDzaDza, brother}));
}

TEST_F(ImportTest, EnterImportsFromAnywhereButAnOpenDropDownAndEscapeCancels)
{
    const QString list = ListFile("films.csv", Windows1251List(kExcelList));
    const struct {
        const char* What;
        std::function<QWidget*(TImportWindow&)> Focus;
        Qt::Key Key;
        bool Imported;
    } cases[] = {
        {"Escape in the encoding", [](TImportWindow& w) { return w.EncodingBox; }, Qt::Key_Escape, false},
        {"Escape in a column's field", [](TImportWindow& w) { return w.FieldBox(1); }, Qt::Key_Escape, false},
        {"Escape in the preview", [](TImportWindow& w) { return w.PreviewTable; }, Qt::Key_Escape, false},
        {"Enter in the encoding", [](TImportWindow& w) { return w.EncodingBox; }, Qt::Key_Return, true},
        {"Enter on the header box", [](TImportWindow& w) { return w.HeaderBox; }, Qt::Key_Return, true},
        {"Enter in a column's field", [](TImportWindow& w) { return w.FieldBox(3); }, Qt::Key_Return, true},
        {"Enter in the preview", [](TImportWindow& w) { return w.PreviewTable; }, Qt::Key_Enter, true},
        {"Enter in the choice for films already there", [](TImportWindow& w) { return w.ExistingBox; }, Qt::Key_Enter, true},
    };
    // Each key case runs on a fresh copy of the two-film catalogue, so an import in one case does
    // not turn the next one's films into ones already there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        WriteBytes(P.DefaultCatalogue(), Original);
        // The main form's creation runs again after the file is restored, so the program works on
        // the restored catalogue.
        Main().FormCreate();
        bool shownAfter = true;
        Import(list, [&](TImportWindow& window) {
            // Import is the window's default button, which is how Enter from any focused control
            // imports.
            EXPECT_TRUE(window.ImportButton->isDefault());
            QWidget* focus = c.Focus(window);
            // Focus as Tab would give it, so the control is in the state it has when reached by
            // keyboard.
            focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focus, c.Key);
            // Read while the window is still being handled; either key must have closed it.
            shownAfter = window.isVisible();
        });
        EXPECT_FALSE(shownAfter);
        // Enter adds both films of the list, two records' worth of bytes; Escape adds none. Both
        // Return and the keypad's Enter are tried.
        EXPECT_EQ(ReadBytes(P.DefaultCatalogue()).size(), Original.size() + (c.Imported ? 2 : 0) * kFilmRecordSize);
    }

    // In an open drop-down Enter chooses the entry and the window stays.
    WriteBytes(P.DefaultCatalogue(), Original);
    Main().FormCreate();
    Import(list, [&](TImportWindow& window) {
        window.ExistingBox->setFocus(Qt::TabFocusReason);
        // With the drop-down's list open, Enter belongs to the list: Down then Return picks the
        // second entry, closes the popup, and the window stays up.
        window.ExistingBox->showPopup();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(window.ExistingBox->view(), Qt::Key_Down);
        QTest::keyClick(window.ExistingBox->view(), Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.ExistingBox->currentIndex(), 1);
        // Cancel after changing the choice must still leave the catalogue unchanged.
        window.CancelButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}

TEST_F(ImportTest, TheListsColumnsAndPreviewStartAtTheTopWhenTheWindowOpensAgain)
{
    // A title column plus 39 more makes 40 columns, enough for both tables to need scrolling.
    QByteArray header = "Название";
    QByteArray row = "Сталкер";
    for (int column = 1; column < 40; ++column) {
        header += ";Столбец " + QByteArray::number(column);
        row += ";" + QByteArray::number(column);
    }
    const QString list = ListFile("wide.csv", header + "\r\n" + row + "\r\n");
    // Opened twice: the second time checks that the scrolling left by the first window is not
    // kept.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        Import(list, [&](TImportWindow& window) {
            EXPECT_EQ(window.MappingTable->verticalScrollBar()->value(), 0);
            EXPECT_EQ(window.PreviewTable->horizontalScrollBar()->value(), 0);
            // Column 2 of a mapping row holds the field drop-down; it exists for the first column
            // when the list opens at the top.
            EXPECT_NE(window.MappingTable->cellWidget(0, 2), nullptr) << "the first column's field in view";
            // Both tables are scrolled to their far ends before cancelling, so the next opening
            // has something to reset.
            window.MappingTable->scrollToBottom();
            window.PreviewTable->horizontalScrollBar()->setValue(window.PreviewTable->horizontalScrollBar()->maximum());
            EXPECT_GT(window.MappingTable->verticalScrollBar()->value(), 0);
            EXPECT_NE(window.MappingTable->cellWidget(39, 2), nullptr) << "the last column's field in view";
            window.CancelButton->click();
        });
    }
}

TEST_F(ImportTest, EachCaptionOfThePreviewFitsItsColumn)
{
    Import(ListFile("films.csv", Windows1251List(kExcelList)), [](TImportWindow& window) {
        // Checks each preview caption against the header's own size hint and against the caption's
        // text width plus 8 pixels of room.
        const QHeaderView* header = window.PreviewTable->horizontalHeader();
        for (int column = 0; column < kColumnCount; ++column) {
            const QString caption = window.PreviewTable->horizontalHeaderItem(column)->text();
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << caption.toStdString();
            EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(caption) + 8)
                << caption.toStdString();
        }
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, AListOfAThousandColumnsOpensWithTheFieldsInViewAndTabReachesEveryOne)
{
    // 1000 columns is the most a list may have; "wide.csv" with 1001 is refused.
    constexpr int kColumns = 1000;
    QByteArray header = "Название;Год";
    QByteArray row = "Сталкер;1979";
    for (int column = 2; column < kColumns; ++column) {
        header += ";x" + QByteArray::number(column);
        row += ";" + QByteArray::number(column);
    }
    Import(ListFile("wide.csv", header + "\r\n" + row + "\r\n"), [&](TImportWindow& window) {
        ASSERT_EQ(window.MappingTable->rowCount(), kColumns);
        // Drop-downs exist only for rows in view, at most 20 at a time; the other rows show their
        // field as plain text, which the next two checks read.
        EXPECT_LE(window.MappingTable->findChildren<QComboBox*>().size(), 20) << "drop-downs made for the columns in view";
        EXPECT_EQ(window.MappingTable->item(1, 2)->text(), U("Год"));
        // The columns named x2 to x999 match no field and are not loaded.
        EXPECT_EQ(window.MappingTable->item(kColumns - 1, 2)->text(), U("Не загружать"));

        window.HeaderBox->setFocus(Qt::TabFocusReason);
        for (int column = 0; column < kColumns; ++column) {
            // Each Tab moves from one column's drop-down to the next, scrolling the table so a
            // drop-down is made for the row reached.
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            ASSERT_EQ(window.focusWidget(), window.MappingTable->cellWidget(column, 2)) << column;
            // The drop-downs scrolled away go, as they would between two keys.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_LE(window.MappingTable->findChildren<QComboBox*>().size(), 20) << column;
        }
        // After the last column is reached the table is scrolled almost to its bottom, past row
        // 980.
        EXPECT_GT(window.MappingTable->verticalScrollBar()->value(), kColumns - 20);
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        // Tab past the last column leaves the mapping table for the preview; Backtab returns to
        // the last drop-down, then the one before it.
        EXPECT_EQ(window.focusWidget(), window.PreviewTable);
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(window.focusWidget(), window.MappingTable->cellWidget(kColumns - 1, 2));
        QTest::keyClick(window.focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(window.focusWidget(), window.MappingTable->cellWidget(kColumns - 2, 2));

        // A field chosen far down the list keeps the list where it is.
        const int place = window.MappingTable->verticalScrollBar()->value();
        auto* last = qobject_cast<QComboBox*>(window.MappingTable->cellWidget(kColumns - 1, 2));
        // The values in column c are the number c, so mapping the last column to the comment puts
        // "999" in the preview's comment, and the table does not jump.
        last->setCurrentIndex(last->findText(U("Комментарий")));
        EXPECT_EQ(window.MappingTable->verticalScrollBar()->value(), place);
        EXPECT_EQ(window.PreviewTable->item(0, ColComment)->text(), QString::number(kColumns - 1));
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, AFieldChosenForAColumnIsRememberedForTheNextListWithTheSameHeaderRow)
{
    const QByteArray header = Windows1251List("Название;Полка\n");
    // The second column, "Полка", matches no field and starts unloaded until the person maps it to
    // the comment.
    Import(ListFile("first.csv", header + Windows1251List("Сталкер;A1\n")), [](TImportWindow& window) {
        EXPECT_EQ(MappedField(window, 1), U("Не загружать"));
        auto* shelf = qobject_cast<QComboBox*>(window.MappingTable->cellWidget(1, 2));
        ASSERT_NE(shelf, nullptr);
        shelf->setCurrentIndex(shelf->findText(U("Комментарий")));
        EXPECT_EQ(window.PreviewTable->item(0, ColComment)->text(), "A1");
        window.ImportButton->click();
    });
    // Same header row, other films: the field chosen for "Полка" in the first import is chosen
    // again, and the preview fills the comment from it.
    Import(ListFile("second.csv", header + Windows1251List("Зеркало;B2\n")), [](TImportWindow& window) {
        EXPECT_EQ(MappedField(window, 1), U("Комментарий"));
        EXPECT_EQ(window.PreviewTable->item(0, ColComment)->text(), "B2");
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, AnotherKadrixCatalogueAddsTheFilmsThisOneHasNot)
{
    const QString other = P.File("other.dat");
    TFilmRecord stalker = Film("Сталкер", "Stalker", "DVD");
    stalker.Media = 3;
    // Four records: one matching a film in the catalogue, one empty, and two new, with "Сталкер"
    // holding a media count of 3.
    WriteCatalogue(other, {Film("Асса"), TFilmRecord{}, stalker, Film("Зеркало")});
    Import(other, [](TImportWindow& window) {
        // A catalogue has fixed fields, so the encoding and column mapping are hidden and only the
        // preview is shown.
        EXPECT_TRUE(window.EncodingBox->isHidden());
        EXPECT_TRUE(window.MappingTable->isHidden());
        EXPECT_FALSE(window.PreviewTable->isHidden());
        // Two rows: the empty record is dropped and "Асса" is counted as already there.
        ASSERT_EQ(window.PreviewTable->rowCount(), 2);
        EXPECT_EQ(window.PreviewTable->item(0, ColTitle)->text(), U("Сталкер"));
        EXPECT_EQ(window.PreviewTable->item(0, ColMedia)->text(), "3");
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 2. Уже есть в базе: 1 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        window.ImportButton->click();
    });
    // The two new films are appended in the other catalogue's order, keeping "Сталкер"'s media
    // count of 3.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({stalker, Film("Зеркало")}));
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (2 фильма)"));

    // A list afterwards shows its choices again.
    Import(ListFile("list.csv", Windows1251List(kExcelList)), [](TImportWindow& window) {
        EXPECT_FALSE(window.EncodingBox->isHidden());
        EXPECT_FALSE(window.MappingTable->isHidden());
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, AFileOfOtherBytesNamedLikeACatalogueIsShownOnlyWhenThePersonSaysSoAfterBeingTold)
{
    // A fixed seed gives the same bytes on every run, enough for 300 records.
    std::mt19937 random(5);
    QByteArray noise(300 * kFilmRecordSize, Qt::Uninitialized);
    for (char& byte : noise)
        byte = char(random());
    const QString path = ListFile("noise.dat", noise);
    // The count of records read from the noise is asked of the same reader the import uses, and
    // the question names it twice, as the damaged-looking records out of all records.
    const int records = ReadOtherCatalogue(path).Rows.Count();
    ASSERT_GT(records, 250);
    const QString question = U("Записей, похожих на повреждённые: ") + QString::number(records) + U(" из ")
        + QString::number(records) + U(". Возможно, это не база Kadrix. Всё равно импортировать?");

    P.Ui.FileAnswers = {path};
    // The first answer to the question is no.
    P.Ui.YesNoAnswers = {false};
    // A window shown all the same is closed, so that the test goes on to say so.
    QTimer closer;
    closer.setSingleShot(true);
    bool shown = false;
    // Fires once control reaches the event loop; if a modal window is up then, it is closed so
    // that Import returns and the test can report it.
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    closer.start(0);
    Main().ImportCommand().Import();
    // Stopped in case no event loop ran while Import did.
    closer.stop();
    // The question is asked once, with the count, and after "no" no window is shown.
    EXPECT_EQ(P.Ui.Texts(Kind::Question), QStringList{question});
    EXPECT_FALSE(shown);

    P.Ui.YesNoAnswers = {true};
    Import(path, [&](TImportWindow& window) {
        // With "yes" the window opens on the noise; the preview shows at most 100 rows.
        EXPECT_EQ(window.PreviewTable->rowCount(), std::min(records, 100));
        window.CancelButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}

TEST_F(ImportTest, ALargeListWithFewRowsInItsFirstMegabyteIsImportedWhole)
{
    QByteArray list = "Title;Year;Comment\r\n";
    // Each row carries a 17 KiB comment, so 1100 rows make a file of about 19 MB, larger than the
    // size the list is read whole at once.
    const QByteArray plot(17 * 1024, 'p');
    for (int film = 1; film <= 1100; ++film)
        list += "Film " + QByteArray::number(film) + ";1999;" + plot + "\r\n";
    ASSERT_GT(list.size(), TListImport::kWholeAtOnceBytes);
    Import(ListFile("plots.csv", list), [](TImportWindow& window) {
        // Only the first 100 rows are previewed, and the summary says its counts come from them,
        // the file being read whole at import.
        EXPECT_EQ(window.PreviewTable->rowCount(), 100);
        EXPECT_TRUE(window.SummaryLabel->text().startsWith(U("В первых 100 строках (файл будет прочитан целиком при импорте): ")))
            << window.SummaryLabel->text().toStdString();
        window.ImportButton->click();
    });
    // All 1100 films are added to the two already there, not only the previewed ones; the undo
    // text shows 1100 with a non-breaking space.
    EXPECT_EQ(Main().Model().rowCount(), 2 + 1100);
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (1\u00A0100 фильмов)"));
}

TEST_F(ImportTest, ACatalogueOfTheOldRecordFormatAddsItsFilmsWithTheNewerFieldsEmpty)
{
    TOldFilmRecord solaris;
    solaris.Title = W("Солярис");
    solaris.OrigTitle = "Solaris";
    solaris.Year = "1972";
    solaris.Comment = W("две серии");
    solaris.Media = 2;
    // A record whose only field is a genre, with no title; it is not among the two films shown.
    TOldFilmRecord deleted;
    deleted.Genre = W("драма");
    const TOldFilmRecord assa = Film("Асса");   // its newer fields lost, so no film of the catalogue
    QByteArray oldBytes;
    for (const TOldFilmRecord& record : {solaris, deleted, assa}) {
        const auto bytes = EncodeOldFilmRecord(record);
        oldBytes.append(bytes.data(), bytes.size());
    }
    const QString other = P.File("old.dat");
    WriteBytes(other, oldBytes);
    Import(other, [](TImportWindow& window) {
        EXPECT_TRUE(window.PathLabel->text().startsWith(U("База старого формата: ")));
        ASSERT_EQ(window.PreviewTable->rowCount(), 2);
        EXPECT_EQ(window.PreviewTable->item(0, ColTitle)->text(), U("Солярис"));
        window.ImportButton->click();
    });
    // Both films with titles are appended, each as the old-record conversion gives it, with the
    // newer fields empty.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({ConvertOldRecord(solaris), ConvertOldRecord(assa)}));
}

TEST_F(ImportTest, AListOrWorkbookExportedWithEveryColumnComesBackAsTheSameRecords)
{
    // Every field full, with separators, quotes, line breaks and texts a spreadsheet would run.
    QList<TFilmRecord> films;
    // Six titles, each a text a spreadsheet might change or split: separators, quotes, a leading
    // apostrophe, a line break, a leading zero and repeated spaces.
    for (const char* title : {"=1+1", "Мастер; \"и\" Маргарита", "'=уже текст", "@Сталкер\r\nвторая строка",
                              "0700", "_x0041_ и  двойной  пробел "}) {
        TFilmRecord film = Film(title, "-original", "DVD");
        // Every empty text field is filled to its full capacity with Cyrillic letters, a separator
        // and a quote, so any cut or wrongly quoted field shows.
        for (const TFilmField& field : kFilmFields) {
            if (!field.IsMedia() && (film.*field.Text).isEmpty())
                film.*field.Text = Cp1251("ёЁ;\"").repeated(field.Capacity).left(field.Capacity);
        }
        // The largest value a byte holds, so the media count cannot pass by being clipped.
        film.Media = 255;
        films << film;
    }
    const QString source = P.File("source.dat");
    WriteCatalogue(source, films);
    TExportPage page;
    // All columns exported in their own order, under the captions the import maps back to fields.
    page.ExportColumns.resize(kColumnCount);
    std::iota(page.ExportColumns.begin(), page.ExportColumns.end(), 0);
    for (int column = 0; column < kColumnCount; ++column)
        page.HeaderCaptions << ColumnCaption(column);
    const TCatalogueRows rows = LoadCatalogue(source).Rows;
    // Rows exported in catalogue order, so the imported records line up with `films`.
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    ASSERT_TRUE(WriteCsvList(P.File("films.csv"), page, rows, order));
    ASSERT_TRUE(WriteXlsxList(P.File("films.xlsx"), page, rows, order));
    // The same records, but that a line break is one space.
    QList<TFilmRecord> expected = films;
    // The fourth title held a line break, which comes back as one space; every other record is
    // expected unchanged.
    expected[3].Title = Cp1251("@Сталкер вторая строка");

    for (const char* list : {"films.csv", "films.xlsx"}) {
        SCOPED_TRACE(list);
        const QString empty = P.File("empty.dat");
        // Each list is imported into an empty catalogue opened for it, so the result must be
        // exactly the expected records.
        WriteBytes(empty, {});
        Main().OpenCatalogue(empty);
        Import(P.File(list), [](TImportWindow& window) {
            // The encoding control is shown for the text list and hidden for the workbook.
            EXPECT_EQ(window.EncodingBox->isVisibleTo(&window), !window.List().IsWorkbook());
            EXPECT_TRUE(window.HeaderBox->isChecked());
            for (int column = 0; column < kColumnCount; ++column)
                EXPECT_EQ(MappedField(window, column), Cp1251ToQString(ColumnCaption(column))) << column;
            window.ImportButton->click();
        });
        EXPECT_EQ(ReadBytes(empty), CatalogueBytes(expected));
    }
}

TEST_F(ImportTest, AWorkbookOpensAtItsFirstSheetWithDataWithASheetChoiceInPlaceOfEncodingAndSeparator)
{
    // The workbook has three sheets; it opens on "Фильмы", skipping the sheet before it, which is
    // empty.
    Import(QStringLiteral(KADRIX_IMPORT_FIXTURES "/calc-workbook.xlsx"), [](TImportWindow& window) {
        EXPECT_TRUE(window.SheetBox->isVisibleTo(&window));
        for (QWidget* control : {static_cast<QWidget*>(window.EncodingBox), static_cast<QWidget*>(window.SeparatorBox)})
            EXPECT_FALSE(control->isVisibleTo(&window));
        EXPECT_EQ(window.SheetBox->count(), 3);
        EXPECT_EQ(window.SheetBox->currentText(), U("Фильмы"));
        EXPECT_EQ(window.SheetBox->accessibleName(), U("Лист"));
        // The sheet choice takes focus, standing where the encoding would be for a text list.
        EXPECT_EQ(window.focusWidget(), window.SheetBox);
        EXPECT_TRUE(window.HeaderBox->isChecked());
        EXPECT_EQ(MappedField(window, 0), U("Русское название"));
        EXPECT_EQ(MappedField(window, 4), U("Размер"));
        ASSERT_EQ(window.PreviewTable->rowCount(), 4);
        // A size stored as text keeps its leading zero, and a date is shown as day, month and
        // year.
        EXPECT_EQ(window.PreviewTable->item(1, ColSize)->text(), "0700");
        EXPECT_EQ(window.PreviewTable->item(2, ColComment)->text(), "14.03.1999");

        // Another sheet is another list: its own header row and columns.
        window.SheetBox->setCurrentIndex(2);
        ASSERT_EQ(window.MappingTable->rowCount(), 2);
        EXPECT_EQ(window.MappingTable->item(0, 0)->text(), U("Название"));
        EXPECT_EQ(window.PreviewTable->rowCount(), 1);
        // The empty one says so.
        window.SheetBox->setCurrentIndex(0);
        EXPECT_EQ(window.SummaryLabel->text(), U("Файл пуст: в нём нет ни одного фильма"));
        EXPECT_FALSE(window.ImportButton->isEnabled());
        window.SheetBox->setCurrentIndex(1);
        EXPECT_TRUE(window.SummaryLabel->text().startsWith(U("Будет добавлено: 4.")));
        window.ImportButton->click();
    });
    // Four films from the chosen sheet added to the two already there make six; one undo restores
    // the original bytes.
    EXPECT_EQ(Main().Model().rowCount(), 6);
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (4 фильма)"));
    Main().UndoLastChange();
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);

    // A list opened after the workbook has its encoding and separator again.
    Import(ListFile("films.csv", Windows1251List(kExcelList)), [](TImportWindow& window) {
        // After the workbook, a text list hides the sheet choice and shows the encoding again.
        EXPECT_FALSE(window.SheetBox->isVisibleTo(&window));
        EXPECT_TRUE(window.EncodingBox->isVisibleTo(&window));
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, AWorkbookThatCannotBeReadSaysItIsDamagedOrProtected)
{
    QByteArray cut = ReadBytes(QStringLiteral(KADRIX_IMPORT_FIXTURES "/calc-workbook.xlsx"));
    // Half a workbook cannot be read; the reason is shown directly after the open dialog, with no
    // import window, and the catalogue stays as it was.
    cut.truncate(cut.size() / 2);
    const QString path = ListFile("фильмы.xlsx", cut);
    P.Ui.FileAnswers = {path};
    Main().ImportCommand().Import();
    ASSERT_FALSE(P.Ui.ShownItems.empty());
    const ScriptedUi::Shown& shown = P.Ui.ShownItems.back();
    EXPECT_EQ(shown.Text, U("Файл повреждён или защищён паролем: ") + path);
    // The details under the message are not empty.
    EXPECT_FALSE(shown.Details.isEmpty());
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}

#ifndef _WIN32
// The disk fills part-way through the films: the box names the catalogue and, in its details, the
// system's reason for the write it refused (not an unknown error); the catalogue is as it was.
TEST_F(ImportTest, AnImportOntoAFullDiskNamesTheSystemsReason)
{
    QByteArray rows = "Русское название;Год\n";
    // Two hundred films, far more than the space the file size limit below leaves.
    for (int i = 0; i < 200; ++i)
        rows += "Фильм " + QByteArray::number(i) + ";2000\n";
    const QString list = ListFile("films.csv", Windows1251List(rows.constData()));
    {
        // Room for the backup of the small catalogue and some 40 films more.
        const FileSizeLimit limit(rlim_t(Original.size()) + 20000);
        Import(list, [](TImportWindow& window) { window.ImportButton->click(); });
    }
    ASSERT_FALSE(P.Ui.ShownItems.empty());
    const ScriptedUi::Shown& shown = P.Ui.ShownItems.back();
    EXPECT_EQ(shown.Text, U("Не удалось записать файл ") + P.DefaultCatalogue());
    // Writing past the process's file size limit fails with EFBIG, and the details give that
    // system reason's text.
    EXPECT_EQ(shown.Details, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // The catalogue is back to its original bytes though part of the films had been written.
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}
#endif

} // namespace
} // namespace kadrix::test
