// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook export read back from its XML: every cell a text cell holding exactly the text the
// table shows, whatever a spreadsheet would make of it as a number, date, time or formula; the
// header row bold and frozen; the rows and columns those of the page.
#include "export/xlsx_writer.h"

#include "store/record/cp1251.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <string_view>

namespace kadrix {
namespace {

using namespace std::string_view_literals;
using test::Film;
using test::TempFolder;
using test::W;

// One entry of the workbook, or an empty array when it cannot be read.
QByteArray WorkbookEntry(const QString& workbook, const QString& entry)
{
    // Runs `unzip -p`, which writes the one entry to standard output; a timeout after 30 seconds
    // or a nonzero exit returns an empty array, which the callers treat as a missing entry.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return {};
    return unzip.readAllStandardOutput();
}

// One `c` element of the sheet: its attributes plus the text of every `t` element read after it,
// joined together.
struct Cell {
    QString Type;    // the cell's t attribute
    int Style = 0;   // its s attribute
    QString Text;
};

// The sheet's cells by reference ("A1"), their inline texts as the XML gives them.
QMap<QString, Cell> Cells(const QByteArray& sheet)
{
    QMap<QString, Cell> cells;
    QXmlStreamReader xml(sheet);
    // Kept across loop passes so that each `t` element is added to the cell whose `c` start tag
    // came last.
    QString reference;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c")) {
            reference = xml.attributes().value(QLatin1String("r")).toString();
            cells[reference] = {xml.attributes().value(QLatin1String("t")).toString(),
                                xml.attributes().value(QLatin1String("s")).toInt(), QString()};
        } else if (xml.isStartElement() && xml.name() == QLatin1String("t")) {
            // Appended rather than assigned, so a cell whose text comes in several `t` elements
            // reads as one string; a cell with no `t` keeps an empty Text.
            cells[reference].Text += xml.readElementText();
        }
    }
    // A parse error is reported as a test failure, but the cells read before the error are still
    // returned.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return cells;
}

// Whether cell style `style` of the workbook's styles has a bold font.
bool IsBold(const QByteArray& styles, int style)
{
    QXmlStreamReader xml(styles);
    // Index is the font's position in `fonts`; the value is whether that font holds a `b` child.
    QList<bool> boldFonts;
    // Index is the style number a cell's `s` names; the value is the `fontId` of that style's `xf`
    // in `cellXfs`. `xf` elements outside `cellXfs` are not counted.
    QList<int> fontOfStyle;
    bool inFonts = false;
    bool inCellStyles = false;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = true;
            else if (name == QLatin1String("cellXfs"))
                inCellStyles = true;
            else if (inFonts && name == QLatin1String("font"))
                boldFonts << false;
            else if (inFonts && name == QLatin1String("b"))
                boldFonts.last() = true;
            else if (inCellStyles && name == QLatin1String("xf"))
                fontOfStyle << xml.attributes().value(QLatin1String("fontId")).toInt();
        } else if (xml.isEndElement()) {
            if (name == QLatin1String("fonts"))
                inFonts = false;
            else if (name == QLatin1String("cellXfs"))
                inCellStyles = false;
        }
    }
    // A style or font index past the lists read gives false rather than an out-of-range read. For
    // example, style 1 with fontOfStyle {0, 1} and boldFonts {false, true} gives true.
    return style < fontOfStyle.size() && fontOfStyle[style] < boldFonts.size() && boldFonts[fontOfStyle[style]];
}

