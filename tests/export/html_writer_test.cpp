// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/html_writer.h"

#include "store/rows/catalogue_rows.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <vector>

namespace kadrix {
namespace {

using test::Film;
using test::TempFolder;
using test::W;

// The expected page: UTF-8 lines ending in "\n", as Windows-1251 with CR LF line ends.
QByteArray Page(const char* utf8)
{
    // Conversion comes first and the line-end replacement second, so it works on the encoded
    // bytes. The expected pages can therefore be written with plain "\n" and still match the
    // writer's CR LF output byte for byte.
    return W(utf8).replace("\n", "\r\n");
}

// Appends the films in list order, so row index i is the i-th film given; the order vectors passed
// to the writers refer to these indices.
TCatalogueRows Rows(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

// A path of exactly `bytes` bytes inside `folder`, its folders created so that only its length
// can keep it from being opened.
QString PathOfLength(const TempFolder& folder, int bytes)
{
    // The length is counted in QString units, which equal bytes only while the temporary folder's
    // path is ASCII; the ASSERT in the caller checks the result.
    QString path = folder.Path();
    // While more than 150 units are still needed, one more folder level of 101 units ("/" and 100
    // 'd') is added, so no single name grows long. For example, a 20-unit folder and a target of
    // 255 give one level: 235 > 150 makes the path 121 units, then 134 ≤ 150 stops the loop.
    while (bytes - path.size() > 150) {
        path += QLatin1Char('/') + QString(100, QLatin1Char('d'));
        // Each level is created on disk so that a failure to open the final path can only come
        // from its length, not from an absent folder.
        EXPECT_TRUE(QDir().mkpath(path));
    }
    // The last name takes whatever is left after the slash. In the example, 255 - 121 - 1 = 133
    // 'p' letters give exactly 121 + 1 + 133 = 255.
    return path + QLatin1Char('/') + QString(bytes - path.size() - 1, QLatin1Char('p'));
}

// Only the text after the last dot of the last name counts, compared without regard to ASCII
// letter case. A trailing space, "htmx", Cyrillic look-alike letters, or ".htm" earlier in the
// path (before "/", "\\" or ":") all get ".htm" appended, while a name that is just ".htm" keeps
// it.
TEST(HtmlFileName, AppendsHtmUnlessTheExtensionIsHtmOrHtmlInAnyLetterCase)
{
    struct Case {
        QString chosen;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"list", "list.htm"},
        {"a.htm", "a.htm"},
        {"a.HTML", "a.HTML"},
        {"a.HtM", "a.HtM"},
        {"a.hTmL", "a.hTmL"},
        {"/tmp/out/.htm", "/tmp/out/.htm"},
        {"a.txt", "a.txt.htm"},
        {"a.htm.txt", "a.htm.txt.htm"},
        {"a.txt.html", "a.txt.html"},
        {"a.", "a..htm"},
        {"a.htm ", "a.htm .htm"},
        {"a.htmx", "a.htmx.htm"},
        {"dir.x/list", "dir.x/list.htm"},
        {"dir.htm\\list", "dir.htm\\list.htm"},
        {"c.htm:list", "c.htm:list.htm"},
        {QString::fromUtf8("список.НТМ"), QString::fromUtf8("список.НТМ.htm")},   // Cyrillic look-alikes
        {QString::fromUtf8("Фильмы.HTM"), QString::fromUtf8("Фильмы.HTM")},
    };
    // The chosen name is streamed with each failure so the failing case can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(HtmlFileName(c.chosen), c.expected) << c.chosen.toStdString();
}

// With Colouring on, the header row gets one background and, in each film row, the cells at even
// positions (first and third here) get another, while the cell between them stays plain. Cells
// follow ExportColumns, so the original title comes first although the film builder takes the
// Russian title first.
TEST(WriteHtmlList, WritesTheChosenColumnsOfEveryRowWithAlternateCellsColoured)
{
    TempFolder folder;
    const TCatalogueRows rows = Rows({Film("Сталкер", "Stalker", "DVD", 2), Film("Солярис", "Solaris", "DivX", 1)});
    TExportPage page;
    page.HeaderCaptions = {W("Оригинальное название"), W("Русское название"), W("Носителей")};
    page.ExportColumns = {ColOrigTitle, ColTitle, ColMedia};
    page.Colouring = true;

    // The name has no extension, so the writer appends ".htm" and reports that final name in
    // Path().
    const TWriteResult result = WriteHtmlList(folder.File("films"), page, rows, {0, 1});

    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(result.Path(), folder.File("films.htm"));
    EXPECT_EQ(test::ReadBytes(result.Path()), Page(
        "<html><head><title>список фильмов</title></head>\n"
        "<body>\n"
        "<table>\n"
        "<tr bgcolor=\"#C6D9C1\">\n"
        "<td>Оригинальное название</td>\n"
        "<td>Русское название</td>\n"
        "<td>Носителей</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<td bgcolor=\"#D6DDED\">Stalker</td>\n"
        "<td>Сталкер</td>\n"
        "<td bgcolor=\"#D6DDED\">2</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<td bgcolor=\"#D6DDED\">Solaris</td>\n"
        "<td>Солярис</td>\n"
        "<td bgcolor=\"#D6DDED\">1</td>\n"
        "</tr>\n"
        "</table><br><br>Всего: 2\n"
        "</body></html>\n"));
}

// Colouring is left at its default here: no cell gets a background, yet the header row still does,
// so the header's colour does not depend on Colouring.
TEST(WriteHtmlList, WritesRowsInTheGivenOrderAndTextsUnescaped)
{
    TempFolder folder;
    const TCatalogueRows rows = Rows({Film("<b>x</b>"), Film("A & B"), Film("Третий")});
    TExportPage page;
    page.HeaderCaptions = {W("Русское название"), W("Год")};
    page.ExportColumns = {ColTitle, ColYear};

    // Order {2, 0, 1} writes the third film first. The tags and the ampersand reach the page
    // exactly as stored, with no HTML escaping, and every year is the film builder's 1999.
    const TWriteResult result = WriteHtmlList(folder.File("order.html"), page, rows, {2, 0, 1});

    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(result.Path(), folder.File("order.html"));
    EXPECT_EQ(test::ReadBytes(result.Path()), Page(
        "<html><head><title>список фильмов</title></head>\n"
        "<body>\n"
        "<table>\n"
        "<tr bgcolor=\"#C6D9C1\">\n"
        "<td>Русское название</td>\n"
        "<td>Год</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<td>Третий</td>\n"
        "<td>1999</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<td><b>x</b></td>\n"
        "<td>1999</td>\n"
        "</tr>\n"
        "<tr>\n"
        "<td>A & B</td>\n"
        "<td>1999</td>\n"
        "</tr>\n"
        "</table><br><br>Всего: 3\n"
        "</body></html>\n"));
}

// A default TExportPage has no columns. The header row and one row per film are still written,
// each empty, and the total still counts the films.
TEST(WriteHtmlList, WithoutColumnsWritesAnEmptyRowPerFilm)
{
    TempFolder folder;
    const TCatalogueRows rows = Rows({Film("Один"), Film("Два")});

    const TWriteResult result = WriteHtmlList(folder.File("empty.htm"), TExportPage{}, rows, {0, 1});

    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(test::ReadBytes(result.Path()), Page(
        "<html><head><title>список фильмов</title></head>\n"
        "<body>\n"
        "<table>\n"
        "<tr bgcolor=\"#C6D9C1\">\n"
        "</tr>\n"
        "<tr>\n"
        "</tr>\n"
        "<tr>\n"
        "</tr>\n"
        "</table><br><br>Всего: 2\n"
        "</body></html>\n"));
}

// The existing file is 5000 bytes of 'z', far longer than the new page. Reading back exactly the
// short page shows the file was replaced as a whole, with no tail of the old bytes left.
TEST(WriteHtmlList, EmptyCatalogueCountsZeroAndReplacesAnExistingFile)
{
    TempFolder folder;
    const QString name = folder.File("list.htm");
    test::WriteBytes(name, QByteArray(5000, 'z'));
    TExportPage page;
    page.HeaderCaptions = {W("Жанр")};
    page.ExportColumns = {ColGenre};
    page.Colouring = true;

    // Empty rows and an empty order give the header row alone and a total of 0.
    const TWriteResult result = WriteHtmlList(name, page, TCatalogueRows{}, {});

    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(test::ReadBytes(name), Page(
        "<html><head><title>список фильмов</title></head>\n"
        "<body>\n"
        "<table>\n"
        "<tr bgcolor=\"#C6D9C1\">\n"
        "<td>Жанр</td>\n"
        "</tr>\n"
        "</table><br><br>Всего: 0\n"
        "</body></html>\n"));
}

// Inserting each index at the front makes the order run from 5999 down to 0, so the page must list
// the films in reverse of their rows.
TEST(WriteHtmlList, APageOfSeveralMegabytesHoldsEveryRowOnce)
{
    TempFolder folder;
    constexpr int kFilms = 6000;
    TCatalogueRows rows;
    std::vector<int> order;
    for (int i = 0; i < kFilms; ++i) {
        rows.Append(Film(QByteArray("Film ").append(QByteArray::number(i)).constData()));
        order.insert(order.begin(), i);
    }
    TExportPage page;
    for (int column = 0; column < kColumnCount; ++column) {
        page.HeaderCaptions.append(ColumnCaption(column));
        page.ExportColumns.push_back(column);
    }
    page.Colouring = true;

    const TWriteResult result = WriteHtmlList(folder.File("big.htm"), page, rows, order);

    ASSERT_TRUE(result.Ok());
    const QByteArray bytes = test::ReadBytes(result.Path());
    // 2 << 20 is 2 MiB.
    ASSERT_GT(bytes.size(), 2 << 20);
    ASSERT_TRUE(bytes.endsWith(Page("</table><br><br>Всего: 6000\n</body></html>\n")));
    // Chopping the final "\n" keeps split from producing a trailing empty element; each line still
    // ends in its "\r".
    const QList<QByteArray> lines = bytes.chopped(1).split('\n');
    // The count breaks down as follows: 4 opening lines (html/head, body, table, header <tr>), one
    // caption cell per column, the header's </tr>, then per film a <tr>, its cells and a </tr>,
    // and finally the table/total line and </body></html>.
    EXPECT_EQ(lines.size(), 4 + kColumnCount + 1 + kFilms * (2 + kColumnCount) + 2);
    int expectedFilm = kFilms - 1;
    // Every line must end in CR, so no bare LF slipped in anywhere in a multi-megabyte page.
    for (const QByteArray& line : lines) {
        ASSERT_TRUE(line.endsWith('\r'));
        // Each coloured title cell must name the next film of the reversed order; reaching -1 at
        // the end proves all 6000 appear once each, none dropped or doubled.
        if (line.startsWith("<td bgcolor=\"#D6DDED\">Film ")) {
            ASSERT_EQ(line, "<td bgcolor=\"#D6DDED\">Film " + QByteArray::number(expectedFilm) + "</td>\r");
            --expectedFilm;
        }
    }
    EXPECT_EQ(expectedFilm, -1);
}

// On failure, Path() still reports the final name the writer tried, with its extension already
// appended.
TEST(WriteHtmlList, ReportsAPageThatCouldNotBeWrittenWhole)
{
    TempFolder folder;
    const TCatalogueRows rows = Rows({Film("Один")});
    TExportPage page;
    page.HeaderCaptions = {W("Русское название")};
    page.ExportColumns = {ColTitle};

    // A name under a regular file: the page cannot be created, nothing appears.
    const QString underAFile = test::PathUnderAFile(folder);
    // The name lies under a regular file, so ".htm" is appended, the open fails and no file
    // appears under that name.
    TWriteResult result = WriteHtmlList(underAFile, page, rows, {0});
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Path(), underAFile + ".htm");
    EXPECT_FALSE(test::Exists(result.Path()));

