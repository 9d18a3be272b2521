// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/print_layout.h"

#include "store/rows/catalogue_rows.h"
#include "store/record/cp1251.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"
#include "support/test_files.h"

#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace kadrix {
namespace {

using test::Film;
using test::TempFolder;
using test::W;

// kDate and kCatalogueName make the heading that every PDF page must show; the tests look for both
// in each page's text.
const QDate kDate(2026, 12, 13);
const QString kCatalogueName = QString::fromUtf8("Мои фильмы");

// Skips the test when the program is not found on the search path. The argument must be a string
// literal, since it is pasted into QStringLiteral and joined with the adjacent literal.
#define SKIP_WITHOUT(program)                                                                       \
    if (QStandardPaths::findExecutable(QStringLiteral(program)).isEmpty()) {                        \
        GTEST_SKIP() << program " is not installed (Debian package poppler-utils): no PDF read back"; \
    }

// The output of one of poppler's tools, UTF-8; empty when it failed.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The process may run up to 60 s. A timeout, a crash or a non-zero exit records a non-fatal
    // failure and yields empty text, so callers see no text, a page count of 0 or an empty size.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PageText(const QString& pdf, int page)
{
    // "-layout" keeps each printed line's words on one text line in their horizontal order, which
    // lets the order check find a title followed by its year. "-f"/"-l" limit the output to one
    // page, and "-" sends it to standard output.
    return Run(QStringLiteral("pdftotext"), {"-layout", "-f", QString::number(page), "-l", QString::number(page),
                                             pdf, "-"});
}

int PageCount(const QString& pdf)
{
    // Reads the number from pdfinfo's "Pages:" line; 0 when the line is absent or the tool failed.
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// The first page's width and height in points.
QSizeF PageSize(const QString& pdf)
{
    // Reads the first "Page size" line, width then height in points; an empty QSizeF when it is
    // absent.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                                             .match(Run(QStringLiteral("pdfinfo"), {pdf}));
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble()) : QSizeF();
}

// One word of the PDF's text and its box, in points from the page's top left corner.
struct Word {
    QString Text;
    // Left and Right are the word's xMin and xMax. The vertical bounds are matched but dropped,
    // since only horizontal containment in a column is checked.
    double Left = 0;
    double Right = 0;
};

std::vector<Word> Words(const QString& pdf)
{
    std::vector<Word> words;
    // The pattern is compiled once for all calls. It captures xMin, xMax and the text of each word
    // element in pdftotext's bounding-box output.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    QRegularExpressionMatchIterator found = word.globalMatch(Run(QStringLiteral("pdftotext"), {"-bbox", pdf, "-"}));
    while (found.hasNext()) {
        const QRegularExpressionMatch match = found.next();
        words.push_back({match.captured(3), match.captured(1).toDouble(), match.captured(2).toDouble()});
    }
    return words;
}

TCatalogueRows Rows(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

// Captions come from ColumnCaption in the same order as the columns, so header i always belongs to
// column i.
TExportPage Page(const std::vector<int>& columns, bool colouring = false)
{
    TExportPage page;
    for (const int column : columns)
        page.HeaderCaptions.push_back(ColumnCaption(column));
    page.ExportColumns = columns;
    page.Colouring = colouring;
    return page;
}

std::vector<int> AllColumns()
{
    // The columns are 0 to kColumnCount - 1 in id order, so with this list a column's position
    // equals its id, which several tests below rely on when indexing Columns() and Cell().
    std::vector<int> columns(kColumnCount);
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

// A PDF writer like WritePdf's, for measuring the layout it gets.
struct PdfDevice {
    // Buffer is declared before Writer, so it is constructed first and its address is valid when
    // the writer is built over it. The layout is set before any TPrintLayout measures the page.
    PdfDevice() : Writer(&Buffer)
    {
        Buffer.open(QIODevice::WriteOnly);
        Writer.setPageLayout(DefaultPrintPageLayout());
    }
    // Device units to points from the page's left edge.
    double Points(double x) const
    {
        // A layout x is in device units from the left margin. Dividing by the resolution and
        // multiplying by 72 gives points, and the margin in points is added. At 1200 dpi, x = 1200
        // is 72 points past the margin.
        return Writer.pageLayout().margins(QPageLayout::Point).left() + x * 72.0 / Writer.resolution();
    }
    QBuffer Buffer;
    QPdfWriter Writer;
};

TEST(PrintFontFamily, IsAnInstalledFamilyWithCyrillicThatFontMatchingResolvesTo)
{
    const QString family = PrintFontFamily();
    // Font matching must resolve the family to itself, not to a substitute, so text measured in
    // this font is what gets painted.
    EXPECT_TRUE(family == QStringLiteral("DejaVu Sans") || family == QStringLiteral("Liberation Sans"))
        << family.toStdString() << ": install fonts-dejavu-core or fonts-liberation2";
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic));
    EXPECT_EQ(QFontInfo(QFont(family)).family(), family);
}

TEST(PdfFileName, AppendsPdfUnlessTheNameEndsWithPdfInAnyLetterCase)
{
    // Same rule as for pages, with ".pdf" alone: only the text after the last dot counts, in any
    // letter case.
    const std::vector<std::pair<QString, QString>> cases = {
        {"list", "list.pdf"},
        {"list.pdf", "list.pdf"},
        {"list.PDF", "list.PDF"},
        {"list.Pdf", "list.Pdf"},
        {"list.pdf.txt", "list.pdf.txt.pdf"},
        {"list.", "list..pdf"},
        {QString::fromUtf8("фильмы"), QString::fromUtf8("фильмы.pdf")},
    };
    for (const auto& [chosen, expected] : cases)
        EXPECT_EQ(PdfFileName(chosen), expected) << chosen.toStdString();
}

TEST(TPrintLayout, ColumnsLieSideBySideInExportOrderAcrossThePageAndWideTextsGetWiderColumns)
{
    PdfDevice device;
    // Twenty films with a long Russian title, an empty original title and one media name make the
    // title's texts far wider than the year's.
    const QList<TFilmRecord> films(20, Film("Очень длинное русское название фильма", "", "DivX"));
    const TCatalogueRows rows = Rows(films);
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int> columns = {ColYear, ColTitle, ColMedia, ColFormat};

    // TShownRows pairs the rows with the order they are shown in; the layout measures only the
    // shown rows.
    const TPrintLayout layout(device.Writer, Page(columns), TShownRows{rows, order});

    ASSERT_EQ(layout.Columns().size(), columns.size());
    double left = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const TPrintColumn& column = layout.Columns()[i];
        EXPECT_EQ(column.Column, columns[i]);
        // Each column must start exactly where the one before it ends, with its text inset inside
        // its own borders, in the order the columns were exported.
        EXPECT_DOUBLE_EQ(column.Left, left);
        EXPECT_GT(column.TextLeft, column.Left);
        EXPECT_LE(column.TextLeft + column.TextWidth, column.Left + column.Width);
        left += column.Width;
    }
    // The widths add up to the writer's width in device units, within one unit of rounding.
    EXPECT_NEAR(left, device.Writer.width(), 1);
    EXPECT_GT(layout.Columns()[1].Width, 2 * layout.Columns()[0].Width);
    EXPECT_GT(device.Writer.width(), device.Writer.height()) << "landscape";
}

