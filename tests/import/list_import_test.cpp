// SPDX-License-Identifier: GPL-3.0-or-later
// A large list is read whole a piece at a time: the films it gives, the rows they come from and
// the line of a problem are those of the list read in one go, wherever a piece ends.
#include "import/list_import.h"

#include "store/record/cp1251.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>

namespace kadrix {
namespace {

using test::TempFolder;
using test::WriteBytes;

// About 2.4 MiB of films in UTF-8, every 997th with a comment in quotes that holds line breaks
// and a doubled quote, so that some piece ends inside one.
QByteArray LargeList()
{
    // The header names three columns. The 50000 rows below it all end in CR LF, which the test at
    // 97 relies on when it counts lines.
    QString text = QStringLiteral("Русское название;Год;Комментарий\r\n");
    for (int film = 1; film <= 50000; ++film) {
        // The year is 1900 + film % 120, so it stays between 1900 and 2019; for example, film 997
        // gets 1900 + 37 = 1937.
        text += QStringLiteral("Фильм номер %1;%2;").arg(film).arg(1900 + film % 120);
        // Films 997, 1994, … 49850 (50 of them) get a quoted comment spanning three lines, with
        // doubled quotes inside. Every other film gets a plain one-word comment.
        text += film % 997 == 0 ? QStringLiteral("\"строка\nещё строка\r\nи \"\"цитата\"\"\"") : QStringLiteral("обычный");
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

// Opens the file and reads it all with the given encoding, an empty second argument and no
// progress callback. A failed open is only an EXPECT, so the caller still gets a reading and its
// own checks report the failure.
TListReading ReadWhole(const QString& path, TextEncoding encoding)
{
    TListImport::Opened opened = TListImport::Open(path);
    EXPECT_TRUE(opened.Ok) << opened.Reason.toStdString();
    TListChoices choices;
    choices.Encoding = encoding;
    return opened.List.Whole(choices, {});
}

TEST(ListImport, ALargeListReadInPiecesGivesTheFilmsOfTheListReadInOneGo)
{
    TempFolder folder;
    const QByteArray bytes = LargeList();
    // 2 << 20 is 2097152 bytes. This guards the premise that the list is large, not a small one
    // that fits in one go.
    ASSERT_GT(bytes.size(), qsizetype(2) << 20);
    const QString path = folder.File(QStringLiteral("films.csv"));
    WriteBytes(path, bytes);

    const TListReading reading = ReadWhole(path, TextEncoding::Utf8);
    ASSERT_EQ(reading.Problem, CsvProblem::None);
    EXPECT_TRUE(reading.Whole);

    // The reference result decodes and parses the whole byte array in one call. It uses the
    // mapping the piecewise reading settled on, so the two differ only in how the text was read.
    const TDecodedText decoded = DecodeText(bytes, TextEncoding::Utf8);
    const TImportPlan expected = PlanImport(ParseCsv(decoded.Text, QLatin1Char(';')), [&] {
        TImportOptions options;
        options.Mapping = reading.Mapping;
        return options;
    }(), {});
    ASSERT_EQ(reading.Plan.Films.Count(), expected.Films.Count());
    ASSERT_EQ(reading.Plan.Films.Count(), 50000);
    // ASSERT stops at the first differing record, and the streamed index tells which one it was.
    for (int film = 0; film < expected.Films.Count(); ++film)
        ASSERT_EQ(reading.Plan.Films.Record(film), expected.Films.Record(film)) << film;
    EXPECT_EQ(reading.Plan.FilmRows, expected.FilmRows);
    // Rows are counted as records, not physical lines: 50000 films after the header end at row
    // 50001, although the file has 100 more line breaks.
    EXPECT_EQ(reading.Plan.FilmRows.back(), 50001);
    // Index 996 is film 997, the first with the quoted comment. The expected value has single
    // quotes where the source had doubled ones, and a space where each line break stood.
    EXPECT_EQ(reading.Plan.Films.Film(996).Comment, QByteArray("\xf1\xf2\xf0\xee\xea\xe0 \xe5\xf9\xb8 \xf1\xf2\xf0\xee\xea\xe0 \xe8 \"\xf6\xe8\xf2\xe0\xf2\xe0\""));
}

TEST(ListImport, ReadingALargeListTellsHowFarItIsAndStopsWhenAsked)
{
    TempFolder folder;
    const QByteArray bytes = LargeList();
    const QString path = folder.File(QStringLiteral("films.csv"));
    WriteBytes(path, bytes);
    TListImport::Opened opened = TListImport::Open(path);
    ASSERT_TRUE(opened.Ok);
    TListChoices choices;

    QList<qint64> heard;
    // Returning true from the callback lets the reading go on. Every report must carry the file
    // size as the total.
    const TListReading whole = opened.List.Whole(choices, {}, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        heard << done;
        return true;
    });
    EXPECT_FALSE(whole.Cancelled);
    // At least two reports, never decreasing, with the last equal to the total: progress is told
    // along the way and reaches the end.
    ASSERT_GE(heard.size(), 2);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), bytes.size());

