// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a list through the windows: "Импорт…" opens a list chosen in the open dialog, the
// import window shows what it detected and what the import will add, and the films are appended
// all at once, as one step Ctrl+Z takes back.
#include "program_fixture.h"
#include "window_helpers.h"

#include "export/csv_writer.h"
#include "settings/ini_file.h"
#include "store/catalogue_file.h"
#include "store/cp1251.h"
#include "store/old_catalogue.h"
#include "support/film_builders.h"
#include "windows/Unit1.h"
#include "windows/catalogue_table_model.h"
#include "windows/import_window.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

// A list as a spreadsheet saves it, from UTF-8 text with CR LF line ends, in Windows-1251.
QByteArray Windows1251List(const char* utf8)
{
    QString text = QString::fromUtf8(utf8);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QStringToCp1251(text);
}

QString MappedField(const TImportWindow& window, int column)
{
    const auto* box = qobject_cast<QComboBox*>(window.MappingTable->cellWidget(column, 2));
    return box ? box->currentText() : QString();
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteCatalogue(P.DefaultCatalogue(), {Film("Асса"), Film("Брат")});
        Original = ReadBytes(P.DefaultCatalogue());
        P.WriteIni(QStringLiteral("[Prefs]\nconfirm=0\nDBPath=") + P.DefaultCatalogue() + "\n");
        P.Start();
    }

    TForm1& Main() { return P.Form1(); }

    // Chooses "Импорт…" with the list at `path` answered in the open dialog, and runs `act` in the
    // import window while it is shown.
    void Import(const QString& path, const std::function<void(TImportWindow&)>& act)
    {
        P.Ui.FileAnswers = {path};
        WhileModal([&] { Main().ImportClick(); }, [&](QWidget* modal) {
            ASSERT_NE(Main().ImportWindow(), nullptr);
            ASSERT_EQ(modal, Main().ImportWindow());
            act(*Main().ImportWindow());
        });
    }

    QString ListFile(const char* name, const QByteArray& bytes)
    {
        const QString path = P.File(QString::fromUtf8(name));
        WriteBytes(path, bytes);
        return path;
    }

    ProgramFixture P;
    QByteArray Original;
};

const char* const kExcelList = "Русское название;Год;Жанр;Носителей\n"
                               "Сталкер;1979;драма;2\n"
                               "\"Зеркало; фильм\";1975;драма;1\n";

TEST_F(ImportTest, AWindows1251ListWithRussianHeadersIsShownAsDetectedAndAddedAsOneStep)
{
    const QString list = ListFile("фильмы.csv", Windows1251List(kExcelList));
    Import(list, [&](TImportWindow& window) {
        EXPECT_EQ(window.windowTitle(), U("Импорт"));
        EXPECT_EQ(window.EncodingBox->currentText(), "Windows-1251");
        EXPECT_EQ(window.SeparatorBox->currentText(), U("точка с запятой (;)"));
        EXPECT_TRUE(window.HeaderBox->isChecked());
        ASSERT_EQ(window.MappingTable->rowCount(), 4);
        EXPECT_EQ(MappedField(window, 0), U("Русское название"));
        EXPECT_EQ(MappedField(window, 1), U("Год"));
        EXPECT_EQ(MappedField(window, 2), U("Жанр"));
        EXPECT_EQ(MappedField(window, 3), U("Носителей"));
        EXPECT_EQ(window.MappingTable->item(0, 1)->text(), U("Сталкер"));
        ASSERT_EQ(window.PreviewTable->rowCount(), 2);
        EXPECT_EQ(window.PreviewTable->item(1, ColTitle)->text(), U("Зеркало; фильм"));
        EXPECT_EQ(window.PreviewTable->item(1, ColYear)->text(), "1975");
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 2. Уже есть в базе: 0 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        window.ImportButton->click();
    });

    TFilmRecord stalker;
    stalker.Title = Cp1251("Сталкер");
    stalker.Year = "1979";
    stalker.Genre = Cp1251("драма");
    stalker.Media = 2;
    TFilmRecord mirror = stalker;
    mirror.Title = Cp1251("Зеркало; фильм");
    mirror.Year = "1975";
    mirror.Media = 1;
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({stalker, mirror}));
    EXPECT_EQ(Main().Model().rowCount(), 4);
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (2 фильма)"));
    EXPECT_TRUE(P.Ui.Texts(Kind::Message).isEmpty());
    EXPECT_TRUE(P.Ui.Texts(Kind::Error).isEmpty());
    EXPECT_EQ(P.Ui.ShownItems.front().Caption, U("Таблицы|*.csv;*.tsv;*.txt|Базы Kadrix|*.dat|Все файлы|*.*"));

    Main().UndoLastChange();
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_EQ(Main().Model().rowCount(), 2);
}