TEST(TPrintLayout, ALongTextWrapsWithinItsCellInAtMostThreeLinesTheLastCutWhenItGoesOn)
{
    PdfDevice device;
    const TCatalogueRows rows = Rows({Film("Фильм")});
    const std::vector<int> order = {0};
    const TPrintLayout layout(device.Writer, Page(AllColumns()), TShownRows{rows, order});
    // The metrics are taken on the PDF writer itself, so widths are in the same device units as
    // the layout's columns.
    const QFontMetricsF metrics(layout.TextFont(), &device.Writer);
    // Indexing Columns() by ColTitle works here only because AllColumns puts every column at its
    // own id.
    const double width = layout.Columns()[ColTitle].TextWidth;

    struct Case {
        const char* name;
        QByteArray text;
    };
    const std::vector<Case> cases = {
        {"no spaces", QByteArray(60, char(0xC6))},   // Ж
        {"words", W("слово ").repeated(10).trimmed()},
        {"many words", W("один два три четыре пять ").repeated(8).trimmed()},
        {"short", W("Ёж")},
        {"a tab and a line break", W("Ёж\tи\r\nёлка")},
    };
    for (const Case& c : cases) {
        const std::string_view text(c.text.constData(), size_t(c.text.size()));
        const TPrintCell cell = layout.Cell(ColTitle, text);
        // Every cell has between one and kMaxCellLines lines. CellLineCount must agree with the
        // lines Cell builds, without building them.
        ASSERT_GE(cell.Lines.size(), 1) << c.name;
        EXPECT_LE(cell.Lines.size(), kMaxCellLines) << c.name;
        EXPECT_EQ(layout.CellLineCount(ColTitle, text), cell.Lines.size()) << c.name;
        for (const QString& line : cell.Lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width + 0.01) << c.name << ": " << line.toStdString();
        // The lines are joined, and a trailing "…" marks a cut. All whitespace is dropped from the
        // source and spaces from the lines, so the comparison ignores where lines broke and how
        // the tab and CR LF were shown; for example "Ёж\tи\r\nёлка" becomes "Ёжиёлка".
        QString shown = cell.Lines.join(QString());
        const bool cut = shown.endsWith(QChar(0x2026));
        if (cut)
            shown.chop(1);
        QString whole = Cp1251ToQString(c.text);
        whole.remove(QRegularExpression(QStringLiteral("\\s")));
        shown.remove(QLatin1Char(' '));
        // A cut text must be the start of the whole text, and an uncut one the whole of it.
        EXPECT_TRUE(cut ? whole.startsWith(shown) : whole == shown) << c.name << ": " << shown.toStdString();
        EXPECT_FALSE(cell.Clip) << c.name << ": its lines fit, no clip needed";
        // A cut is allowed only once every permitted line is used.
        if (cell.Lines.size() < kMaxCellLines) {
            EXPECT_FALSE(cut) << c.name << ": cut although lines were left";
        }
    }
    EXPECT_EQ(layout.Cell(ColTitle, std::string(60, char(0xC6))).Lines.size(), kMaxCellLines)
        << "a title column of 17 is too narrow for 60 letters in three lines";
}