    // A callback that always answers false stops the reading. The result is marked cancelled and
    // keeps no films.
    const TListReading stopped = opened.List.Whole(choices, {}, [](qint64, qint64) { return false; });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_TRUE(stopped.Plan.Films.IsEmpty());
}

TEST(ListImport, AProblemFarIntoALargeListIsReportedAtItsLine)
{
    const QByteArray list = LargeList();
    // Lines: the header, then one per film and two more for each film with the quoted comment.
    const struct {
        const char* What;
        QByteArray Tail;
        CsvProblem Problem;
    } cases[] = {
        {"a quote never closed", "Последний;2000;\"без конца\r\nи дальше\r\n", CsvProblem::UnbalancedQuote},
        {"a byte that is not UTF-8", "Последний;2000;\xff\r\n", CsvProblem::NotUtf8},
    };
    qsizetype lines = list.count('\n');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("films.csv"));
        WriteBytes(path, list + c.Tail);
        const TListReading reading = ReadWhole(path, TextEncoding::Utf8);
        EXPECT_EQ(reading.Problem, c.Problem);
        EXPECT_EQ(reading.Line, lines + 1);
        // A problem anywhere leaves the plan without films, not just the rows before it.
        EXPECT_TRUE(reading.Plan.Films.IsEmpty());
    }
}

// Over 16 MiB, more than is read whole as soon as a list is opened.
constexpr qsizetype kLargeListBytes = qsizetype(18) << 20;

// The films of a list in UTF-8 with a header row: `films` of them, each with a plot of
// `plotBytes` letters, after `blankLines` empty lines.
QByteArray FilmList(int films, qsizetype plotBytes, qsizetype blankLines = 0)
{
    // Blank lines go before the header. Each film row is "Film N;1999;" followed by `plotBytes`
    // letters 'p' and CR LF.
    QByteArray bytes = QByteArray(blankLines, '\n') + "Title;Year;Comment\r\n";
    const QByteArray plot(plotBytes, 'p');
    for (int film = 1; film <= films; ++film)
        bytes += "Film " + QByteArray::number(film) + ";1999;" + plot + "\r\n";
    return bytes;
}