TEST(XlsxWriter, EveryCellIsTheTextTheTableShowsHeaderBoldAndFrozen)
{
    // The check reads the workbook through the `unzip` tool, so without it the test is skipped,
    // not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps installs it)";
    // Texts a spreadsheet opening a CSV file turns into numbers, dates, times or formulas.
    const QList<const char*> comments = {"0700", "1 024", "2,5", "1e5", "1:30", "50%", "1/2", "=1+1", "-5",
                                         "  пробелы  ", "<a & \"b\">", "ёЁ №"};
    // Twelve films share a title and year, each with one of the comments above, so only the
    // comment column varies between rows.
    QList<TFilmRecord> films;
    for (const char* comment : comments) {
        TFilmRecord film = Film("Сталкер", "Stalker");
        film.Comment = W(comment);
        film.Year = "1979";
        films << film;
    }
    // The thirteenth film has an empty comment, which checks that empty texts produce no cell at
    // all.
    films << Film("Без комментария");
    films.last().Comment.clear();
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    std::vector<int> order;
    for (int row = rows.Count() - 1; row >= 0; --row)   // the order shown, not the file's
        order.push_back(row);
    const TExportPage page{{W("Комментарий"), W("Год"), W("Русское название")}, {ColComment, ColYear, ColTitle}, true};

    TempFolder folder;
    // The name is passed without an extension; the next lines check that the writer adds ".xlsx"
    // and reports that path.
    const TWriteResult written = WriteXlsxList(folder.File("films"), page, rows, order);
    ASSERT_TRUE(written) << written.Reason().toStdString();
    const QString workbook = folder.File("films.xlsx");
    EXPECT_EQ(written.Path(), workbook);
    const QByteArray sheet = WorkbookEntry(workbook, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    const QMap<QString, Cell> cells = Cells(sheet);

    const QStringList header = {QStringLiteral("Комментарий"), QStringLiteral("Год"), QStringLiteral("Русское название")};
    const QByteArray styles = WorkbookEntry(workbook, QStringLiteral("xl/styles.xml"));
    for (int c = 0; c < 3; ++c) {
        // Builds "A1", "B1", "C1" from the column index; this works only up to column Z, which is
        // enough for three columns.
        const Cell& cell = cells.value(QString(QChar('A' + c)) + "1");
        EXPECT_EQ(cell.Text, header[c]);
        EXPECT_TRUE(IsBold(styles, cell.Style)) << c;
    }
    // Checked as raw substrings: a frozen pane split below one row keeps the header in view.
    EXPECT_TRUE(sheet.contains("state=\"frozen\"") && sheet.contains("ySplit=\"1\""));

    for (int i = 0; i < rows.Count(); ++i) {
        const int row = order[size_t(i)];
        const QString line = QString::number(i + 2);
        for (int c = 0; c < 3; ++c) {
            const std::string_view text = rows.Text(row, page.ExportColumns[size_t(c)]);
            // The expected text is built the way the table shows it: the stored CP1251 bytes of
            // that row and column, decoded.
            const QString expected = Cp1251ToQString(QByteArray(text.data(), qsizetype(text.size())));
            const QString reference = QString(QChar('A' + c)) + line;
            if (expected.isEmpty()) {
                EXPECT_FALSE(cells.contains(reference)) << reference.toStdString();
                continue;
            }
            const Cell cell = cells.value(reference);
            EXPECT_EQ(cell.Type, "inlineStr") << reference.toStdString();
            // Compared as UTF-8 strings, so a failure prints readable text.
            EXPECT_EQ(cell.Text.toUtf8().toStdString(), expected.toUtf8().toStdString()) << reference.toStdString();
        }
    }
    EXPECT_FALSE(cells.contains(QStringLiteral("A") + QString::number(rows.Count() + 2)));
}

// A cell's text as a spreadsheet reads it: each "_xHHHH_" of the XML is the character HHHH.
QString AsSpreadsheetReads(const QString& xmlText)
{
    // Matches exactly four hex digits of either case between `_x` and `_`; shorter forms such as
    // "_x12_" are left as they are.
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString text;
    qsizetype from = 0;
    // Copies the text between matches unchanged and replaces each match with the one UTF-16 unit
    // its hex digits give. Each escape is undone once, so the writer must escape any text that
    // already looks like an escape for it to come back unchanged.
    for (QRegularExpressionMatchIterator it = escape.globalMatch(xmlText); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        text += xmlText.mid(from, match.capturedStart() - from);
        text += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    return text + xmlText.mid(from);
}

TEST(XlsxWriter, TextsThatLookLikeEscapesOrHoldANulByteComeBackAsTheTableShowsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps installs it)";
    // The text stored (UTF-8 here) and the text a spreadsheet must show.
    const struct {
        std::string_view Stored;
        QString Shown;
    } cases[] = {
        {"_x0041_"sv, QStringLiteral("_x0041_")},
        {"a_x00e9_b_X004A_"sv, QStringLiteral("a_x00e9_b_X004A_")},
        {"_x005F_"sv, QStringLiteral("_x005F_")},
        {"__x0041__x0042_"sv, QStringLiteral("__x0041__x0042_")},
        // The library writes the control character as "_x0001_", right after the text.
        {"_x1234\x01"sv, QStringLiteral("_x1234\x01")},
        {"_x12_ _x_ x_ _"sv, QStringLiteral("_x12_ _x_ x_ _")},
        {"до\0после"sv, QStringLiteral("до после")},
        {"\0"sv, QStringLiteral(" ")},
    };
    TCatalogueRows rows;
    std::vector<int> order;
    for (const auto& c : cases) {
        TFilmRecord film = Film("Фильм");
        // The comment is held as CP1251, like the table's other texts, so the UTF-8 case is
        // converted before it is stored.
        film.Comment = QStringToCp1251(QString::fromUtf8(c.Stored.data(), qsizetype(c.Stored.size())));
        // Taken before Append, so it equals the index the new row receives, and the rows are shown
        // in the order they were appended.
        order.push_back(rows.Count());
        rows.Append(film);
    }
    TempFolder folder;
    const TWriteResult written =
        WriteXlsxList(folder.File("films.xlsx"), TExportPage{{W("Комментарий")}, {ColComment}, false}, rows, order);
    ASSERT_TRUE(written) << written.Reason().toStdString();
    const QMap<QString, Cell> cells = Cells(WorkbookEntry(written.Path(), QStringLiteral("xl/worksheets/sheet1.xml")));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Case i is on sheet line i+2, below the header.
        const QString reference = QStringLiteral("A") + QString::number(i + 2);
        EXPECT_EQ(AsSpreadsheetReads(cells.value(reference).Text).toStdString(), cases[i].Shown.toStdString())
            << reference.toStdString();
    }
}