TEST(TPrintLayout, OnAPageTooSmallForTheLeastWidthsColumnsShrinkAlikeAndCellsWiderThanALetterAreClipped)
{
    PdfDevice device;
    // A7 with 10 mm margins on every side leaves too little width for all columns at their least
    // widths.
    device.Writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A7), QPageLayout::Portrait,
                                            QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    const TCatalogueRows rows = Rows({Film("Фильм")});
    const std::vector<int> order = {0};
    const TPrintLayout layout(device.Writer, Page(AllColumns()), TShownRows{rows, order});

    double right = 0;
    for (const TPrintColumn& column : layout.Columns()) {
        // Here every column gets the same width, to within 1e-6, and together they still span the
        // page.
        EXPECT_NEAR(column.Width, layout.Columns().front().Width, 1e-6);
        right = column.Left + column.Width;
    }
    EXPECT_NEAR(right, device.Writer.width(), 1);
    const QByteArray letters = W("ЩЩЩЩ");
    // Four wide letters in the narrow genre column do not fit even one per line, so Clip must be
    // set while the line count stays within kMaxCellLines.
    const TPrintCell cell = layout.Cell(ColGenre, std::string_view(letters.constData(), size_t(letters.size())));
    EXPECT_TRUE(cell.Clip);
    EXPECT_LE(cell.Lines.size(), kMaxCellLines);
}

// Films as a person's catalogue holds them, every field filled.
QList<TFilmRecord> FilledFilms()
{
    struct Texts {
        const char* title;
        const char* orig;
        const char* genre;
        const char* country;
        const char* year;
        const char* actors;
        const char* director;
        const char* comment;
    };
    // Each film has multi-word texts of differing lengths in the long columns. The fields set
    // after the loop's first line are the same for every film, as short values.
    const std::vector<Texts> texts = {
        {"Иван Васильевич меняет профессию", "", "Комедия, Фантастика", "СССР", "1973",
         "Юрий Яковлев, Леонид Куравлёв, Александр Демьяненко", "Леонид Гайдай", "режиссёрская версия, бонусы есть"},
        {"Амели", "Le Fabuleux Destin d'Amélie Poulain", "Мелодрама", "Франция, Германия", "2001",
         "Одри Тоту, Матьё Кассовиц", "Жан-Пьер Жёне", ""},
        {"Кин-дза-дза!", "", "Фантастика", "СССР", "1986", "Станислав Любшин, Евгений Леонов", "Георгий Данелия",
         "подарок от Саши"},
        {"Служебный роман", "", "Комедия", "СССР", "1977", "Андрей Мягков, Алиса Фрейндлих", "Эльдар Рязанов", ""},
        {"Сталкер", "Stalker", "Драма", "СССР", "1979", "Александр Кайдановский", "Андрей Тарковский",
         "оригинальная дорожка на диске"},
    };
    QList<TFilmRecord> films;
    for (const Texts& t : texts) {
        // The film builder's fourth argument is the media count, 2 for every film.
        TFilmRecord film = Film(t.title, t.orig, "DVD-9", 2);
        film.Genre = W(t.genre);
        film.Country = W(t.country);
        film.Year = W(t.year);
        film.Actors = W(t.actors);
        film.Director = W(t.director);
        film.Comment = W(t.comment);
        film.Length = W("1:36");
        film.VQuality = W("отличное");
        film.SQuality = W("хорошее");
        film.TransQuality = W("многоголосый");
        film.Size = W("4,37 ГБ");
        film.Resolution = W("720x576");
        film.SFormat = W("AC3 5.1");
        films.push_back(film);
    }
    return films;
}

// Where a cell's lines end inside a word (not before a space, not after a hyphen) whose whole
// width is no more than the cell's, or inside any word when `anyWord`: such a break is a fault.
// Empty when there is none.
QString WordBrokenWithoutNeed(const TPrintLayout& layout, int index, const QByteArray& text, const TPrintCell& cell,
                              bool bold, bool anyWord = false)
{
    // The text is walked in step with the lines: after skipping whitespace, each line must begin
    // at the current position, and the position then moves past it.
    const QString whole = Cp1251ToQString(text);
    // A room of 1e300 makes every word fit, so any break inside a word is reported.
    const double room = anyWord ? 1e300 : layout.Columns()[size_t(index)].TextWidth;
    qsizetype at = 0;
    for (qsizetype i = 0; i < cell.Lines.size(); ++i) {
        QString line = cell.Lines[i];
        if (line.endsWith(QChar(0x2026)))
            break;   // the last line, cut: the "…" says the text goes on
        while (at < whole.size() && whole[at].isSpace())
            ++at;
        // The layout may only break and cut the text, never change it, so a line must match the
        // source exactly at that point.
        if (!whole.mid(at).startsWith(line))
            return QStringLiteral("a line that is not the text's: ") + line;
        at += line.size();
        // A break at the text's end, before whitespace, or after a hyphen falls between words and
        // is fine.
        if (at >= whole.size() || whole[at].isSpace() || line.endsWith(QLatin1Char('-')))
            continue;
        // Broken inside a word: only right when the word is wider than the cell.
        qsizetype begin = at;
        // This finds the broken word's bounds: back to just after whitespace or a hyphen, and
        // forward to the next whitespace or hyphen.
        while (begin > 0 && !whole[begin - 1].isSpace() && whole[begin - 1] != QLatin1Char('-'))
            --begin;
        qsizetype end = at;
        while (end < whole.size() && !whole[end].isSpace() && whole[end] != QLatin1Char('-'))
            ++end;
        // A hyphen that ends the word is counted in its width, since a line holding the word would
        // hold the hyphen too.
        if (end < whole.size() && whole[end] == QLatin1Char('-'))
            ++end;
        const QByteArray word = QStringToCp1251(whole.mid(begin, end - begin));
        // If the whole word fits the room, the break was not needed. It is returned with "|" where
        // it fell, such as "Достопри|мечательность".
        if (layout.TextWidth(std::string_view(word.constData(), size_t(word.size())), bold) <= room)
            return whole.mid(begin, at - begin) + QLatin1Char('|') + whole.mid(at, end - at);
    }
    return {};
}