TEST(ListImport, APreviewOfPartOfALargeListSaysSoAndTheImportReadsEveryRow)
{
    // PreviewWhole says whether the preview claims to cover the whole list. Line is 0 when there
    // is no problem. Films is the count the full reading must give.
    const struct {
        const char* What;
        QByteArray Bytes;
        bool PreviewWhole;
        size_t PreviewFilms;
        CsvProblem Problem;
        qsizetype Line;
        size_t Films;
    } cases[] = {
        // Fewer rows in the first MiB than a preview shows.
        {"long plots", FilmList(1100, 17 * 1024), false, 100, CsvProblem::None, 0, 1100},
        {"many empty lines first", FilmList(3, 10, kLargeListBytes), true, 3, CsvProblem::None, 0, 3},
        {"one line", QByteArray("Title;Year;") + QByteArray(kLargeListBytes, 'x'), true, 0, CsvProblem::LineTooLong, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Every case must be bigger than what is read whole at open, so the preview really works
        // from part of the file.
        ASSERT_GT(c.Bytes.size(), TListImport::kWholeAtOnceBytes);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("films.csv"));
        WriteBytes(path, c.Bytes);
        TListImport::Opened opened = TListImport::Open(path);
        ASSERT_TRUE(opened.Ok);
        const TListChoices choices;

        const TListReading preview = opened.List.Preview(choices, {});
        EXPECT_EQ(preview.Problem, c.Problem);
        EXPECT_EQ(preview.Line, c.Line);
        EXPECT_EQ(preview.Whole, c.PreviewWhole);
        // With long plots the preview stops at 100 films while the full reading gets all 1100.
        // When the blank lines come first, the preview still finds all 3 films.
        EXPECT_EQ(size_t(preview.Plan.Films.Count()), c.PreviewFilms);
        const TListReading whole = opened.List.Whole(choices, {});
        EXPECT_EQ(whole.Problem, c.Problem);
        EXPECT_EQ(whole.Line, c.Line);
        EXPECT_EQ(size_t(whole.Plan.Films.Count()), c.Films);
        if (c.Films > 0) {
            // The header is row 1, so the last film's row is the film count plus one; for "long
            // plots" that is 1101.
            EXPECT_EQ(whole.Plan.FilmRows.back(), int(c.Films) + 1);
        }
    }
}

TEST(ListImport, ARowThatRunsOnIsReportedAtItsLineWithoutReadingTheListToItsEnd)
{
    const QByteArray films = FilmList(100000, 160);
    const struct {
        const char* What;
        QByteArray Bytes;
        CsvProblem Problem;
    } cases[] = {
        {"a quote never closed", "Title;Comment\r\nFilm;\"opened\r\n" + films, CsvProblem::UnbalancedQuote},
        {"a quote closed after more than a row may hold",
         "Title;Comment\r\nFilm;\"opened\r\n" + films.first(qsizetype(6) << 20) + "\";closed\r\n" + films,
         CsvProblem::LineTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_GT(c.Bytes.size(), TListImport::kWholeAtOnceBytes);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("films.csv"));
        WriteBytes(path, c.Bytes);
        TListImport::Opened opened = TListImport::Open(path);
        ASSERT_TRUE(opened.Ok);
        const TListChoices choices;
        // The preview the window shows and the reading of the import: each tells its progress on
        // the way and stops at the row, a few MiB in.
        for (const bool whole : {false, true}) {
            QList<qint64> heard;
            // The callback only records how far the reading got, and never stops it.
            const TProgress progress = [&](qint64 done, qint64) {
                heard << done;
                return true;
            };
            const TListReading reading = whole ? opened.List.Whole(choices, {}, progress) : opened.List.Preview(choices, {}, progress);
            EXPECT_EQ(reading.Problem, c.Problem) << whole;
            EXPECT_EQ(reading.Line, 2) << whole;
            ASSERT_FALSE(heard.isEmpty()) << whole;
            // The last report stays below 8 MiB, far short of the file size. The reading gave up
            // at the row instead of going on to the end.
            EXPECT_LT(heard.back(), qint64(8) << 20) << whole;

            // Cancelling still works for both kinds of reading on these lists.
            const TListReading stopped = whole ? opened.List.Whole(choices, {}, [](qint64, qint64) { return false; })
                                               : opened.List.Preview(choices, {}, [](qint64, qint64) { return false; });
            EXPECT_TRUE(stopped.Cancelled) << whole;
        }
    }
}