    // A folder where the page should be.
    const QString folderName = folder.File("taken.htm");
    // A folder already holds the name, which keeps its ".htm"; opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(folderName));
    result = WriteHtmlList(folderName, page, rows, {0});
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Path(), folderName);

#ifndef _WIN32
    // A full disk: the page opens but its bytes do not fit.
    const QString full = folder.File("page.htm");
    {
        // The size cap of 16 bytes is scoped to the call and lifted before the checks run; the
        // page opens but cannot be written whole.
        const test::FileSizeLimit limit(16);
        result = WriteHtmlList(full, page, rows, {0});
    }
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.Path(), full);
#endif
}

// A chosen name of 255 gives 259 with ".htm" and is written; 256 gives 260 and is refused. The
// final name, extension included, decides, and a refused name is never created, with or without
// the extension.
TEST(WriteHtmlList, NeverOpensAFinalNameOfMoreThan259Bytes)
{
    struct Case {
        int chosenBytes;   // without extension, so ".htm" is appended
        bool written;
    };
    const std::vector<Case> cases = {{255, true}, {256, false}, {300, false}};
    for (const Case& c : cases) {
        // Each case gets its own folder, so a page written by one case cannot affect the next.
        TempFolder folder;
        const QString chosen = PathOfLength(folder, c.chosenBytes);
        // This guards the helper's arithmetic before the writer's limit is judged.
        ASSERT_EQ(chosen.size(), c.chosenBytes);

        const TWriteResult result = WriteHtmlList(chosen, TExportPage{}, TCatalogueRows{}, {});

        EXPECT_EQ(result.Ok(), c.written) << c.chosenBytes;
        EXPECT_EQ(result.Path(), chosen + ".htm");
        EXPECT_EQ(test::Exists(result.Path()), c.written) << c.chosenBytes;
        EXPECT_FALSE(test::Exists(chosen)) << c.chosenBytes;
    }
}

} // namespace
} // namespace kadrix