TEST(TPrintLayout, LinesBreakBetweenWordsAndInsideAWordOnlyWhenItIsWiderThanItsColumn)
{
    const TCatalogueRows filled = Rows(FilledFilms());
    // A film whose every field is one long word: no page holds seventeen of them side by side.
    QList<TFilmRecord> withLongWords = FilledFilms();
    // Every field of this film is one long word; with seventeen columns on one page, some must
    // break inside their word.
    TFilmRecord longWords = Film("Достопримечательность", "Counterrevolutionary", "Профессиональный");
    for (QByteArray* field : {&longWords.Genre, &longWords.Country, &longWords.Comment, &longWords.Director,
                              &longWords.Actors, &longWords.SQuality, &longWords.VQuality, &longWords.TransQuality,
                              &longWords.SFormat})
        *field = W("Профессиональный");
    withLongWords.push_back(longWords);
    const TCatalogueRows long_ = Rows(withLongWords);
    // Long words in the long texts and in the columns of short values alike.
    QList<TFilmRecord> withWideColumns = FilledFilms();
    // This film carries long words both in the long texts and in the columns that usually hold
    // short values.
    TFilmRecord wide = Film("Приключения Электроника", "Counterrevolutionary Extraordinary Adventures", "Blu-ray");
    wide.Genre = W("Документальный");
    wide.Country = W("США, Великобритания");
    wide.Director = W("Кончаловский");
    wide.Actors = W("Басилашвили, Кикабидзе, Хабенский");
    wide.Comment = W("коллекционное издание, режиссёрская версия");
    wide.TransQuality = W("Профессиональный");
    wide.Length = W("2:15:00");
    wide.Resolution = W("1920x1080");
    wide.VQuality = W("Отличное");
    withWideColumns.push_back(wide);
    const TCatalogueRows wideRows = Rows(withWideColumns);
    // The columns whose every text above is short, one or two words.
    const std::vector<int> shortColumns = {ColGenre, ColCountry, ColYear, ColFormat, ColMedia, ColLength,
                                           ColVQuality, ColSQuality, ColTransQuality, ColSize, ColResolution,
                                           ColSFormat};
    const QPageLayout a4Portrait(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
    const QPageLayout a5Portrait(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                 QPageLayout::Millimeter);
    const std::vector<int> six = {ColTitle, ColGenre, ColCountry, ColYear, ColActors, ColComment};
    struct Case {
        const char* name;
        QPageLayout pageLayout;
        std::vector<int> columns;
        const TCatalogueRows& rows;
        bool everyWordFits;   // the page holds every column's widest word: no word breaks at all
        bool captionsWhole;   // the page holds every caption's widest word: no caption breaks inside one
        bool shortWhole = false;   // nor any word of the columns of short values
    };
    // The last two cases guarantee neither words nor captions whole. They still check that lines
    // reproduce the text and that a word breaks only when it is wider than its column.
    const std::vector<Case> cases = {
        {"A4 landscape, every column", DefaultPrintPageLayout(), AllColumns(), filled, true, true},
        {"A4 portrait, six columns", a4Portrait, six, filled, true, true},
        {"A4 landscape, every column, long words", DefaultPrintPageLayout(), AllColumns(), long_, false, true},
        {"A4 landscape, every column, wide columns", DefaultPrintPageLayout(), AllColumns(), wideRows, false, true, true},
        {"A4 portrait, every column", a4Portrait, AllColumns(), filled, false, false},
        {"A5 portrait, six columns", a5Portrait, six, filled, false, false},
    };
    for (const Case& c : cases) {
        const TCatalogueRows& rows = c.rows;
        std::vector<int> order(size_t(rows.Count()));
        std::iota(order.begin(), order.end(), 0);
        PdfDevice device;
        device.Writer.setPageLayout(c.pageLayout);
        const TPrintLayout layout(device.Writer, Page(c.columns), TShownRows{rows, order});
        for (size_t i = 0; i < c.columns.size(); ++i) {
            const QByteArray caption = ColumnCaption(c.columns[i]);
            // Captions are measured bold, as header cells are. Here i is the column's position in
            // c.columns, not its id.
            const QString header =
                WordBrokenWithoutNeed(layout, int(i), caption, layout.HeaderCells()[i], true, c.captionsWhole);
            EXPECT_TRUE(header.isEmpty()) << c.name << ", header: " << header.toStdString();
            for (int row = 0; row < rows.Count(); ++row) {
                // rows.Text takes a column id, while Cell, HeaderCells and Columns take the
                // position in the exported columns.
                const std::string_view text = rows.Text(row, c.columns[i]);
                const QByteArray bytes(text.data(), qsizetype(text.size()));
                const bool shortColumn = std::find(shortColumns.begin(), shortColumns.end(), c.columns[i]) != shortColumns.end();
                const QString broken = WordBrokenWithoutNeed(layout, int(i), bytes, layout.Cell(int(i), text), false,
                                                             c.everyWordFits || (c.shortWhole && shortColumn));
                EXPECT_TRUE(broken.isEmpty()) << c.name << ": " << broken.toStdString();
            }
        }
    }

    // A word wider than its column breaks where the line is full, and only there.
    PdfDevice device;
    const TCatalogueRows narrow = Rows({Film("Фильм")});
    const std::vector<int> one = {0};
    const TPrintLayout layout(device.Writer, Page(AllColumns()), TShownRows{narrow, one});
    const QByteArray longWord = W("Достопримечательностей") + W(" ") + W("Достопримечательностей");
    // ColYear serves as a position here, valid because AllColumns puts every column at its id.
    const TPrintCell cell = layout.Cell(ColYear, std::string_view(longWord.constData(), size_t(longWord.size())));
    ASSERT_GE(cell.Lines.size(), 2);
    EXPECT_TRUE(WordBrokenWithoutNeed(layout, ColYear, longWord, cell, false).isEmpty());
    // The first line holds no space: the first word alone fills it, so no line ends early before
    // breaking the word.
    EXPECT_FALSE(cell.Lines[0].contains(QLatin1Char(' '))) << cell.Lines[0].toStdString();
}

TEST(TPrintLayout, ColumnWidthsFollowTheirTextsShortColumnsTheirWidestValueTheLongTextsTheRest)
{
    PdfDevice device;
    const TCatalogueRows rows = Rows(FilledFilms());
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    const TPrintLayout layout(device.Writer, Page(AllColumns()), TShownRows{rows, order});

    double right = 0;
    for (const TPrintColumn& column : layout.Columns())
        right = column.Left + column.Width;
    EXPECT_NEAR(right, device.Writer.width(), 1) << "the table fills the page's width";

    // Short columns get no more than their widest value or caption word needs, whatever is left
    // going to the long texts.
    for (const int column : {ColYear, ColMedia, ColFormat, ColLength}) {
        double widest = 0;
        // A caption may wrap between its words, so its widest word, measured bold, sets its least
        // width, not the whole caption.
        for (const QByteArray& word : ColumnCaption(column).split(' '))
            widest = std::max(widest, layout.TextWidth(std::string_view(word.constData(), size_t(word.size())), true));
        for (int row = 0; row < rows.Count(); ++row)
            widest = std::max(widest, layout.TextWidth(rows.Text(row, column)));
        // A short column's text width must lie within about 1% (plus one device unit) of the
        // widest of its values and caption words.
        EXPECT_LE(layout.Columns()[size_t(column)].TextWidth, widest * 1.01 + 1) << column;
        EXPECT_GE(layout.Columns()[size_t(column)].TextWidth, widest * 0.99) << column;
    }
    for (const int column : {ColTitle, ColActors})
        EXPECT_GT(layout.Columns()[size_t(column)].Width, 2 * layout.Columns()[ColYear].Width) << column;

    // With the columns a person chooses for a list, the title is shown whole, not cut in a column a
    // third as wide as it needs.
    const std::vector<int> chosen = {ColTitle, ColOrigTitle, ColGenre, ColCountry, ColYear,
                                     ColMedia, ColDirector, ColActors, ColComment};
    // In this nine-column list the title sits at position 0 and the year at position 4, which the
    // checks below index by position.
    const TPrintLayout list(device.Writer, Page(chosen), TShownRows{rows, order});
    const TPrintCell title = list.Cell(0, rows.Text(0, ColTitle));
    // The first film's title must fit in two lines or fewer, without a "…".
    EXPECT_LE(title.Lines.size(), 2) << title.Lines.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(title.Lines.join(QString()).endsWith(QChar(0x2026)));
    // The year column may be at most 1.2 times its width in the all-column layout.
    EXPECT_LE(list.Columns()[4].Width, layout.Columns()[ColYear].Width * 1.2) << "the year's column stays narrow";
}

TEST(TPrintLayout, MeasuresEveryPairOfCharactersAsThePainterLaysThemOut)
{
    PdfDevice device;
    // Rows and order are empty: the layout is built only for its fonts and its TextWidth.
    const TCatalogueRows rows;
    const std::vector<int> order;
    const TPrintLayout layout(device.Writer, Page({ColTitle}), TShownRows{rows, order});
    for (const bool bold : {false, true}) {
        const QFontMetricsF metrics(bold ? layout.BoldFont() : layout.TextFont(), &device.Writer);
        // Every pair of bytes from 0x20 to 0xFF is tried, 224 × 224 pairs per font, in both fonts.
        // Pairs, not single characters, are used, so any effect between neighbours must be matched
        // too.
        for (int first = 0x20; first < 0x100; ++first) {
            for (int second = 0x20; second < 0x100; ++second) {
                const char pair[] = {char(first), char(second)};
                const std::string_view text(pair, 2);
                const double shaped = metrics.horizontalAdvance(PrintedText(text));
                // ASSERT stops at the first mismatch rather than reporting thousands of them.
                ASSERT_NEAR(layout.TextWidth(text, bold), shaped, shaped * 1e-9)
                    << std::hex << first << " " << second << (bold ? " bold" : "");
            }
        }
    }
}

// Films "Фильм 001" to "Фильм N" with the years 1901 on, shown in reverse order without every
// seventh film.
struct ManyFilms {
    explicit ManyFilms(int count)
    {
        QList<TFilmRecord> films;
        for (int i = 1; i <= count; ++i) {
            // Titles are numbered with three digits, "Фильм 001 Ёлка" and on.
            TFilmRecord film = Film(qPrintable(QStringLiteral("Фильм %1 Ёлка").arg(i, 3, 10, QLatin1Char('0'))),
                                    "Original", "DivX");
            // Row r, counted from 0, gets the year 1901 + r, which the order check in the WritePdf
            // test relies on.
            film.Year = QByteArray::number(1900 + i);
            films.push_back(film);
        }
        Rows = kadrix::Rows(films);
        // The order runs from the last row down and leaves out every row with (i + 1) divisible by
        // 7. Of 120 films, rows 6, 13, … 118 are left out, 17 in all, and 103 are shown.
        for (int i = count - 1; i >= 0; --i) {
            if ((i + 1) % 7 != 0)
                Order.push_back(i);
        }
    }
    // Converts the stored row text back to a QString, so it can be searched for in the PDF's text.
    QString Title(int row) const { return Cp1251ToQString(Rows.Text(row, ColTitle)); }

    TCatalogueRows Rows;
    std::vector<int> Order;
};

TEST(WritePdf, HoldsEveryFilmShownInOrderUnderTheHeaderAndHeadingOfEveryNumberedPage)
{
    SKIP_WITHOUT("pdftotext");
    SKIP_WITHOUT("pdfinfo");
    TempFolder folder;
    const ManyFilms films(120);
    const TExportPage page = Page({ColTitle, ColYear, ColGenre, ColCountry}, true);

    // The name has no extension, so ".pdf" is appended.
    const TWriteResult result =
        WritePdf(folder.File("list"), page, films.Rows, films.Order, kCatalogueName, kDate);

    ASSERT_TRUE(result.Ok()) << result.Reason().toStdString();
    EXPECT_EQ(result.Path(), folder.File("list.pdf"));
    const int pages = PageCount(result.Path());
    ASSERT_GE(pages, 3);
    // A4 in points, transposed, gives the landscape size the default layout must produce.
    const QSizeF a4Landscape = QPageSize(QPageSize::A4).size(QPageSize::Point).transposed();
    EXPECT_NEAR(PageSize(result.Path()).width(), a4Landscape.width(), 1);
    EXPECT_NEAR(PageSize(result.Path()).height(), a4Landscape.height(), 1);
    QString all;
    for (int number = 1; number <= pages; ++number) {
        const QString text = PageText(result.Path(), number);
        // pdftotext splits the two-word caption, so its words are looked for one by one.
        for (const char* expected : {"Русское", "название", "Год", "Жанр", "Страна", "Мои фильмы", "13.12.2026"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << "page " << number << " lacks " << expected;
        EXPECT_TRUE(text.contains(QString::fromUtf8("Страница %1 из %2").arg(number).arg(pages))) << "page " << number;
        // The first five characters are "Фильм", shared by every title, so any film on the page
        // passes.
        EXPECT_TRUE(text.contains(films.Title(films.Order[0]).left(5))) << "page " << number << " has no film";
        all += text;
    }
    // Every film shown once, in the order shown, each with its year beside it; the others not at all.
    qsizetype at = 0;
    for (const int row : films.Order) {
        // Each title must be followed by whitespace and its own year. The search starts where the
        // previous match ended, so the films must appear in the shown order.
        const QRegularExpression line(QRegularExpression::escape(films.Title(row)) + QStringLiteral("\\s+")
                                      + QString::number(1901 + row));
        const QRegularExpressionMatch match = line.match(all, at);
        ASSERT_TRUE(match.hasMatch()) << films.Title(row).toStdString() << " not found after the one before";
        at = match.capturedEnd();
    }
    // Rows 6, 13, 20 and on were left out of the order and must not appear anywhere.
    for (int row = 6; row < films.Rows.Count(); row += 7)
        EXPECT_FALSE(all.contains(films.Title(row))) << films.Title(row).toStdString() << " is not shown";
}

TEST(WritePdf, ANoFilmsPageHasTheHeaderAndIsPageOneOfOne)
{
    // A PDF with no films still has one page showing the header and the page numbering.
    SKIP_WITHOUT("pdftotext");
    TempFolder folder;

    const TWriteResult result =
        WritePdf(folder.File("empty.pdf"), Page({ColGenre}), TCatalogueRows{}, {}, kCatalogueName, kDate);

    ASSERT_TRUE(result.Ok()) << result.Reason().toStdString();
    const QString text = PageText(result.Path(), 1);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Жанр")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Страница 1 из 1")));
}