TEST(XlsxWriter, TheSheetIsNamedFilms)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/install-deps installs it)";
    TempFolder folder;
    // No rows and an empty order must still produce a workbook that can be read.
    const TWriteResult written =
        WriteXlsxList(folder.File("films.xlsx"), TExportPage{{W("Год")}, {ColYear}, false}, TCatalogueRows(), {});
    ASSERT_TRUE(written) << written.Reason().toStdString();
    QXmlStreamReader xml(WorkbookEntry(written.Path(), QStringLiteral("xl/workbook.xml")));
    QStringList sheets;
    while (!xml.atEnd()) {
        // Collects the name of every `sheet` element, so the check below also requires that there
        // is exactly one sheet.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("sheet"))
            sheets << xml.attributes().value(QLatin1String("name")).toString();
    }
    EXPECT_EQ(sheets, QStringList({QStringLiteral("Фильмы")}));
}

TEST(XlsxWriter, AFolderThatCannotBeWrittenGivesAFailureAndNoFile)
{
    // Needs no `unzip`, because nothing is read back from an archive.
    TempFolder folder;
    const TCatalogueRows rows;
    // The subfolder "нет" is never created, so the file cannot be opened for writing.
    const QString missing = folder.File("нет/films.xlsx");
    const TWriteResult written = WriteXlsxList(missing, TExportPage{{W("Год")}, {ColYear}, false}, rows, {});
    EXPECT_FALSE(written);
    // Even on failure the result reports the path that was asked for.
    EXPECT_EQ(written.Path(), missing);
    // A failed write leaves no partial file behind.
    EXPECT_FALSE(test::Exists(missing));
}

} // namespace
} // namespace kadrix