TEST_F(ImportTest, TheSameListImportedAgainAddsNothingUnlessThePersonSaysSo)
{
    const QString list = ListFile("films.csv", Windows1251List(kExcelList));
    Import(list, [](TImportWindow& window) { window.ImportButton->click(); });
    const QByteArray once = ReadBytes(P.DefaultCatalogue());

    Import(list, [](TImportWindow& window) {
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 0. Уже есть в базе: 2 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        EXPECT_FALSE(window.ImportButton->isEnabled());
        window.ExistingBox->setCurrentIndex(1);
        EXPECT_TRUE(window.SummaryLabel->text().startsWith(U("Будет добавлено: 2. Уже есть в базе: 2 (добавить).")));
        EXPECT_TRUE(window.ImportButton->isEnabled());
        window.CancelButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), once);
}

TEST_F(ImportTest, AListThatCannotBeReadSaysWhyAndOffersNoImport)
{
    const struct {
        const char* name;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"empty.csv", "", "Файл пуст: в нём нет ни одного фильма"},
        {"quote.csv", Windows1251List("Название;Год\nСталкер;1979\n\"Зеркало;1975\n"), "Кавычка в строке 3 не закрыта"},
        {"one column.csv", Windows1251List("Сталкер\nЗеркало\n"), "В файле один столбец: выберите другой разделитель"},
        {"binary.csv", QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0", 16), "Это не таблица: в файле есть двоичные данные"},
    };
    for (const auto& c : cases) {
        Import(ListFile(c.name, c.bytes), [&](TImportWindow& window) {
            EXPECT_EQ(window.SummaryLabel->text(), U(c.said)) << c.name;
            EXPECT_FALSE(window.ImportButton->isEnabled()) << c.name;
            window.CancelButton->click();
        });
    }
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
    EXPECT_TRUE(Main().UndoItemText().isEmpty());
}

TEST_F(ImportTest, AFieldChosenForAColumnIsRememberedForTheNextListWithTheSameHeaderRow)
{
    const QByteArray header = Windows1251List("Название;Полка\n");
    Import(ListFile("first.csv", header + Windows1251List("Сталкер;A1\n")), [](TImportWindow& window) {
        EXPECT_EQ(MappedField(window, 1), U("Не загружать"));
        auto* shelf = qobject_cast<QComboBox*>(window.MappingTable->cellWidget(1, 2));
        ASSERT_NE(shelf, nullptr);
        shelf->setCurrentIndex(shelf->findText(U("Комментарий")));
        EXPECT_EQ(window.PreviewTable->item(0, ColComment)->text(), "A1");
        window.ImportButton->click();
    });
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
    WriteCatalogue(other, {Film("Асса"), TFilmRecord{}, stalker, Film("Зеркало")});
    Import(other, [](TImportWindow& window) {
        EXPECT_TRUE(window.EncodingBox->isHidden());
        EXPECT_TRUE(window.MappingTable->isHidden());
        EXPECT_FALSE(window.PreviewTable->isHidden());
        ASSERT_EQ(window.PreviewTable->rowCount(), 2);
        EXPECT_EQ(window.PreviewTable->item(0, ColTitle)->text(), U("Сталкер"));
        EXPECT_EQ(window.PreviewTable->item(0, ColMedia)->text(), "3");
        EXPECT_EQ(window.SummaryLabel->text(), U("Будет добавлено: 2. Уже есть в базе: 1 (пропустить). Обрезано полей: 0. "
                                                 "Символов вне кодировки: 0."));
        window.ImportButton->click();
    });
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({stalker, Film("Зеркало")}));
    EXPECT_EQ(Main().UndoItemText(), U("Отменить импорт (2 фильма)"));

    // A list afterwards shows its choices again.
    Import(ListFile("list.csv", Windows1251List(kExcelList)), [](TImportWindow& window) {
        EXPECT_FALSE(window.EncodingBox->isHidden());
        EXPECT_FALSE(window.MappingTable->isHidden());
        window.CancelButton->click();
    });
}

