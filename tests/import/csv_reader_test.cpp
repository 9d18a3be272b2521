// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/csv_reader.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

#include <string_view>

namespace kadrix {

// How gtest prints the reader's values in failures.
void PrintTo(TextEncoding encoding, std::ostream* out)
{
    // Indexed by the enum's integer value, so the names must stay in the order of TextEncoding's
    // enumerators.
    constexpr const char* kNames[] = {"Utf8", "Utf16", "Windows1251", "Koi8R", "Cp866"};
    *out << kNames[int(encoding)];
}

// The same rule: one name for each CsvProblem value, in the order of its enumerators.
void PrintTo(CsvProblem problem, std::ostream* out)
{
    constexpr const char* kNames[] = {"None",        "Empty",     "Binary",        "NotUtf8",       "NotUtf16",
                                      "UnbalancedQuote", "LineTooLong", "OneColumn", "TooManyColumns"};
    *out << kNames[int(problem)];
}

namespace {

using namespace std::string_view_literals;
using TRows = QList<QStringList>;

// The size is passed, so NULs inside the "sv" literals below stay in the bytes; built from a plain
// const char* the array would stop at the first one.
QByteArray Bytes(std::string_view bytes)
{
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// The text in the named encoding, through Qt's ICU-backed converters.
QByteArray Encoded(const QString& text, const char* encoding)
{
    // A converter name Qt does not know, or a character the encoding cannot hold, fails the
    // calling test at this point with the encoding's name in the message.
    QStringEncoder encoder(encoding);
    EXPECT_TRUE(encoder.isValid()) << encoding;
    const QByteArray bytes = encoder.encode(text);
    EXPECT_FALSE(encoder.hasError()) << encoding;
    return bytes;
}

// Phrases shared by three tests: separators, quotes, a comma, a CR LF header with rows, upper
// case, and both ё and Ё, so detection is tried on short phrases and on table-shaped texts.
const QString kRussianPhrases[] = {
    QStringLiteral("Брат;Россия;1997"),
    QStringLiteral("Ирония судьбы, или С лёгким паром!"),
    QStringLiteral("Москва слезам не верит"),
    QStringLiteral("Андрей Тарковский"),
    QStringLiteral("Русское название;Жанр;Год\r\nБрат;Криминал;1997\r\nСталкер;Фантастика;1979\r\n"),
    QStringLiteral("Операция \"Ы\" и другие приключения Шурика"),
    QStringLiteral("Утомлённые солнцем;1994;Никита Михалков"),
    QStringLiteral("Кин-дза-дза!"),
    QStringLiteral("Сталкер"),
    QStringLiteral("ЖАНР;ГОД"),
    QStringLiteral("Ёжик в тумане"),
};

// Each phrase in each single-byte encoding must be detected as that encoding with no mark, from
// the bytes alone, and decode back to the same text with no problem.
TEST(CsvReader, DetectsAndDecodesRussianPhrasesInEachSingleByteEncoding)
{
    const struct {
        const char* Name;
        TextEncoding Encoding;
    } encodings[] = {
        {"windows-1251", TextEncoding::Windows1251},
        {"KOI8-R", TextEncoding::Koi8R},
        {"IBM866", TextEncoding::Cp866},
    };
    for (const auto& encoding : encodings) {
        for (const QString& phrase : kRussianPhrases) {
            SCOPED_TRACE(std::string(encoding.Name) + ": " + phrase.toStdString());
            const QByteArray bytes = Encoded(phrase, encoding.Name);
            const TDetectedEncoding detected = DetectEncoding(bytes);
            EXPECT_EQ(detected.Encoding, encoding.Encoding);
            EXPECT_FALSE(detected.ByteOrderMark);
            const TDecodedText decoded = DecodeText(bytes, encoding.Encoding);
            EXPECT_EQ(decoded.Problem, CsvProblem::None);
            EXPECT_EQ(decoded.Text, phrase);
        }
    }
}

TEST(CsvReader, DetectsUnicodeByItsMarkOrByValidUtf8AndDecodesWithoutTheMark)
{
    const struct {
        const char* Name;
        QByteArray Mark;
        TextEncoding Encoding;
    } encodings[] = {
        {"UTF-8", "", TextEncoding::Utf8},
        {"UTF-8", "\xEF\xBB\xBF", TextEncoding::Utf8},
        {"UTF-16LE", "\xFF\xFE", TextEncoding::Utf16},
        {"UTF-16BE", "\xFE\xFF", TextEncoding::Utf16},
    };
    for (const auto& encoding : encodings) {
        for (const QString& phrase : kRussianPhrases) {
            SCOPED_TRACE(std::string(encoding.Name) + (encoding.Mark.isEmpty() ? "" : " with its mark") + ": "
                         + phrase.toStdString());
            // The mark is prepended here because Encoded gives none, as the unmarked UTF-8 case,
            // expecting ByteOrderMark false, shows.
            const QByteArray bytes = encoding.Mark + Encoded(phrase, encoding.Name);
            const TDetectedEncoding detected = DetectEncoding(bytes);
            EXPECT_EQ(detected.Encoding, encoding.Encoding);
            EXPECT_EQ(detected.ByteOrderMark, !encoding.Mark.isEmpty());
            const TDecodedText decoded = DecodeText(bytes, encoding.Encoding);
            EXPECT_EQ(decoded.Problem, CsvProblem::None);
            // The decoded text equals the phrase, so the mark is dropped and the UTF-16 bytes are
            // read in the order the mark gives, little- or big-endian.
            EXPECT_EQ(decoded.Text, phrase);
        }
    }
}

// Two defaults of detection: bytes that are all ASCII count as UTF-8, and bytes that are not UTF-8
// and show nothing else fall back to Windows-1251.
TEST(CsvReader, AsciiIsUtf8AndBytesThatTellNothingAreWindows1251)
{
    EXPECT_EQ(DetectEncoding(Bytes("Title;Year\r\nStalker;1979\r\n")).Encoding, TextEncoding::Utf8);
    EXPECT_EQ(DetectEncoding(Bytes("\xB9 5")).Encoding, TextEncoding::Windows1251);   // "№ 5", no letters
}

// Each case breaks one rule of strict UTF-8, so detection must pick some other encoding; which one
// is left open.
TEST(CsvReader, OnlyStrictUtf8IsTakenForUtf8)
{
    const std::string_view cases[] = {
        "\xED\xA0\x80;a",           // a UTF-16 surrogate written as UTF-8
        "Film;\xC0\x80;1",           // an overlong NUL
        "\xF4\x90\x80\x80;a",       // past U+10FFFF
        "a;\xD0",                  // cut short
    };
    for (const std::string_view bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        EXPECT_NE(DetectEncoding(Bytes(bytes)).Encoding, TextEncoding::Utf8);
    }
}

TEST(CsvReader, DecodingTellsEmptyBinaryAndNotUtf8TextsWithTheirLines)
{
    const struct {
        std::string_view Bytes;
        TextEncoding Encoding;
        CsvProblem Problem;
        qsizetype Line;
    } cases[] = {
        {"", TextEncoding::Utf8, CsvProblem::Empty, 0},
        {"\xEF\xBB\xBF", TextEncoding::Utf8, CsvProblem::Empty, 0},
        {" \r\n\t\n\r", TextEncoding::Windows1251, CsvProblem::Empty, 0},
        {"\xFF\xFE", TextEncoding::Utf16, CsvProblem::Empty, 0},
        {"\xFF\xFE \0\r\0\n\0"sv, TextEncoding::Utf16, CsvProblem::Empty, 0},
        {"a;b\r\nc;d\r\n\xC3\x28;x", TextEncoding::Utf8, CsvProblem::NotUtf8, 3},
        {"a\rb\n\xED\xA0\x80", TextEncoding::Utf8, CsvProblem::NotUtf8, 3},
        {"\xC0\xAF;x", TextEncoding::Utf8, CsvProblem::NotUtf8, 1},
        {"a;b\n\n\xD0", TextEncoding::Utf8, CsvProblem::NotUtf8, 3},   // cut short at the end
        {"\xFF\xFE" "a\0;\0"sv, TextEncoding::Utf8, CsvProblem::NotUtf8, 1},   // UTF-16 read as UTF-8
        {"a;b\0c"sv, TextEncoding::Windows1251, CsvProblem::Binary, 1},
        {"a;b\nc;d\n\0"sv, TextEncoding::Utf8, CsvProblem::Binary, 3},
        {"\xFF\xFE" "a\0\0\0"sv, TextEncoding::Utf16, CsvProblem::Binary, 1},
        {"x;y\r\n\x01\x02\x03\x04\x05;z", TextEncoding::Koi8R, CsvProblem::Binary, 2},
        {"Film;\x1B[0m;1997\r\n\x1A", TextEncoding::Cp866, CsvProblem::None, 0},   // a stray escape, DOS's end mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Bytes)));
        const TDecodedText decoded = DecodeText(Bytes(c.Bytes), c.Encoding);
        EXPECT_EQ(decoded.Problem, c.Problem);
        EXPECT_EQ(decoded.Line, c.Line);
        if (c.Problem != CsvProblem::None) {
            // On any problem no partial text comes back.
            EXPECT_TRUE(decoded.Text.isEmpty());
        }
    }
}

// Bytes written in any of the four other encodings, and plain ASCII, are refused as NotUtf16 with
// no text when read as UTF-16.
TEST(CsvReader, BytesOfAnotherEncodingReadAsUtf16AreNotUtf16)
{
    for (const char* encoding : {"windows-1251", "KOI8-R", "IBM866", "UTF-8"}) {
        for (const QString& phrase : kRussianPhrases) {
            SCOPED_TRACE(std::string(encoding) + ": " + phrase.toStdString());
            const TDecodedText decoded = DecodeText(Encoded(phrase, encoding), TextEncoding::Utf16);
            EXPECT_EQ(decoded.Problem, CsvProblem::NotUtf16);
            EXPECT_TRUE(decoded.Text.isEmpty());
        }
    }
    // Any two ASCII bytes pair into a well-formed UTF-16 code unit, yet these texts are refused
    // too.
    const std::string_view latin[] = {"Title;Year\r\nStalker;1979\r\n", "The Matrix"};
    for (const std::string_view bytes : latin)
        EXPECT_EQ(DecodeText(Bytes(bytes), TextEncoding::Utf16).Problem, CsvProblem::NotUtf16) << bytes;

    // Texts that are UTF-16: Russian, English, a few CJK titles among them, emoji.
    const QString texts[] = {
        QStringLiteral("Брат;Россия;1997\r\nСталкер;СССР;1979\r\n"),
        QStringLiteral("Title;Year\r\nStalker;1979\r\n"),
        QStringLiteral("Название\r\nСемь самураев\r\n七人の侍\r\nРасёмон\r\n"),
        QStringLiteral("Фильм 😀;1999"),
    };
    // Each text must come back unchanged from both byte orders with their marks, the emoji as one
    // surrogate pair.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
            const QByteArray mark = QByteArray(encoding) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
            const TDecodedText decoded = DecodeText(mark + Encoded(text, encoding), TextEncoding::Utf16);
            EXPECT_EQ(decoded.Problem, CsvProblem::None) << encoding;
            EXPECT_EQ(decoded.Text, text) << encoding;
        }
        // With no mark the bytes are read as little-endian.
        EXPECT_EQ(DecodeText(Encoded(text, "UTF-16LE"), TextEncoding::Utf16).Text, text) << "without a mark";
    }
}

// Among ";", "," and tab, the separator is the one splitting most rows into the same number of
// cells, ignoring any inside quotes. A tie goes to ";" as in "a,b;c", and ";" is also the answer
// when no separator splits most rows, as for "a,b\nc\nd\ne" and for the empty text.
TEST(CsvReader, SeparatorIsTheOneThatSplitsMostRowsEvenlyOutsideQuotes)
{
    const struct {
        const char* Text;
        QChar Expected;
    } cases[] = {
        {"a;b;c\n1;2;3\n", ';'},
        {"a,b,c\r\n1,2,3\r\n", ','},
        {"a\tb\tc\n1\t2\t3", '\t'},
        {"Название;Год\nИрония судьбы, или С лёгким паром!;1975\nБрат;1997", ';'},
        {"Title;Year;Comment\nA;1;x, y, z\nB;2;w, v\nC;3;u", ';'},
        {"\"a;b\",c\n\"d;e;f\",g", ','},
        {"\"line one,\nline two,\";x;y\n1;2;3", ';'},
        {"Title,Year\n\"Moscow; 1980\",1980\n\"Brother\",1997", ','},
        {"a,b;c", ';'},        // as even: ";" first
        {"a,b,c;d", ','},      // as even: the one that splits more
        {"one column\nand another\n", ';'},
        {"a,b\nc\nd\ne", ';'},  // a comma on one row of four splits nothing
        {"", ';'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(DetectSeparator(QString::fromUtf8(c.Text)), c.Expected);
    }
}

// A comma would split four times as many rows, so ";" winning shows that only the first fifty rows
// are weighed.
TEST(CsvReader, SeparatorIsChosenFromTheFirstFiftyRows)
{
    QString text;
    for (int i = 0; i < 50; ++i)
        text += QStringLiteral("a;b;c\n");
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("a,b,c\n");
    EXPECT_EQ(DetectSeparator(text), QChar(';'));
}

// Every case must parse with no problem and Complete set: quoted fields keep separators, line
// breaks and a doubled quote as one quote, while quotes and white space in unquoted fields are
// plain text. CR, LF and CR LF end rows alike, and empty lines give no row.
TEST(CsvReader, QuotedFieldsHoldSeparatorsDoubledQuotesAndLineBreaks)
{
    const struct {
        const char* Text;
        QChar Separator;
        TRows Expected;
    } cases[] = {
        {"a;b;c", ';', {{"a", "b", "c"}}},
        {"\"a;b\";c", ';', {{"a;b", "c"}}},
        {"\"say \"\"hi\"\"\";x", ';', {{"say \"hi\"", "x"}}},
        {"\"\"\"\";x", ';', {{"\"", "x"}}},
        {"\"\";x", ';', {{"", "x"}}},
        {"\"two\r\nlines\";x\r\nnext;y", ';', {{"two\r\nlines", "x"}, {"next", "y"}}},
        {"\"lf\nand cr\r\";x", ';', {{"lf\nand cr\r", "x"}}},
        {"x;\"last\"", ';', {{"x", "last"}}},
        {"\"a,b\",\"c\tc\"", ',', {{"a,b", "c\tc"}}},
        {"a\t\"b\"\"\"\tc", '\t', {{"a", "b\"", "c"}}},
        {"\"ab\"cd;x", ';', {{"abcd", "x"}}},             // text after the closing quote joins the field
        {"12\" vinyl;x\"y", ';', {{"12\" vinyl", "x\"y"}}},  // a quote inside an unquoted field is itself
        {" \"a\" ; b ", ';', {{" \"a\" ", " b "}}},       // white space is kept, and then the quote is text
        {"a;b;", ';', {{"a", "b", ""}}},
        {";;", ';', {{"", "", ""}}},
        {"a;1\r\nb;2\nc;3\rd;4", ';', {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}},
        {"\n\r\na;1\r\n\r\n\rb;2\n\n", ';', {{"a", "1"}, {"b", "2"}}},
        {"a;b\nc\nd;e;f", ';', {{"a", "b"}, {"c"}, {"d", "e", "f"}}},
        {"a;b", '"', {{"a", "b"}}},                         // a quote cannot separate: ";" does
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TCsvTable table = ParseCsv(QString::fromUtf8(c.Text), c.Separator);
        EXPECT_EQ(table.Problem, CsvProblem::None);
        EXPECT_TRUE(table.Complete);
        EXPECT_EQ(table.Rows(), c.Expected);
    }
}

TEST(CsvReader, LinesOfOnlyBlanksAndDosEndMarksAreSkippedLikeEmptyLines)
{
    const struct {
        const char* Text;
        QChar Separator;
        TRows Expected;
        qsizetype ProblemLine;   // of the unclosed quote after them, to show the lines still count
    } cases[] = {
        {"a;1\r\n\x1A", ';', {{"a", "1"}}, 0},
        {"a;1\r\n   \r\n\t\f\v\r\nb;2\r\n \x1A", ';', {{"a", "1"}, {"b", "2"}}, 0},
        {"\t\t\na\tb\n\t\n", '\t', {{"a", "b"}}, 0},
        {" \n\f\na;1\n  \n\"x", ';', {{"a", "1"}}, 5},
        {"a;1\n \"\n", ';', {{"a", "1"}, {" \""}}, 0},   // a quote is no blank: it is read as text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TCsvTable table = ParseCsv(QString::fromUtf8(c.Text), c.Separator);
        EXPECT_EQ(table.Rows(), c.Expected);
        EXPECT_EQ(table.Line, c.ProblemLine);
    }
    // A text of nothing but such blanks is Empty both when decoded, in UTF-8 or CP866, and when
    // parsed.
    for (const char* blank : {" \r\n\t\x1A", "\x1A", "\f \n\v"}) {
        for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Cp866})
            EXPECT_EQ(DecodeText(blank, encoding).Problem, CsvProblem::Empty) << blank;
        // fromLatin1 is enough here because each blank is one ASCII byte.
        EXPECT_EQ(ParseCsv(QString::fromLatin1(blank), QLatin1Char(';')).Problem, CsvProblem::Empty) << blank;
    }
    // The marks ending a DOS file are left out in any encoding (CP866 reads the byte as U+001C),
    // but not from a piece of a list before its end.
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Windows1251, TextEncoding::Cp866})
        EXPECT_EQ(DecodeText("a;1\x1A\x1A", encoding).Text, QStringLiteral("a;1")) << int(encoding);
    // With the fourth argument false the trailing mark stays in the text.
    EXPECT_EQ(DecodeText("a;1\x1A", TextEncoding::Utf8, true, false).Text, QStringLiteral("a;1\x1A"));
}

