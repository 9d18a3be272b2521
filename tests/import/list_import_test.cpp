// SPDX-License-Identifier: GPL-3.0-or-later
// A large list is read whole a piece at a time: the films it gives, the rows they come from and
// the line of a problem are those of the list read in one go, wherever a piece ends.
#include "import/list_import.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kadrix {
namespace {

using test::TempFolder;
using test::WriteBytes;

// About 2.4 MiB of films in UTF-8, every 997th with a comment in quotes that holds line breaks
// and a doubled quote, so that some piece ends inside one.
QByteArray LargeList()
{
    QString text = QStringLiteral("Русское название;Год;Комментарий\r\n");
    for (int film = 1; film <= 50000; ++film) {
        text += QStringLiteral("Фильм номер %1;%2;").arg(film).arg(1900 + film % 120);
        text += film % 997 == 0 ? QStringLiteral("\"строка\nещё строка\r\nи \"\"цитата\"\"\"") : QStringLiteral("обычный");
        text += QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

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
    ASSERT_GT(bytes.size(), qsizetype(2) << 20);
    const QString path = folder.File(QStringLiteral("films.csv"));
    WriteBytes(path, bytes);

    const TListReading reading = ReadWhole(path, TextEncoding::Utf8);
    ASSERT_EQ(reading.Problem, CsvProblem::None);
    EXPECT_TRUE(reading.Whole);

    const TDecodedText decoded = DecodeText(bytes, TextEncoding::Utf8);
    const TImportPlan expected = PlanImport(ParseCsv(decoded.Text, QLatin1Char(';')), [&] {
        TImportOptions options;
        options.Mapping = reading.Mapping;
        return options;
    }(), {});
    ASSERT_EQ(reading.Plan.Films.size(), expected.Films.size());
    ASSERT_EQ(reading.Plan.Films.size(), 50000u);
    for (size_t film = 0; film < expected.Films.size(); ++film)
        ASSERT_EQ(reading.Plan.Films.Record(film), expected.Films.Record(film)) << film;
    EXPECT_EQ(reading.Plan.FilmRows, expected.FilmRows);
    EXPECT_EQ(reading.Plan.FilmRows.back(), 50001);
    EXPECT_EQ(reading.Plan.Films.Film(996).Comment, QByteArray("\xf1\xf2\xf0\xee\xea\xe0\n\xe5\xf9\xb8 \xf1\xf2\xf0\xee\xea\xe0\r\n\xe8 \"\xf6\xe8\xf2\xe0\xf2\xe0\""));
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
    const TListReading whole = opened.List.Whole(choices, {}, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        heard << done;
        return true;
    });
    EXPECT_FALSE(whole.Cancelled);
    ASSERT_GE(heard.size(), 2);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.back(), bytes.size());

    const TListReading stopped = opened.List.Whole(choices, {}, [](qint64, qint64) { return false; });
    EXPECT_TRUE(stopped.Cancelled);
    EXPECT_TRUE(stopped.Plan.Films.empty());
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
        EXPECT_TRUE(reading.Plan.Films.empty());
    }
}

} // namespace
} // namespace kadrix