TEST(WritePdf, LongFieldsStayInsideTheirColumnsWithOrWithoutSpaces)
{
    SKIP_WITHOUT("pdftotext");
    TempFolder folder;
    // Sixty copies of one letter with no space must break inside the word.
    const QByteArray noSpaces(60, char(0xD9));   // Щ
    const QByteArray spaces = W("слово слово слово слово слово слово слово слово слово слово");
    // Ten five-letter words and nine spaces make 59 bytes, one byte per letter in this encoding;
    // the second title also gets a trailing space.
    ASSERT_EQ(spaces.size(), 59);
    TFilmRecord first = Film("", "Next", "DivX");
    first.Title = noSpaces;
    TFilmRecord second = Film("", "Next", "DivX");
    second.Title = spaces + " ";
    const TCatalogueRows rows = Rows({first, second, Film("Короткое", "Next", "DivX")});
    const std::vector<int> order = {0, 1, 2};
    const std::vector<int> columns = AllColumns();
    const TExportPage page = Page(columns);

    const TWriteResult result = WritePdf(folder.File("long.pdf"), page, rows, order, kCatalogueName, kDate);
    ASSERT_TRUE(result.Ok()) << result.Reason().toStdString();

    PdfDevice device;
    // The layout is rebuilt on a PdfDevice with the same page and rows, and its column bounds are
    // converted to points to compare with the word boxes read from the written file.
    const TPrintLayout layout(device.Writer, page, TShownRows{rows, order});
    const TPrintColumn& title = layout.Columns()[ColTitle];
    const double left = device.Points(title.Left);
    const double right = device.Points(title.Left + title.Width);
    const double nextLeft = device.Points(layout.Columns()[ColOrigTitle].Left);
    int longWords = 0;
    int nextWords = 0;
    for (const Word& word : Words(result.Path())) {
        if (word.Text.contains(QChar(0x0429)) || word.Text.contains(QString::fromUtf8("слово"))) {
            ++longWords;
            // Every word of a long title must lie within the title column, within half a point.
            EXPECT_GE(word.Left, left - 0.5) << word.Text.toStdString();
            EXPECT_LE(word.Right, right + 0.5) << word.Text.toStdString();
        } else if (word.Text == QStringLiteral("Next")) {
            ++nextWords;
            // Every film's "Next" must start no left of the original-title column, so the long
            // titles never pushed it aside.
            EXPECT_GE(word.Left, nextLeft) << "the next column's text moved";
        }
    }
    EXPECT_GE(longWords, 4) << "the long titles wrap to more than one line each";
    // "Next" is each of the three films' original title, so exactly three must be found.
    EXPECT_EQ(nextWords, 3);
}