TEST(CsvReader, ALargeTextIsDecodedInRunsWithCharactersSplitBetweenThemKeptWhole)
{
    // Over 16 MiB of two-, three- and four-byte characters, so that run boundaries fall inside some.
    const QString unit = QStringLiteral("Ж;€;\U0001F3AC;x\r\n");
    const QByteArray piece = unit.toUtf8();
    // The unit is 15 UTF-8 bytes (2+1+3+1+4+1+1+1+1), so 17 MiB divided by 15 gives 1,188,386
    // units, 17,825,790 bytes.
    const QByteArray bytes = piece.repeated((qsizetype(17) << 20) / piece.size());
    const TDecodedText decoded = DecodeText(bytes, TextEncoding::Utf8);
    ASSERT_EQ(decoded.Problem, CsvProblem::None);
    // Compared whole against Qt's own one-pass decoding, so a character split at a run boundary
    // and then lost or doubled fails here.
    EXPECT_TRUE(decoded.Text == QString::fromUtf8(bytes));
    QByteArray bad = bytes;
    // The last three bytes are "x\r\n", so this turns the x of the final line into 0xFF, a byte no
    // UTF-8 sequence holds.
    bad[bad.size() - 3] = '\xFF';
    const TDecodedText refused = DecodeText(bad, TextEncoding::Utf8);
    EXPECT_EQ(refused.Problem, CsvProblem::NotUtf8);
    // Every unit ends with LF, so the count of LFs, 1,188,386, is the number of the final line
    // where the bad byte sits; line counting must carry across runs.
    EXPECT_EQ(refused.Line, bytes.count('\n'));
}