TEST_F(ImportTest, ACatalogueOfTheOldRecordFormatAddsItsFilmsWithTheNewerFieldsEmpty)
{
    TOldFilmRecord solaris;
    solaris.Title = W("Солярис");
    solaris.OrigTitle = "Solaris";
    solaris.Year = "1972";
    solaris.Comment = W("две серии");
    solaris.Media = 2;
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
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original + CatalogueBytes({ConvertOldRecord(solaris), ConvertOldRecord(assa)}));
}

TEST_F(ImportTest, ACsvExportedWithEveryColumnComesBackAsTheSameRecords)
{
    // Every field full, with separators, quotes, line breaks and texts a spreadsheet would run.
    QList<TFilmRecord> films;
    for (const char* title : {"=1+1", "Мастер; \"и\" Маргарита", "'=уже текст", "@Сталкер\r\nвторая строка"}) {
        TFilmRecord film = Film(title, "-original", "DVD");
        for (const TFilmField& field : kFilmFields) {
            if (!field.IsMedia() && (film.*field.Text).isEmpty())
                film.*field.Text = Cp1251("ёЁ;\"").repeated(field.Capacity).left(field.Capacity);
        }
        film.Media = 255;
        films << film;
    }
    const QString source = P.File("source.dat");
    WriteCatalogue(source, films);
    TExportPage page;
    page.ExportColumns.resize(kColumnCount);
    std::iota(page.ExportColumns.begin(), page.ExportColumns.end(), 0);
    for (int column = 0; column < kColumnCount; ++column)
        page.HeaderCaptions << ColumnCaption(column);
    const TCatalogueRows rows = LoadCatalogue(source).Rows;
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    ASSERT_TRUE(WriteCsvList(P.File("films.csv"), page, rows, order));

    const QString empty = P.File("empty.dat");
    WriteBytes(empty, {});
    Main().OpenCatalogue(empty);
    Import(P.File("films.csv"), [](TImportWindow& window) {
        EXPECT_EQ(window.EncodingBox->currentText(), "UTF-8");
        EXPECT_TRUE(window.HeaderBox->isChecked());
        for (int column = 0; column < kColumnCount; ++column)
            EXPECT_EQ(MappedField(window, column), Cp1251ToQString(ColumnCaption(column))) << column;
        window.ImportButton->click();
    });
    EXPECT_EQ(ReadBytes(empty), CatalogueBytes(films));
}

#ifndef _WIN32
// The disk fills part-way through the films: the box names the catalogue and, in its details, the
// system's reason for the write it refused (not an unknown error); the catalogue is as it was.
TEST_F(ImportTest, AnImportOntoAFullDiskNamesTheSystemsReason)
{
    QByteArray rows = "Русское название;Год\n";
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
    EXPECT_EQ(shown.Details, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(ReadBytes(P.DefaultCatalogue()), Original);
}
#endif

} // namespace
} // namespace kadrix::test