TEST(WritePdf, ACancelledWriteLeavesNoFileAndAnEarlierOneAsItWas)
{
    const ManyFilms films(300);
    const TExportPage page = Page({ColTitle, ColYear});
    struct Case {
        const char* name;
        bool earlierFile;
        double stopAt;   // the share of the total at which the progress says stop
    };
    // The total is kMeasureSteps plus kPaintSteps per shown film. The second case stops half-way
    // through the measuring share and the third at three quarters, within painting.
    const std::vector<Case> cases = {
        {"at once", false, 0},
        {"while measuring", true, 0.5 * kMeasureSteps / (kMeasureSteps + kPaintSteps)},
        {"while painting", true, 0.75},
        {"at the end", false, 1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const QString name = folder.File("list.pdf");
        if (c.earlierFile)
            test::WriteBytes(name, "earlier");
        std::int64_t last = -1;
        int calls = 0;
        const TProgress progress = [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, (kMeasureSteps + kPaintSteps) * std::int64_t(films.Order.size())) << c.name;
            // Reports here may repeat a value (GE, unlike the strictly rising check in the other
            // writers' test) but must never fall.
            EXPECT_GE(done, last) << c.name;
            last = done;
            ++calls;
            // With a stop at 1, the write continues while done < total and is refused only at its
            // final report.
            return done < c.stopAt * total;
        };

        const TWriteResult result = WritePdf(name, page, films.Rows, films.Order, kCatalogueName, kDate, progress);

        EXPECT_EQ(result.Failure(), WriteFailure::Cancelled) << c.name;
        EXPECT_EQ(result.Path(), name) << c.name;
        EXPECT_GE(calls, 1) << c.name;
        EXPECT_EQ(test::Exists(name), c.earlierFile) << c.name;
        if (c.earlierFile) {
            EXPECT_EQ(test::ReadBytes(name), QByteArray("earlier")) << c.name;
        }
        // One file with an earlier file and none without shows that no temporary file was left.
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files).size(), c.earlierFile ? 1 : 0)
            << c.name << ": a temporary file was left";
    }
}