TEST(CsvReader, ProblemsOfTheRowsComeWithTheLineWhereTheyBegin)
{
    const struct {
        const char* Text;
        CsvProblem Problem;
        qsizetype Line;
        qsizetype RowsBefore;
    } cases[] = {
        {"", CsvProblem::Empty, 0, 0},
        {"\r\n\n\r", CsvProblem::Empty, 0, 0},
        {"just\none\r\ncolumn", CsvProblem::OneColumn, 0, 3},
        {"\"a;b\"\nc", CsvProblem::OneColumn, 0, 2},
        {"a;b\nc;\"open\nmore\nlines", CsvProblem::UnbalancedQuote, 2, 1},
        {"\"a\nb\";c\r\nd;\"e", CsvProblem::UnbalancedQuote, 3, 1},
        {"x;y\r\rz;\"", CsvProblem::UnbalancedQuote, 3, 1},
        {"\"", CsvProblem::UnbalancedQuote, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const TCsvTable table = ParseCsv(QString::fromUtf8(c.Text), ';');
        EXPECT_EQ(table.Problem, c.Problem);
        EXPECT_EQ(table.Line, c.Line);
        EXPECT_EQ(table.RowCount(), c.RowsBefore);
    }
}

TEST(CsvReader, RowLongerThanTheLimitStopsTheReadingAtItsLine)
{
    // huge is 3 Mi characters over the limit; exact, with "c;" before it, makes a line of exactly
    // kMaxCsvRowChars characters, which must still be read.
    const QString huge(kMaxCsvRowChars + 3 * 1024 * 1024, QLatin1Char('x'));
    const QString exact(kMaxCsvRowChars - 2, QLatin1Char('x'));
    const struct {
        const char* Name;
        QString Text;
        CsvProblem Problem;
        qsizetype Line;
        qsizetype Rows;
    } cases[] = {
        {"unquoted", "a;b\r\nc;" + huge + "\r\nd;e", CsvProblem::LineTooLong, 2, 1},
        {"quoted and closed", "a;b\n\nc;\"" + huge + "\";d\ne;f", CsvProblem::LineTooLong, 3, 1},
        {"quoted and never closed", "a;b\nc;\"" + huge, CsvProblem::UnbalancedQuote, 2, 1},
        {"as long as allowed", "a;b\nc;" + exact + "\nd;e", CsvProblem::None, 0, 3},
    };
    // An overlong row stops the reading at the line where it starts, keeping the rows before it,
    // the blank line in the second case counted; a quote never closed is reported as
    // UnbalancedQuote instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCsvTable table = ParseCsv(c.Text, ';');
        EXPECT_EQ(table.Problem, c.Problem);
        EXPECT_EQ(table.Line, c.Line);
        EXPECT_EQ(table.RowCount(), c.Rows);
        // No row kept, the allowed one included, holds more than kMaxCsvRowChars characters of
        // cell text.
        for (const QStringList& row : table.Rows())
            EXPECT_LE(row.join(QString()).size(), kMaxCsvRowChars);
    }
}

