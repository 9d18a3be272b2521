// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/csv_writer.h"

#include "support/film_builders.h"
#include "support/test_files.h"
#include "support/unusual_files.h"

#include <QDir>
#include <gtest/gtest.h>

#include <string>

namespace kadrix {
namespace {

using test::Film;
using test::TempFolder;
using test::W;

// The UTF-8 byte order mark that, as every expected content below shows, each written file starts
// with.
constexpr char kBom[] = "\xEF\xBB\xBF";

// Loaded rows holding the films in the order given, so the row indices passed to WriteCsvList
// count from 0 in that order.
TCatalogueRows Rows(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

// A two-column page: the header captions, the columns they stand for in the same order, and false
// as its third member.
TExportPage TitleAndComment()
{
    return TExportPage{{W("Русское название"), W("Комментарий")}, {ColTitle, ColComment}, false};
}

// The ending must be the file name's own last dot and "csv" in any letter case: a ".csv" earlier
// in the path, in a folder name or before another extension, doesn't count, and "listcsv" without
// the dot still gets ".csv" appended.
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

// Fields are separated by ";" and lines end with CR LF; a field is quoted only when it holds ";",
// a quote, CR or LF, and each quote inside is doubled, so сказал "нет" becomes "сказал ""нет""".
// Commas and apostrophes alone leave it bare.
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
        // The name "out" has no ending, so the file written and reported is out.csv.
        const TWriteResult result = WriteCsvList(folder.File("out"), TitleAndComment(), Rows({film}), {0});
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.Path(), folder.File("out.csv"));
        const QByteArray expected = QByteArray(kBom) + "Русское название;Комментарий\r\n" + "Фильм;" + c.Written + "\r\n";
        EXPECT_EQ(test::ReadBytes(result.Path()), expected);
    }
}

// A field whose first character is =, +, -, @, tab or CR gets an apostrophe in front and is then
// always quoted. So do fields that begin with apostrophes followed by one of these: "'=1" becomes
// "''=1" in quotes. Apostrophes alone, a leading space, or these characters later in the text
// change nothing. A NUL byte is written as a space.
TEST(WriteCsvList, CellsASpreadsheetWouldRunAsFormulasAreWrittenAsTextWithALeadingApostrophe)
{
    using namespace std::string_literals;
    const struct {
        std::string Stored;     // the text, ASCII (the same bytes in Windows-1251 and UTF-8)
        std::string Written;    // its field in the file
    } cases[] = {
        {"=1+1", "\"'=1+1\""},
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"+1", "\"'+1\""},
        {"-1", "\"'-1\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"\tx", "\"'\tx\""},
        {"\rx", "\"'\rx\""},
        {"=", "\"'=\""},
        {"a\0b"s, "a b"},
        {"\0"s, " "},
        {"a-b", "a-b"},
        {"1-2", "1-2"},
        {"a=b+c@d", "a=b+c@d"},
        {" =1", " =1"},
        {"'=1", "\"''=1\""},
        {"''-1", "\"'''-1\""},
        {"'@x", "\"''@x\""},
        {"'x", "'x"},
        {"'", "'"},
        {"''", "''"},
        {"x'=1", "x'=1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TempFolder folder;
        // Built with the string's size so that the cases with an embedded NUL keep the bytes after
        // it.
        const QByteArray text(c.Stored.data(), qsizetype(c.Stored.size()));
        TFilmRecord film = Film("Фильм");
        film.Comment = text;
        // The same text as a header caption and as a cell: every field is guarded alike.
        const TExportPage page{{text}, {ColComment}, false};
        const TWriteResult result = WriteCsvList(folder.File("out.csv"), page, Rows({film}), {0});
        ASSERT_TRUE(result.Ok());
        const QByteArray field = QByteArray::fromStdString(c.Written);
        // The header line and the data line both hold the same guarded field.
        EXPECT_EQ(test::ReadBytes(result.Path()), QByteArray(kBom) + field + "\r\n" + field + "\r\n");
    }
}

// The indices {2, 0} write the third film and then the first, so the middle film "скрыт" never
// appears. An empty original title gives an empty field between two separators, and "Брат;2" is
// quoted for its separator.
TEST(WriteCsvList, WritesTheChosenColumnsOfTheListedRowsInTheirOrder)
{
    TempFolder folder;
    TFilmRecord a = Film("Асса", "", "DVD", 2);
    a.Year = "1987";
    TFilmRecord b = Film("Брат;2", "Brother", "VHS", 12);
    b.Year = "2000";
    const TExportPage page{{W("Год"), W("Носителей"), W("Оригинальное название"), W("Русское название")},
                         {ColYear, ColMedia, ColOrigTitle, ColTitle},
                         true};

    // The name already ends in ".CSV", so it stays as given, letter case included.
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
    // The folder holds only the one file afterwards, with nothing left beside it.
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"films.CSV"}));
}

// For both names the result is not Ok, the path reported still has ".csv" appended, and no file
// exists at that path afterwards.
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