TEST(WritePdf, ProgressEndsAtTheTotalWhenTheWriteCompletes)
{
    TempFolder folder;
    const ManyFilms films(600);
    int last = -1;
    int lastTotal = 0;
    // The progress takes int parameters here; the std::int64_t arguments convert to them.
    const TWriteResult result = WritePdf(folder.File("list.pdf"), Page({ColTitle}), films.Rows, films.Order,
                                         kCatalogueName, kDate, [&](int done, int total) {
                                             EXPECT_GE(done, last);
                                             last = done;
                                             lastTotal = total;
                                             return true;
                                         });

    ASSERT_TRUE(result.Ok()) << result.Reason().toStdString();
    // The last report must equal the total, (kMeasureSteps + kPaintSteps) times the 600 shown
    // films.
    EXPECT_EQ(lastTotal, (kMeasureSteps + kPaintSteps) * int(films.Order.size()));
    EXPECT_EQ(last, lastTotal);
}

// The bar shows the work as it goes: finding the page breaks takes a small part of the time that
// painting the pages takes, and so a small part of the bar, which is not half full before the first
// page is painted.
TEST(PrintTo, FindingThePageBreaksTakesOnlyASmallShareOfTheProgressFromZero)
{
    PdfDevice device;
    const ManyFilms films(600);
    int first = -1;
    double shareWhenPaintingBegins = -1;
    // PrintTo paints straight onto the PdfDevice's writer, so Buffer's size shows when painting
    // has started.
    const TWriteResult result = PrintTo(device.Writer, Page({ColTitle, ColYear}), TShownRows{films.Rows, films.Order},
                                        TPrintHeading{kCatalogueName, kDate}, [&](int done, int total) {
                                            if (first < 0)
                                                first = done;
                                            // The PDF's header is written once painting begins.
                                            if (shareWhenPaintingBegins < 0 && device.Buffer.size() > 0)
                                                shareWhenPaintingBegins = double(done) / total;
                                            return true;
                                        });
    ASSERT_TRUE(result.Ok());
    // The first report must be 0.
    EXPECT_EQ(first, 0);
    ASSERT_GE(shareWhenPaintingBegins, 0);
    // When the buffer first fills, at most a tenth of the progress may be used up by finding the
    // page breaks.
    EXPECT_LE(shareWhenPaintingBegins, 0.1);
}