// MaxRows -1 reads everything; Complete tells whether the text ended within the limit, so it is
// false when reading stops at 3 or 0 rows and true at exactly 10, trailing blank lines included,
// and at 11.
TEST(CsvReader, MaxRowsReadsOnlyThatManyAndTellsWhetherMoreRemained)
{
    QString text;
    for (int i = 1; i <= 10; ++i)
        text += QStringLiteral("film %1;%2\r\n").arg(i).arg(1970 + i);
    const QString tail = QStringLiteral("\r\n\n");
    const struct {
        QString Text;
        qsizetype MaxRows;
        qsizetype Rows;
        bool Complete;
    } cases[] = {
        {text, -1, 10, true},
        {text, 3, 3, false},
        {text, 10, 10, true},
        {text + tail, 10, 10, true},
        {text, 11, 10, true},
        {text, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.MaxRows);
        const TCsvTable table = ParseCsv(c.Text, ';', c.MaxRows);
        EXPECT_EQ(table.Problem, CsvProblem::None);
        EXPECT_EQ(table.RowCount(), c.Rows);
        EXPECT_EQ(table.Complete, c.Complete);
        // The last row read must be row number Rows, so rows come in order and none is skipped;
        // with 0 rows nothing is checked.
        if (!table.IsEmpty()) {
            const QStringList last = {QStringLiteral("film %1").arg(c.Rows), QString::number(1970 + c.Rows)};
            EXPECT_EQ(table.Row(table.RowCount() - 1), last);
        }
    }
}

