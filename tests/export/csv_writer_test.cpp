#include "export/csv_writer.h"

#include "support/film_builders.h"
#include "support/test_files.h"
#include "support/unusual_files.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Film;
using test::TempFolder;
using test::W;

constexpr char kBom[] = "\xEF\xBB\xBF";

TCatalogueRows Rows(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

THtmlPage TitleAndComment()
{
    return THtmlPage{{W("Русское название"), W("Комментарий")}, {ColTitle, ColComment}, false};
}

TEST(CsvFileName, AppendsCsvUnlessTheNameEndsWithItInAnyLetterCase)
{
    const struct {
        QString Chosen;
        QString Expected;
    } cases[] = {
        {"list", "list.csv"},
        {"list.csv", "list.csv"},
        {"list.CSV", "list.CSV"},
        {"list.cSv", "list.cSv"},
        {"list.htm", "list.htm.csv"},
        {"list.csv.txt", "list.csv.txt.csv"},
        {"listcsv", "listcsv.csv"},
        {"/tmp/out.csv/list", "/tmp/out.csv/list.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvFileName(c.Chosen), c.Expected) << c.Chosen.toStdString();
}

TEST(WriteCsvList, QuotesOnlyFieldsHoldingSeparatorsQuotesOrLineBreaks)
{
    const struct {
        const char* Stored;     // the comment, UTF-8 (stored as Windows-1251)
        const char* Written;    // its field in the file, UTF-8
    } cases[] = {
        {"просто текст", "просто текст"},
        {"", ""},
        {"a;b", "\"a;b\""},
        {"сказал \"нет\"", "\"сказал \"\"нет\"\"\""},
        {"\"", "\"\"\"\""},
        {"две\r\nстроки", "\"две\r\nстроки\""},
        {"lf\nonly", "\"lf\nonly\""},
        {"cr\ronly", "\"cr\ronly\""},
        {"запятая, и 'апостроф'", "запятая, и 'апостроф'"},
        {"Ёлка № 5 — «ёж»", "Ёлка № 5 — «ёж»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TempFolder folder;
        TFilmRecord film = Film("Фильм");
        film.Comment = W(c.Stored);
        const TWriteResult result = WriteCsvList(folder.File("out"), TitleAndComment(), Rows({film}), {0});
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.Path(), folder.File("out.csv"));
        const QByteArray expected = QByteArray(kBom) + "Русское название;Комментарий\r\n" + "Фильм;" + c.Written + "\r\n";
        EXPECT_EQ(test::ReadBytes(result.Path()), expected);
    }
}

TEST(WriteCsvList, WritesTheChosenColumnsOfTheListedRowsInTheirOrder)
{
    TempFolder folder;
    TFilmRecord a = Film("Асса", "", "DVD", 2);
    a.Year = "1987";
    TFilmRecord b = Film("Брат;2", "Brother", "VHS", 12);
    b.Year = "2000";
    const THtmlPage page{{W("Год"), W("Носителей"), W("Оригинальное название"), W("Русское название")},
                         {ColYear, ColMedia, ColOrigTitle, ColTitle},
                         true};

    const TWriteResult result = WriteCsvList(folder.File("films.CSV"), page, Rows({a, Film("скрыт"), b}), {2, 0});
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(result.Path(), folder.File("films.CSV"));
    EXPECT_EQ(test::ReadBytes(result.Path()),
              QByteArray(kBom) + "Год;Носителей;Оригинальное название;Русское название\r\n"
                  + "2000;12;Brother;\"Брат;2\"\r\n" + "1987;2;;Асса\r\n");

    // No rows: the header alone, replacing the earlier file whole.
    ASSERT_TRUE(WriteCsvList(folder.File("films.CSV"), page, Rows({a}), {}).Ok());
    EXPECT_EQ(test::ReadBytes(result.Path()),
              QByteArray(kBom) + "Год;Носителей;Оригинальное название;Русское название\r\n");
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"films.CSV"}));
}

TEST(WriteCsvList, AFileThatCannotBeWrittenIsReportedAndCreatesNothing)
{
    TempFolder folder;
    const QString under = test::PathUnderAFile(folder);
    const QString tooLong = test::PathOfLength(folder, 300);
    for (const QString& chosen : {under, tooLong}) {
        const TWriteResult result = WriteCsvList(chosen, TitleAndComment(), Rows({Film("А")}), {0});
        EXPECT_FALSE(result.Ok()) << chosen.toStdString();
        EXPECT_EQ(result.Path(), chosen + ".csv");
        EXPECT_FALSE(test::Exists(result.Path()));
    }
}

} // namespace
} // namespace kadrix