TEST(WritePdf, AFileThatCannotBeWrittenWholeFailsAndLeavesAnEarlierOneAsItWas)
{
    TempFolder folder;
    const TCatalogueRows rows = Rows({Film("Фильм")});
    const std::vector<int> order = {0};
    const auto write = [&](const QString& name) {
        return WritePdf(name, Page({ColTitle}), rows, order, kCatalogueName, kDate);
    };

    // A name under a regular file: nothing can be created there.
    const QString underAFile = test::PathUnderAFile(folder);
    TWriteResult result = write(underAFile);
    EXPECT_EQ(result.Failure(), WriteFailure::NotWritten);
    // Even a failed write reports the name with ".pdf" appended, as PdfFileName gives it.
    EXPECT_EQ(result.Path(), PdfFileName(underAFile));
    EXPECT_FALSE(result.Reason().isEmpty());
    EXPECT_FALSE(test::Exists(result.Path()));

    // A folder where the file should be.
    const QString taken = folder.File("taken.pdf");
    // A folder holds a name that already ends in ".pdf", so the path is kept as is and the write
    // fails.
    ASSERT_TRUE(QDir().mkpath(taken));
    result = write(taken);
    EXPECT_EQ(result.Failure(), WriteFailure::NotWritten);
    EXPECT_EQ(result.Path(), taken);

#ifndef _WIN32
    // A loop of links, which leads nowhere a file can be: refused, and the links stay links.
    const QString loop = folder.File("loop.pdf");
    ASSERT_TRUE(QFile::link(folder.File("other.pdf"), loop));
    ASSERT_TRUE(QFile::link(loop, folder.File("other.pdf")));
    result = write(loop);
    EXPECT_EQ(result.Failure(), WriteFailure::NotWritten);
    EXPECT_EQ(result.Path(), loop);
    EXPECT_FALSE(result.Reason().isEmpty());
    // The link must still be a symbolic link afterwards: the writer must not replace it with a
    // regular file.
    EXPECT_TRUE(QFileInfo(loop).isSymLink());
#endif

#ifndef _WIN32
    // A full disk: the file opens but the PDF does not fit, whether the disk fills with the last
    // bytes written or long before them; the earlier file stays.
    const ManyFilms films(400);
    for (const bool many : {false, true}) {
        TempFolder disk;
        const QString full = disk.File("full.pdf");
        test::WriteBytes(full, "earlier");
        {
            // The 4096-byte cap is scoped to the call. A one-film PDF and a 400-film one both
            // exceed it; the earlier file must stay as it was, and alone.
            const test::FileSizeLimit limit(4096);
            result = many ? WritePdf(full, Page({ColTitle, ColYear}), films.Rows, films.Order, kCatalogueName, kDate)
                          : write(full);
        }
        EXPECT_EQ(result.Failure(), WriteFailure::NotWritten) << many;
        EXPECT_EQ(result.Path(), full) << many;
        EXPECT_FALSE(result.Reason().isEmpty()) << many;
        EXPECT_EQ(test::ReadBytes(full), QByteArray("earlier")) << many;
        EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files).size(), 1) << many << ": a temporary file was left";
    }
#endif
}

} // namespace
} // namespace kadrix