TEST(CsvReader, PreviewStopsBeforeAProblemFurtherOn)
{
    const TCsvTable table = ParseCsv(QStringLiteral("a;b\nc;d\n\"never closed;e\nf;g"), ';', 2);
    EXPECT_EQ(table.Problem, CsvProblem::None);
    EXPECT_EQ(table.Rows(), (TRows{{"a", "b"}, {"c", "d"}}));
    EXPECT_FALSE(table.Complete);
}

TEST(CsvReader, ReadsBackAListKadrixWrote)
{
    // As the CSV export writes it: UTF-8 with a mark, ";", CR LF, a header of captions, fields
    // holding ";", quotes or line breaks quoted with quotes doubled, formulas behind an apostrophe.
    const QByteArray bytes = "\xEF\xBB\xBF"
                             "Русское название;Год;Комментарий\r\n"
                             "Брат;1997;\"сказал \"\"нет\"\"\"\r\n"
                             "\"Ирония судьбы; или С лёгким паром!\";1975;\"две\r\nстроки\"\r\n"
                             "Сталкер;1979;\"'=1+1\"\r\n"
                             ";;\r\n";
    // The whole reading path in the order it needs: detect the encoding, decode, detect the
    // separator on the decoded text, then parse.
    const TDetectedEncoding encoding = DetectEncoding(bytes);
    EXPECT_EQ(encoding.Encoding, TextEncoding::Utf8);
    EXPECT_TRUE(encoding.ByteOrderMark);
    const TDecodedText decoded = DecodeText(bytes, encoding.Encoding);
    ASSERT_EQ(decoded.Problem, CsvProblem::None);
    EXPECT_EQ(DetectSeparator(decoded.Text), QChar(';'));
    const TCsvTable table = ParseCsv(decoded.Text, ';');
    EXPECT_EQ(table.Problem, CsvProblem::None);
    EXPECT_TRUE(table.Complete);
    // The parser keeps the apostrophe before "=1+1"; the import takes it off later through
    // UnguardedCell. The ";;" row gives three empty cells rather than being skipped as blank.
    EXPECT_EQ(table.Rows(), (TRows{
                              {"Русское название", "Год", "Комментарий"},
                              {"Брат", "1997", "сказал \"нет\""},
                              {"Ирония судьбы; или С лёгким паром!", "1975", "две\r\nстроки"},
                              {"Сталкер", "1979", "'=1+1"},
                              {"", "", ""},
                          }));
}

} // namespace
} // namespace kadrix