TEST(ListImport, AFileIsReadUpToTheSizeItHadWhenOpenedAndTheReadingCanBeStopped)
{
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("films.csv"));
    // 500 rows of 80000 letters give about 40 million bytes, enough for Open to report progress
    // more than once.
    const QByteArray list = FilmList(500, 80000);   // about 38 MiB
    WriteBytes(path, list);
    QFile more(path);
    ASSERT_TRUE(more.open(QIODevice::Append));
    QList<qint64> heard;
    TListImport::Opened opened = TListImport::Open(path, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, list.size());
        heard << done;
        // Each progress report appends a row through a second handle opened for append, so the
        // file grows while it is being read. The total still has to be the size at opening, and
        // the bytes read have to be the original list exactly.
        more.write("Added;2000;meanwhile\r\n");   // another program goes on writing
        more.flush();
        return true;
    });
    ASSERT_TRUE(opened.Ok);
    EXPECT_EQ(opened.List.Bytes(), list);
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.back(), list.size());

    // Stopping the opening is not a failure with a reason: the result is cancelled, not Ok, and
    // its Reason stays empty.
    const TListImport::Opened stopped = TListImport::Open(path, [](qint64, qint64) { return false; });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_FALSE(stopped.Ok);
    EXPECT_TRUE(stopped.Reason.isEmpty());
}

// A list of `films` rows of the cells given, repeated, in UTF-8 with CR LF line ends; large
// enough (`films` in the tens of thousands) to be read in pieces.
QByteArray Repeated(const QByteArray& head, const QByteArray& row, int films)
{
    // No separator or line end is added, so `head` and `row` must carry their own CR LF.
    QByteArray bytes = head;
    for (int film = 0; film < films; ++film)
        bytes += row;
    return bytes;
}

// The choices a list is read with: the encoding and separator it has, the header row as told.
TListChoices Choices(bool header)
{
    // Only the header flag is set; everything else keeps the default of TListChoices.
    TListChoices choices;
    choices.FirstRowIsHeader = header;
    return choices;
}

TEST(ListImport, AListOfOneColumnIsAListOfTitles)
{
    const struct {
        const char* What;
        QByteArray Bytes;
        bool Header;
        int Field;
        size_t Films;
    } cases[] = {
        {"Russian titles", "Сталкер\r\nЗеркало\r\n", false, ColTitle, 2},
        {"Latin titles", "Stalker\nThe Mirror\n", false, ColOrigTitle, 2},
        {"a header row naming them", "Название\nСталкер\nЗеркало\nСолярис\n", true, ColTitle, 3},
        {"a list read in pieces", Repeated("", "Фильм номер один\r\n", 100000), false, ColTitle, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("titles.txt"));
        WriteBytes(path, c.Bytes);
        TListImport::Opened opened = TListImport::Open(path);
        ASSERT_TRUE(opened.Ok);
        // The preview and the full reading must agree on the mapping and the guess flag. Only the
        // full reading is checked for the film count.
        for (const bool whole : {false, true}) {
            const TListReading reading = whole ? opened.List.Whole(Choices(c.Header), {})
                                               : opened.List.Preview(Choices(c.Header), {});
            ASSERT_EQ(reading.Problem, CsvProblem::None) << whole;
            EXPECT_EQ(reading.Mapping, QList<int>{c.Field}) << whole;
            EXPECT_EQ(reading.Guessed, !c.Header) << whole;
            if (whole) {
                EXPECT_EQ(size_t(reading.Plan.Films.Count()), c.Films);
            }
        }
    }
}

TEST(ListImport, AListWithoutAHeaderRowHasItsColumnsGuessedFromTheRows)
{
    const QByteArray head = "Кин-дза-дза!;1986;Георгий Данелия\r\n";
    const struct {
        const char* What;
        QByteArray Bytes;
    } cases[] = {
        {"a short list", head + "Брат;1997;Алексей Балабанов;лишнее\r\n"},
        {"a list read in pieces, with a wider row far on", Repeated(head, "Брат;1997;Алексей Балабанов\r\n", 50000)
                                                               + "Игла;1988;Рашид Нугманов;2;лишнее\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("films.csv"));
        WriteBytes(path, c.Bytes);
        TListImport::Opened opened = TListImport::Open(path);
        ASSERT_TRUE(opened.Ok);
        const TListReading reading = opened.List.Whole(Choices(false), {});
        ASSERT_EQ(reading.Problem, CsvProblem::None);
        EXPECT_TRUE(reading.Guessed);
        ASSERT_GE(reading.Mapping.size(), 3);
        // Only the first two columns are recognised. The third, and any extra cells, are not
        // loaded.
        EXPECT_EQ(reading.Mapping.first(3), (QList<int>{ColTitle, ColYear, kNotLoaded}));
        for (qsizetype column = 3; column < reading.Mapping.size(); ++column)
            EXPECT_EQ(reading.Mapping[column], kNotLoaded) << column;
        ASSERT_FALSE(reading.Plan.Films.IsEmpty());
        const TFilmRecord first = reading.Plan.Films.Film(0);
        EXPECT_EQ(first.Title, Cp1251("Кин-дза-дза!"));
        EXPECT_EQ(first.Year, "1986");
        EXPECT_EQ(first.OrigTitle, "");
        EXPECT_EQ(first.Genre, "");
        const TFilmRecord last = reading.Plan.Films.Film(reading.Plan.Films.Count() - 1);
        // Media stays 1 and Comment empty even though the last row has extra cells holding "2" and
        // more text.
        EXPECT_EQ(last.Media, 1) << "a column beyond those guessed is not loaded";
        EXPECT_EQ(last.Comment, "");

        TListChoices chosen = Choices(false);
        chosen.Mapping = {ColTitle, ColYear, ColDirector};
        // Either a mapping given in the choices or a header row clears the guess flag.
        EXPECT_FALSE(opened.List.Whole(chosen, {}).Guessed) << "a mapping the person chose is no guess";
        EXPECT_FALSE(opened.List.Whole(Choices(true), {}).Guessed) << "a header row names the columns";
    }
}

TEST(ListImport, AListOfMoreThanAThousandColumnsIsRefusedWithItsCount)
{
    // row(n) yields n cells: the title followed by the numbers 1 to n − 1.
    const auto row = [](int columns) {
        QByteArray cells = "Фильм";
        for (int column = 1; column < columns; ++column)
            cells += ";" + QByteArray::number(column);
        return cells + "\r\n";
    };
    const struct {
        const char* What;
        QByteArray Bytes;
        // Exactly 1000 columns is still accepted, while 1001 is refused. The limit applies to a
        // header row too, and to a wide row met late in a list read in pieces.
        qsizetype Columns;   // 0: read
    } cases[] = {
        {"a thousand columns", row(1000) + row(1000), 0},
        {"one more", row(1000) + row(1001), 1001},
        {"ten thousand in a header row", row(10000) + row(3), 10000},
        {"a wide row far into a list read in pieces", Repeated(row(3), row(3), 100000) + row(1200), 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File(QStringLiteral("wide.csv"));
        WriteBytes(path, c.Bytes);
        TListImport::Opened opened = TListImport::Open(path);
        ASSERT_TRUE(opened.Ok);
        const TListReading reading = opened.List.Whole(Choices(true), {});
        EXPECT_EQ(reading.Problem, c.Columns > 0 ? CsvProblem::TooManyColumns : CsvProblem::None);
        // When the list is refused, Columns is the count of the row that broke the limit;
        // otherwise it is the widest row, 1000 in the first case.
        EXPECT_EQ(reading.Columns, c.Columns > 0 ? c.Columns : 1000);
        if (c.Columns > 0) {
            EXPECT_TRUE(reading.Plan.Films.IsEmpty());
        }
    }
}

} // namespace
} // namespace kadrix
