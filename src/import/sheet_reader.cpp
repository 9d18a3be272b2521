// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/sheet_reader.h"

#include "import/import_log.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kadrix {

namespace {

// Compared with the first bytes of a file in WorkbookFormatOf, and only when its suffix names no
// workbook format: a match makes the file a ZIP archive, read as .ods or .xlsx.
const QByteArray kZipSignature("PK\x03\x04", 4);
// Compared the same way in WorkbookFormatOf: a match makes the file .xls, which FreeXL reads.
const QByteArray kCompoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// A progress report at most every this many bytes of XML read, or rows of a .xls sheet.
constexpr qint64 kProgressBytes = qint64(1) << 20;
// ReadXlsSheet tells progress once per this many rows, after the rows whose index leaves one less
// than this when divided by it (rows 4095, 8191, and so on).
constexpr int kProgressRows = 4096;

// The text a boolean cell shows, as a Russian spreadsheet writes true and false; .xlsx cells of
// type "b" and .ods boolean cells both come here.
QString Russian(bool value)
{
    return value ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
}

// ---- Number formats ----------------------------------------------------------------------------

// The format codes of the number formats a workbook names by number only, as a Russian Excel
// shows them.
QString BuiltInFormat(int id)
{
    // Ids that no case names, 0 among them, fall to "General", which ShownNumber shows as
    // GeneralNumber does; id 49, "@", marks a text style in ReadXlsxParts.
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: case 37: case 38: return QStringLiteral("#,##0");
    case 4: case 39: case 40: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("DD.MM.YYYY");
    case 15: return QStringLiteral("D-MMM-YY");
    case 16: return QStringLiteral("D-MMM");
    case 17: return QStringLiteral("MMM-YY");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("DD.MM.YYYY h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QStringLiteral("General");
    }
}

// "1234567" as "1 234 567".
QString Grouped(const QString& digits)
{
    // A space goes before every digit that has a multiple of three digits after it: for "1234567"
    // (7 digits) that is before i = 1 (6 left) and i = 4 (3 left), giving "1 234 567".
    QString text;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(' ');
        text += digits[i];
    }
    return text;
}

// A number as a spreadsheet's "General" format shows it: whole numbers whole, others with up to
// ten significant digits, very large and very small ones in scientific form.
QString GeneralNumber(double value)
{
    // Infinity and NaN cannot be shown as digits; they show as the error text of a bad number.
    if (!std::isfinite(value))
        return QStringLiteral("#ЧИСЛО!");
    // Whole values below 1e15 in size print every digit, e.g. 3.0 as "3". The bound keeps the
    // value well inside qint64's range for the cast.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Precision 10 gives at most ten significant digits, e.g. 1234.56789012 as "1234.56789" and
    // 1e20 as "1e+20". The replaces then give a decimal comma and an upper-case exponent, "1E+20".
    // 1.5e15 is whole but past the bound, so it comes here as "1,5E+15".
    QString text = QString::number(value, 'g', 10);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    text.replace(QLatin1String("e+"), QLatin1String("E+"));
    text.replace(QLatin1String("e-"), QLatin1String("E-"));
    return text;
}

// The sections of a format code, parted by ";" outside quotes and brackets.
QStringList FormatSections(const QString& code)
{
    // ShownNumber uses the first section for positive values, the second (when present and not
    // empty) for negatives and the third for zero.
    QStringList sections;
    QString section;
    bool quoted = false;
    bool bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // A backslash outside quotes keeps itself and the next character in the section, so an
        // escaped ";" does not part sections and FormatPieces still sees the escape.
        if (c == QLatin1Char('\\') && !quoted && i + 1 < code.size()) {
            section += c;
            section += code[++i];
            continue;
        }
        // A ";" inside quotes or brackets stays part of the section: "\"a;b\"0" is one section and
        // "0;-0" is two.
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char('[') && !quoted)
            bracket = true;
        else if (c == QLatin1Char(']') && !quoted)
            bracket = false;
        // The section in progress ends at each separator. After the loop the last one is added
        // even when empty, so "0;" gives two sections; ShownNumber skips the empty second.
        if (c == QLatin1Char(';') && !quoted && !bracket) {
            sections << section;
            section.clear();
            continue;
        }
        section += c;
    }
    // A code without separators still gives exactly one section, so sections[0] in ShownNumber
    // always exists, even for an empty code.
    sections << section;
    return sections;
}

// A format section split into its pieces: literal text, and the letters and signs that stand for
// the number's parts.
struct TFormatPiece {
    // Literal pieces are printed as they stand; the others are placeholders that ShownDate and
    // ShownDecimal replace with parts of the value.
    bool Literal = false;
    QString Text;
};

QList<TFormatPiece> FormatPieces(const QString& section)
{
    QList<TFormatPiece> pieces;
    // Adjacent literal text is merged into one piece, so a neighbour search in ShownDate (month or
    // minutes) skips a run of text in one step.
    const auto literal = [&pieces](const QString& text) {
        if (!pieces.isEmpty() && pieces.last().Literal)
            pieces.last().Text += text;
        else
            pieces.append({true, text});
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        // A "/" is always a placeholder piece of its own: ShownDate prints it as ".", and
        // ShownDecimal copies it as it stands.
        if (c == QLatin1Char('/')) {
            // The date separator in a date (Russian: a full stop), a fraction's bar in a number.
            pieces.append({false, QStringLiteral("/")});
        } else if (c == QLatin1Char('"')) {
            // A quoted run becomes literal text without its quotes; an unclosed quote takes the
            // rest of the section and ends the loop.
            const qsizetype end = section.indexOf(QLatin1Char('"'), i + 1);
            literal(section.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? section.size() : end;
        } else if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            // The escaped character is literal, whatever it would stand for otherwise, e.g. "\0"
            // prints a zero.
            literal(section.mid(++i, 1));
        } else if (c == QLatin1Char('_') && i + 1 < section.size()) {
            // Room as wide as the next character: a space.
            literal(QStringLiteral(" "));
            // The character after "_" only gives the width and is skipped; a "_" at the very end
            // is literal.
            ++i;
        } else if (c == QLatin1Char('*') && i + 1 < section.size()) {
            ++i;   // fills the cell's width with the next character: nothing in a text
        } else if (c == QLatin1Char('[')) {
            // Only elapsed-time brackets such as "[h]" or "[mm]" become pieces, kept lower-cased
            // with their brackets; everything between brackets that is not a run of one of h, m or
            // s is dropped.
            const qsizetype end = section.indexOf(QLatin1Char(']'), i + 1);
            const QString inside = section.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
            static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
            if (elapsed.match(inside).hasMatch())
                pieces.append({false, QLatin1Char('[') + inside + QLatin1Char(']')});
            // Colours, conditions and locales show nothing.
            i = end < 0 ? section.size() : end;
        } else if (section.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            // "AM/PM" and "A/P" both become one "AM/PM" piece, which switches ShownDate to twelve
            // hours; `i` is moved to the last character matched.
            pieces.append({false, QStringLiteral("AM/PM")});
            i += 4;
        } else if (section.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            pieces.append({false, QStringLiteral("AM/PM")});
            i += 2;
        } else if (QStringLiteral("yYmMdDhHsSeE").contains(c) && !(c.toLower() == QLatin1Char('e') && i + 1 < section.size()
                                                                      && (section[i + 1] == QLatin1Char('+') || section[i + 1] == QLatin1Char('-')))) {
            // A run of one date letter ("yyyy", "MM", "ss"); "E+" and "E-" are an exponent.
            qsizetype end = i + 1;
            // A run of one date letter, case ignored, becomes one lower-cased piece: "DD.MM.YYYY"
            // gives "dd", ".", "mm", ".", "yyyy". ShownDate tells months from minutes by the
            // pieces around them.
            while (end < section.size() && section[end].toLower() == c.toLower())
                ++end;
            // An "e" run that is not an exponent is taken as a four-digit year, whatever its
            // length.
            if (c.toLower() == QLatin1Char('e')) {
                pieces.append({false, QStringLiteral("yyyy")});   // the era year, as the year
            } else {
                pieces.append({false, section.mid(i, end - i).toLower()});
            }
            i = end - 1;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('.')
                   || c == QLatin1Char(',') || c == QLatin1Char('%') || c == QLatin1Char('@')
                   || ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < section.size())) {
            // "E+" or "E-" becomes one two-character piece; the zeros after it stay separate "0"
            // pieces, which ShownDecimal counts as exponent digits.
            if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
                pieces.append({false, section.mid(i, 2)});
                ++i;
            } else {
                // Each digit placeholder, point, comma, per cent sign or "@" is a piece of its
                // own, so ShownDecimal can count them.
                pieces.append({false, QString(c)});
            }
        } else {
            // Anything else, such as spaces, currency signs or letters that are not placeholders,
            // is literal text.
            literal(QString(c));
        }
    }
    return pieces;
}

// A section with any piece this accepts is a date or time format for ShownNumber; "0.00" and
// "#,##0" have none, and an "E+" piece keeps its capital, so it is not taken as a year.
bool IsDatePiece(const TFormatPiece& piece)
{
    if (piece.Literal || piece.Text.isEmpty())
        return false;
    const QChar c = piece.Text[0];
    return c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') || c == QLatin1Char('h')
        || c == QLatin1Char('s') || c == QLatin1Char('[') || piece.Text == QLatin1String("AM/PM");
}

// Pads with zeros to at least `digits` digits: Padded(7, 2) is "07", while Padded(123, 2) stays
// "123".
QString Padded(qint64 number, qsizetype digits)
{
    return QStringLiteral("%1").arg(number, int(digits), 10, QLatin1Char('0'));
}

QString ShownDate(double value, const QList<TFormatPiece>& pieces, bool date1904)
{
    // A serial that is not finite, is negative or is past this bound is shown as GeneralNumber
    // shows it, not as a date.
    if (!std::isfinite(value) || value < 0 || value > 2958466)
        return GeneralNumber(value);
    // Fractions of a second are shown when the format has ".0" after the seconds.
    int secondDecimals = 0;
    // The "0" pieces right after an "s" piece and a "." are the decimals of the seconds: "ss.00"
    // gives 2.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        if (!pieces[i].Literal && pieces[i].Text.startsWith(QLatin1Char('s')) && pieces[i + 1].Text == QLatin1String(".")) {
            for (qsizetype j = i + 2; j < pieces.size() && pieces[j].Text == QLatin1String("0"); ++j)
                ++secondDecimals;
        }
    }
    // The value is rounded once, in units of the last decimal of a second, before it is split, so
    // a carry runs up through seconds, minutes and the day. With no decimals, 1.5 is 129600 units:
    // day 1, 43200 seconds, 12:00:00; 0.9999999 rounds to 86400 seconds, the next day at 00:00:00.
    const double scale = std::pow(10.0, secondDecimals);
    const qint64 units = qint64(std::llround(value * 86400.0 * scale));
    qint64 days = units / qint64(86400 * scale);
    const qint64 dayUnits = units - days * qint64(86400 * scale);
    const qint64 seconds = dayUnits / qint64(scale);
    const qint64 fraction = dayUnits % qint64(scale);
    QDate date;
    // The 1904 system counts from its own base. Otherwise there are two bases a day apart: serials
    // from 61 on use the earlier one, and serials below 60 use the later one. This absorbs the day
    // 60 the 1900 system counts, which is shown as the day before it.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else if (days >= 61)
        date = QDate(1899, 12, 30).addDays(days);
    else if (days == 60)
        date = QDate(1900, 2, 28);   // the 29 February 1900 that Excel counts and the calendar has not
    else
        date = QDate(1899, 12, 31).addDays(days);
    // `hour` is 0 to 23 here; `days` is kept for elapsed time, which counts whole days too.
    const qint64 hour = seconds / 3600;
    const qint64 minute = seconds / 60 % 60;
    const qint64 second = seconds % 60;
    // One AM/PM piece anywhere switches every hour piece of the section to twelve hours.
    bool twelveHours = false;
    for (const TFormatPiece& piece : pieces)
        twelveHours = twelveHours || piece.Text == QLatin1String("AM/PM");
    // Month and weekday names are taken from the Russian locale.
    const QLocale russian(QLocale::Russian, QLocale::Russia);

    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const TFormatPiece& piece = pieces[i];
        const QString& p = piece.Text;
        if (piece.Literal) {
            text += p;
            continue;
        }
        const QChar c = p[0];
        // The point after seconds prints a comma and the fraction padded to the decimals counted
        // above, e.g. "ss.0" on 12.25 seconds gives "12,3"; `i` then skips the "0" pieces already
        // shown.
        if (p == QLatin1String(".") && i > 0 && pieces[i - 1].Text.startsWith(QLatin1Char('s')) && secondDecimals > 0) {
            text += QLatin1Char(',') + Padded(fraction, secondDecimals);
            i += secondDecimals;
        } else if (c == QLatin1Char('y')) {
            // "y" or "yy" shows the last two digits of the year with a leading zero; three or more
            // letters show the whole year.
            text += p.size() <= 2 ? Padded(date.year() % 100, 2) : QString::number(date.year());
        } else if (c == QLatin1Char('m')) {
            // Minutes right after hours or right before seconds, otherwise the month.
            bool minutes = false;
            // An "m" run means minutes when the nearest placeholder before it is an hour, or the
            // nearest after it is seconds; literal text in between does not count. "h:mm" and
            // "mm:ss" show minutes, "DD.MM.YYYY" shows the month.
            for (qsizetype j = i - 1; j >= 0; --j) {
                if (!pieces[j].Literal) {
                    minutes = pieces[j].Text.startsWith(QLatin1Char('h')) || pieces[j].Text.startsWith(QLatin1String("[h"));
                    break;
                }
            }
            for (qsizetype j = i + 1; !minutes && j < pieces.size(); ++j) {
                if (!pieces[j].Literal) {
                    minutes = pieces[j].Text.startsWith(QLatin1Char('s')) || pieces[j].Text.startsWith(QLatin1String("[s"));
                    break;
                }
            }
            // For minutes, "m" is unpadded and "mm" is two digits. For months, "m" and "mm" are
            // numbers, "mmm" the short month name, "mmmm" the long one, and five or more letters
            // the narrow one.
            if (minutes)
                text += p.size() >= 2 ? Padded(minute, 2) : QString::number(minute);
            else if (p.size() <= 2)
                text += p.size() == 2 ? Padded(date.month(), 2) : QString::number(date.month());
            else if (p.size() == 3)
                text += russian.standaloneMonthName(date.month(), QLocale::ShortFormat);
            else if (p.size() == 4)
                text += russian.standaloneMonthName(date.month(), QLocale::LongFormat);
            else
                text += russian.standaloneMonthName(date.month(), QLocale::NarrowFormat);
        } else if (c == QLatin1Char('d')) {
            // "d" and "dd" show the day of the month; "ddd" shows the short weekday name, and
            // longer runs the long one.
            if (p.size() <= 2)
                text += p.size() == 2 ? Padded(date.day(), 2) : QString::number(date.day());
            else
                text += russian.dayName(date.dayOfWeek(), p.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (c == QLatin1Char('h')) {
            // In twelve hours, 0 and 12 both show 12 and 13 shows 1; AM is printed for hours below
            // 12.
            const qint64 shown = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            text += p.size() >= 2 ? Padded(shown, 2) : QString::number(shown);
        } else if (c == QLatin1Char('s')) {
            text += p.size() >= 2 ? Padded(second, 2) : QString::number(second);
        } else if (c == QLatin1Char('[')) {
            // Elapsed time: hours, minutes or seconds in all, not of a day.
            const qint64 total = days * 86400 + seconds;
            // Elapsed time counts whole days as well: "[h]" on 1.5 is 129600 seconds, 36 hours. It
            // is padded to the number of letters inside the brackets, so "[hh]" gives at least two
            // digits.
            const qint64 elapsed = p[1] == QLatin1Char('h') ? total / 3600 : p[1] == QLatin1Char('m') ? total / 60 : total;
            text += Padded(elapsed, p.size() - 2);
        } else if (p == QLatin1String("/")) {
            // The date separator prints as a full stop, as Russian dates are written.
            text += QLatin1Char('.');
        } else if (p == QLatin1String("AM/PM")) {
            text += hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        } else {
            // Remaining placeholders, such as a "." not after seconds or a "0", print as they
            // stand.
            text += p;
        }
    }
    return text;
}

QString ShownDecimal(double value, const QList<TFormatPiece>& pieces)
{
    // The placeholders: digits before and after the point, grouping, per cent, exponent.
    qsizetype first = -1;
    // `first` and `last` bound the span of placeholder pieces, exponent digits included; the
    // formatted number replaces that whole span once, in the second pass below.
    qsizetype last = -1;
    bool point = false;
    bool grouping = false;
    bool percent = false;
    int minimumWhole = 0;
    int leastDecimals = 0;
    int mostDecimals = 0;
    int exponentDigits = -1;
    bool exponentPlus = false;
    int scaleCommas = 0;   // commas after the last digit: each divides by a thousand
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const TFormatPiece& piece = pieces[i];
        if (piece.Literal)
            continue;
        const QString& p = piece.Text;
        // A per cent sign scales the value by 100 below; both "%" and "/" are copied into the text
        // in place and take no part in the number.
        if (p == QLatin1String("%")) {
            percent = true;
            continue;
        }
        if (p == QLatin1String("/"))
            continue;
        // The exponent piece takes the "0" pieces right after it as its digits and stretches the
        // span over them: "0.00E+00" gives two exponent digits, with a plus sign shown.
        if (p.size() == 2 && (p[0] == QLatin1Char('E') || p[0] == QLatin1Char('e'))) {
            exponentPlus = p[1] == QLatin1Char('+');
            exponentDigits = 0;
            for (qsizetype j = i + 1; j < pieces.size() && !pieces[j].Literal && pieces[j].Text == QLatin1String("0"); ++j)
                ++exponentDigits;
            last = i + exponentDigits;
            i += exponentDigits;
            continue;
        }
        if (first < 0)
            first = i;
        last = i;
        if (p == QLatin1String(".")) {
            point = true;
        } else if (p == QLatin1String(",")) {
            // A comma with a digit placeholder somewhere after it, before any point, turns on
            // grouping ("#,##0"). A comma with none after it divides the value by a thousand
            // ("0,"). A comma after the point with digits after it does neither.
            bool digitAfter = false;
            for (qsizetype j = i + 1; j < pieces.size() && !pieces[j].Literal; ++j)
                digitAfter = digitAfter || pieces[j].Text == QLatin1String("0") || pieces[j].Text == QLatin1String("#")
                    || pieces[j].Text == QLatin1String("?");
            if (digitAfter && !point)
                grouping = true;
            else if (!digitAfter)
                ++scaleCommas;
        } else if (point) {
            // After the point every placeholder raises the most decimals and a "0" also raises the
            // least: "0.0#" keeps 1 to 2 decimals.
            ++mostDecimals;
            if (p == QLatin1String("0"))
                ++leastDecimals;
        } else if (p == QLatin1String("0")) {
            // Zeros before the point set the fewest whole digits: "000" shows 7 as "007".
            ++minimumWhole;
        }
    }
    if (percent)
        value *= 100;
    for (int i = 0; i < scaleCommas; ++i)
        value /= 1000;

    QString number;
    // The exponent comes from log10. When the mantissa would round up to 10, it is divided again:
    // 9.999 with "0.00E+00" first gives 999.9, which rounds to 1000, so the exponent goes to 1 and
    // the result is "1,00E+01".
    if (exponentDigits >= 0) {
        int exponent = value == 0 ? 0 : int(std::floor(std::log10(std::fabs(value))));
        double mantissa = value / std::pow(10.0, exponent);
        if (std::fabs(std::round(mantissa * std::pow(10.0, mostDecimals))) >= 10 * std::pow(10.0, mostDecimals)) {
            mantissa /= 10;
            ++exponent;
        }
        number = QString::number(mantissa, 'f', mostDecimals).replace(QLatin1Char('.'), QLatin1Char(','));
        // A minus shows for a negative exponent and a plus only when the format says "E+"; the
        // exponent has at least one digit, and as many as the format's zeros.
        number += QLatin1Char('E') + QString(exponent < 0 ? QStringLiteral("-") : exponentPlus ? QStringLiteral("+") : QString())
            + Padded(std::abs(exponent), std::max(1, exponentDigits));
    } else {
        // Fixed form: 1234.5 under "#,##0.00" gives "1234.50", which splits into "1234" and "50"
        // and, grouped, becomes "1 234,50".
        QString fixed = QString::number(value, 'f', mostDecimals);
        QString whole = fixed.section(QLatin1Char('.'), 0, 0);
        QString decimals = mostDecimals > 0 ? fixed.section(QLatin1Char('.'), 1, 1) : QString();
        // Trailing zeros are cut down to the least decimals: "0.0#" shows 2.5 as "2,5" and 2.0 as
        // "2,0".
        while (decimals.size() > leastDecimals && decimals.endsWith(QLatin1Char('0')))
            decimals.chop(1);
        // A lone zero before the point is dropped when the format asks for no whole digit: "#.00"
        // shows 0.5 as ",50".
        if (whole == QLatin1String("0") && minimumWhole == 0)
            whole.clear();
        while (whole.size() < minimumWhole)
            whole.prepend(QLatin1Char('0'));
        number = grouping ? Grouped(whole) : whole;
        // The comma prints when decimals are left, or when the format has a point with no
        // placeholder after it ("0." shows 3 as "3,"). "0.#" shows 3 as "3", with no comma.
        if (point && (!decimals.isEmpty() || mostDecimals == 0))
            number += QLatin1Char(',') + decimals;
        // A format such as "#" on zero would print nothing; it shows "0" instead.
        if (number.isEmpty())
            number = QStringLiteral("0");
    }
    // Second pass: literal text, "%" and "/" are printed in place; the number goes in at the first
    // piece of the span and the rest of the span prints nothing. A section with no span gets the
    // number at its end.
    QString text;
    bool numberShown = false;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const TFormatPiece& piece = pieces[i];
        if (piece.Literal) {
            text += piece.Text;
        } else if (piece.Text == QLatin1String("%") || piece.Text == QLatin1String("/")) {
            text += piece.Text;
        } else if (i >= first && i <= last && first >= 0) {
            if (!numberShown)
                text += number;
            numberShown = true;
        }
    }
    if (!numberShown)
        text += number;
    return text;
}

} // namespace

QString ShownNumber(double value, const QString& formatCode, bool date1904)
{
    // The section is chosen by sign: "0;(0)" on -5 takes "(0)" with the value made 5 and gives
    // "(5)". Zero takes the third section when there is one that is not empty.
    const QStringList sections = FormatSections(formatCode);
    QString section = sections[0];
    // Without a negative section the sign is kept apart: ShownDecimal is given the size of the
    // value and "-" is put in front, so "0.00" shows -1.5 as "-1,50".
    bool minus = value < 0;
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        minus = false;
        value = -value;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    // "General", the text format "@" and an empty section all show the value as GeneralNumber
    // does.
    if (section.trimmed().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || section.trimmed() == QLatin1String("@") || section.trimmed().isEmpty())
        return GeneralNumber(value);
    const QList<TFormatPiece> pieces = FormatPieces(section);
    bool date = false;
    bool digits = false;
    for (const TFormatPiece& piece : pieces) {
        date = date || IsDatePiece(piece);
        digits = digits || (!piece.Literal && (piece.Text == QLatin1String("0") || piece.Text == QLatin1String("#")));
    }
    // Any date piece makes the whole section a date; ShownDate shows negative or too large serials
    // as numbers instead.
    if (date)
        return ShownDate(value, pieces, date1904);
    // A section with no "0", "#" or "?" placeholder shows its literal text only, or the number in
    // General form when it has no literal text.
    bool general = !digits;
    for (const TFormatPiece& piece : pieces)
        general = general && !(piece.Literal == false && piece.Text == QLatin1String("?"));
    if (general) {
        // Literal text only, or "General" with text around it.
        QString text;
        const QString lower = section.toLower();
        for (const TFormatPiece& piece : pieces)
            text += piece.Literal ? piece.Text : QString();
        if (lower.contains(QLatin1String("general")))
            return text.replace(QLatin1String("General"), GeneralNumber(value), Qt::CaseInsensitive);
        return text.isEmpty() ? GeneralNumber(value) : text;
    }
    // The sign chosen above goes to the front of the text, ahead of any literal text of the
    // section.
    const QString shown = ShownDecimal(minus ? -value : value, pieces);
    return minus ? QLatin1Char('-') + shown : shown;
}

namespace {

// ---- ZIP archives --------------------------------------------------------------------------------

struct ZipCloser {
    // zip_discard closes the archive without writing anything back; it is only ever opened
    // read-only here.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// libzip's message for the error, as text of the local 8-bit encoding.
QString ZipError(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// One entry of an archive as a device that QXmlStreamReader reads a piece at a time: never more
// than the size the archive declares for it, telling `progress` how far it is.
class TZipEntryDevice : public QIODevice {
public:
    // The device is open as soon as it is made. It does not close `file`: ReadEntry's unique_ptr
    // is declared before it, so it closes the entry after the device is gone.
    TZipEntryDevice(zip_file_t* file, qint64 size, const TProgress& progress)
        : m_file(file), m_size(size), m_progress(progress)
    {
        open(QIODevice::ReadOnly);
    }
    // Sequential: the XML reader only reads it forward and never seeks or asks for a size.
    bool isSequential() const override { return true; }
    bool Cancelled() const { return m_cancelled; }
    const QString& Failure() const { return m_failure; }

protected:
    qint64 readData(char* data, qint64 most) override
    {
        // Once cancelled or failed, each further read returns -1, so the XML reader meets the end
        // of its input and stops.
        if (m_cancelled || !m_failure.isEmpty())
            return -1;
        // Never more than what is left of the declared size; once the size is read, -1 tells the
        // reader the data has ended.
        const qint64 wanted = std::min(most, m_size - m_read);
        if (wanted <= 0)
            return m_read == m_size ? -1 : 0;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(wanted));
        if (got < 0) {
            m_failure = ZipError(zip_file_get_error(m_file));
            return -1;
        }
        m_read += got;
        // An entry that ends early is a failure, not a quiet end, so a cut-off sheet is not taken
        // as complete.
        if (got == 0 && m_read < m_size) {
            m_failure = QStringLiteral("An entry of the archive ends before its declared size");
            return -1;
        }
        // Progress is told at most once per kProgressBytes of expanded bytes, `m_told` marking the
        // last report; a false answer cancels and ends the data.
        if (m_progress && m_read - m_told >= kProgressBytes) {
            m_told = m_read;
            m_cancelled = !m_progress(m_read, m_size);
            if (m_cancelled)
                return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_size;
    qint64 m_read = 0;
    qint64 m_told = 0;
    TProgress m_progress;
    bool m_cancelled = false;
    QString m_failure;
};

// An opened archive: its entries by name, each with its declared size.
class TArchive {
public:
    bool Open(const QByteArray& bytes, QString& reason)
    {
        zip_error_t error;
        zip_error_init(&error);
        // A freep of 0 means the source never frees the buffer, so the bytes must live as long as
        // the archive does; TWorkbook's State keeps both Bytes and Owner for this.
        zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (!source) {
            reason = ZipError(&error);
            zip_error_fini(&error);
            return false;
        }
        // ZIP_CHECKCONS makes libzip check the archive's consistency when opening it. A failed
        // open leaves the source to the caller to free; a successful one passes it to the archive.
        m_archive.reset(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
        if (!m_archive) {
            zip_source_free(source);
            reason = QStringLiteral("Not a ZIP archive: ") + ZipError(&error);
            zip_error_fini(&error);
            return false;
        }
        zip_error_fini(&error);
        // Every entry's declared size is checked before any is expanded.
        const zip_int64_t entries = zip_get_num_entries(m_archive.get(), 0);
        qint64 packed = 0;
        qint64 expanded = 0;
        for (zip_int64_t i = 0; i < entries; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            // Each entry must report its name and both of its sizes; without them no limit below
            // could be checked, so the whole archive is refused.
            if (zip_stat_index(m_archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)
                || !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_NAME)) {
                reason = QStringLiteral("An entry of the archive cannot be read");
                return false;
            }
            // An encrypted entry refuses the whole archive, before any entry is expanded.
            if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
                reason = QStringLiteral("The archive is encrypted");
                return false;
            }
            // One entry past the limit is refused at once, whatever the others hold.
            if (stat.size > zip_uint64_t(TWorkbook::kMostExpandedBytes)) {
                reason = QStringLiteral("An entry of the archive expands past %1 MiB").arg(TWorkbook::kMostExpandedBytes >> 20);
                return false;
            }
            packed += qint64(stat.comp_size);
            expanded += qint64(stat.size);
            // Entries are found by name; a name met twice keeps the later entry, since
            // QHash::insert replaces the earlier.
            m_entries.insert(QString::fromUtf8(stat.name), {zip_uint64_t(i), qint64(stat.size)});
        }
        // The sum of the declared sizes is checked too, so many entries each under the limit
        // cannot together exceed it.
        if (expanded > TWorkbook::kMostExpandedBytes) {
            reason = QStringLiteral("The archive's entries expand past %1 MiB").arg(TWorkbook::kMostExpandedBytes >> 20);
            return false;
        }
        // The whole archive may expand to at most kMostExpansion times its packed bytes. With
        // max(packed, 1), entries that pack to nothing may still expand to kMostExpansion bytes in
        // all.
        if (expanded > TWorkbook::kMostExpansion * std::max<qint64>(packed, 1)) {
            reason = QStringLiteral("The archive's entries expand more than %1 times").arg(TWorkbook::kMostExpansion);
            return false;
        }
        return true;
    }

    bool Has(const QString& name) const { return m_entries.contains(name); }

    struct Entry {
        zip_uint64_t Index = 0;
        qint64 Size = 0;
    };

    // Reads the entry `name` with `read`, which is given a device over its expanded bytes.
    template <typename Read>
    bool ReadEntry(const QString& name, const TProgress& progress, bool& cancelled, QString& reason, Read read) const
    {
        // A missing entry gives a reason that names it; callers check Has first for the entries a
        // workbook may lack.
        const auto found = m_entries.constFind(name);
        if (found == m_entries.constEnd()) {
            reason = QStringLiteral("The archive holds no ") + name;
            return false;
        }
        // The entry is opened by the index found when the archive was opened, not looked up by
        // name again.
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(m_archive.get(), found->Index, 0));
        if (!file) {
            reason = ZipError(zip_get_error(m_archive.get()));
            return false;
        }
        TZipEntryDevice device(file.get(), found->Size, progress);
        // `read` returns whether it read what it wanted. The result is true only when it did,
        // nothing cancelled, and the device met no failure. A device failure replaces the reason
        // unless the reading was cancelled; callers clear the reason after a cancel.
        const bool ok = read(device);
        cancelled = device.Cancelled();
        if (!device.Failure().isEmpty() && !cancelled)
            reason = device.Failure();
        return ok && !cancelled && device.Failure().isEmpty();
    }

private:
    std::unique_ptr<zip_t, ZipCloser> m_archive;
    QHash<QString, Entry> m_entries;
};

// ---- XML -----------------------------------------------------------------------------------------

// The value of an element's attribute by its local name, whatever namespace prefix it has.
QStringView Attribute(const QXmlStreamAttributes& attributes, QLatin1String name)
{
    // Attributes are matched by local name, the first match winning. A missing one gives a null
    // view, which is empty and compares unequal to any text that is not empty.
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == name)
            return attribute.value();
    }
    return {};
}

// Reads the next token; false at the end of the document, or at a DTD or an error (then `reason`
// says which).
bool NextToken(QXmlStreamReader& xml, QString& reason)
{
    // Each caller loops on this. Returning false with an empty reason is the end of the document;
    // a reason that is not empty is a failure.
    if (xml.atEnd())
        return false;
    const QXmlStreamReader::TokenType token = xml.readNext();
    // A document type declaration or an entity reference stops the reading as a failure; the XML
    // reader never gets to act on its declarations.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
        reason = QStringLiteral("The XML holds a document type declaration or an entity of its own");
        return false;
    }
    if (token == QXmlStreamReader::Invalid) {
        reason = QStringLiteral("Damaged XML (line %1): %2").arg(xml.lineNumber()).arg(xml.errorString());
        return false;
    }
    return token != QXmlStreamReader::EndDocument;
}

// The text of the element just begun, up to its end: its own characters and those of the
// elements inside it, but for those named in `skipped`.
QString ElementText(QXmlStreamReader& xml, QString& reason, std::initializer_list<QLatin1String> skipped = {})
{
    // `depth` starts at 1 for the element already begun and ends at its end tag, so the caller's
    // reader is left just past it. For example, <si><t>a</t><r><t>b</t></r></si> gives "ab".
    QString text;
    int depth = 1;
    int skipDepth = 0;
    while (depth > 0 && NextToken(xml, reason)) {
        if (xml.isStartElement()) {
            ++depth;
            // Only the outermost skipped element is tracked; any element nested inside it stays
            // skipped, since `skipDepth` keeps its depth until its end tag.
            if (!skipDepth && std::find(skipped.begin(), skipped.end(), xml.name()) != skipped.end())
                skipDepth = depth;
        } else if (xml.isEndElement()) {
            if (depth == skipDepth)
                skipDepth = 0;
            --depth;
        } else if (xml.isCharacters() && !skipDepth) {
            text += xml.text();
        }
    }
    return text;
}

// The escapes "_xHHHH_" of Office Open XML texts (control characters and the like) read back.
QString Unescaped(const QString& text)
{
    // Most texts have no escape and are returned as they are, with no copy made.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An escape is exactly "_x", four hex digits and "_": "_x0041_" reads back as "A". When
        // the digits are not hex, the underscore is kept and the scan goes on from the next
        // character.
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                plain += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

// ---- Rows of a sheet -----------------------------------------------------------------------------

// Builds a sheet's table from its rows as they are read: rows counted from the sheet's first,
// empty rows held back until a row that shows something comes after them.
class TSheetBuilder {
public:
    // A limit of -1, the default, reads every row; otherwise Full stops AddRow, and the sheet
    // readers, once the table holds that many rows.
    explicit TSheetBuilder(qint64 mostRows = -1) : m_mostRows(mostRows) {}

    // Row `row` (from 0; -1: the one after the last) with its cells; false when the sheet is
    // beyond a spreadsheet's size.
    bool AddRow(qint64 row, std::vector<QString>& cells, qint64 repeated, QString& reason)
    {
        // A row of -1 is placed right after the last one, as .ods rows and .xlsx rows without a
        // number are.
        if (row < 0)
            row = m_nextRow;
        // Trailing empty cells are dropped, so a row whose cells are all empty is an empty row and
        // adds nothing to the table.
        while (!cells.empty() && cells.back().isEmpty())
            cells.pop_back();
        if (row < m_nextRow)
            row = m_nextRow;   // rows out of order are taken in the order met
        // The next row moves on by `repeated` even for empty rows, so a gap of empty rows is kept
        // in the table, though only once a row with something follows it.
        m_nextRow = row + repeated;
        if (cells.empty())
            return true;
        if (m_nextRow > TWorkbook::kMostRows || qint64(cells.size()) > TWorkbook::kMostColumns) {
            reason = QStringLiteral("The sheet has more rows or columns than a spreadsheet may");
            return false;
        }
        // The table begins at the first row that shows something; empty rows before it never enter
        // it. With text first in sheet row 2 (from 0), that row becomes table row 0.
        if (m_firstRow < 0)
            m_firstRow = row;
        const qint64 tableRow = row - m_firstRow;
        // The cell budget counts the row's cells times its repeats, plus the empty rows put in for
        // the gap: with 10 cells held, 3 cells repeated 4 times and 2 empty rows to put in, 24
        // must stay within kMostCells.
        if (m_cells + qint64(cells.size()) * repeated + (tableRow - m_table->RowCount()) > TWorkbook::kMostCells) {
            reason = QStringLiteral("The sheet has more cells than can be read");
            return false;
        }
        // Empty rows fill the gap between the last row of the table and this one.
        while (m_table->RowCount() < tableRow)
            m_table->BeginRow();
        // Repeats stop as soon as the table holds the rows wanted.
        for (qint64 i = 0; i < repeated && !Full(); ++i) {
            m_table->BeginRow();
            for (const QString& cell : cells)
                m_table->AppendCell(cell);
            m_cells += qint64(cells.size());
        }
        return true;
    }
    // Whether as many rows as wanted are read.
    bool Full() const { return m_mostRows >= 0 && m_table->RowCount() >= m_mostRows; }
    // The first row of the sheet the table holds; -1 while none.
    qint64 FirstRow() const { return m_firstRow; }
    // Shared: the table stays with whoever takes it, such as TWorkbook's cache, after the builder
    // is gone.
    std::shared_ptr<TCsvTable> Table() { return m_table; }

private:
    qint64 m_mostRows;
    qint64 m_nextRow = 0;
    qint64 m_firstRow = -1;
    qint64 m_cells = 0;
    std::shared_ptr<TCsvTable> m_table = std::make_shared<TCsvTable>();
};

// "BC12" as its column (from 0) and row (from 0); -1 for what it does not give.
std::pair<qint64, qint64> CellPlace(QStringView reference)
{
    // Column letters count from 1 in base 26: "BC12" gives B = 2 and 2 × 26 + 3 = 55, so column 54
    // and row 11. Once past kMostColumns, the column is capped and the row is -1, with no more
    // letters read.
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i) {
        column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
        if (column > TWorkbook::kMostColumns)
            return {TWorkbook::kMostColumns, -1};
    }
    bool ok = false;
    const qint64 row = reference.mid(i).toLongLong(&ok);
    return {i > 0 ? column - 1 : -1, ok && row > 0 ? row - 1 : -1};
}

struct TMergedRange {
    // Inclusive corners of a merged range, columns and rows from 0, counted on the sheet rather
    // than the table.
    qint64 FirstColumn, FirstRow, LastColumn, LastRow;
};

// ---- .xlsx ---------------------------------------------------------------------------------------

struct TXlsxSheet {
    // The sheet's name, as the window lists it.
    QString Name;
    QString Entry;   // the archive entry of its XML
};

struct TXlsx {
    TArchive Archive;
    QList<TXlsxSheet> Sheets;
    QStringList SharedStrings;
    // Indexed by a cell's style number (its "s" attribute): the first xf of cellXfs is style 0.
    QList<QString> CellFormats;   // the format code of each cell style
    QList<bool> TextFormats;      // whether each cell style is "@", text
    bool Date1904 = false;
};

// A path inside the archive: `target` as a relationship names it, from the folder `base`.
QString ArchivePath(const QString& base, const QString& target)
{
    // A target starting with "/" is taken from the archive's root; others are taken from `base`,
    // ".." dropping a folder. From "xl", "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"
    // and "../x.xml" gives "x.xml"; ".." at the root is ignored.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

bool ReadXlsxParts(TXlsx& book, const TProgress& progress, bool& cancelled, QString& reason)
{
    // The sheets, in their order, with the relationship that names each one's XML.
    QList<std::pair<QString, QString>> named;   // name, relationship id
    // xl/workbook.xml is required and read without progress. It gives the sheets in their order,
    // each with its relationship id, and whether dates count from 1904.
    bool ok = book.Archive.ReadEntry(QStringLiteral("xl/workbook.xml"), {}, cancelled, reason, [&](QIODevice& device) {
        QXmlStreamReader xml(&device);
        while (NextToken(xml, reason)) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("sheet")) {
                QString id;
                // The id is matched by local name, since it carries a namespace prefix.
                for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                    if (attribute.name() == QLatin1String("id"))
                        id = attribute.value().toString();
                }
                named.append({xml.attributes().value(QLatin1String("name")).toString(), id});
            } else if (xml.name() == QLatin1String("workbookPr")) {
                const QStringView date1904 = xml.attributes().value(QLatin1String("date1904"));
                book.Date1904 = date1904 == QLatin1String("1") || date1904 == QLatin1String("true");
            }
        }
        // Each reader's result is whether its XML ended with no reason given.
        return reason.isEmpty();
    });
    if (!ok)
        return false;
    QHash<QString, QString> targets;
    // These defaults stand when the relationships part is missing or names no part of these types.
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
    const QString rels = QStringLiteral("xl/_rels/workbook.xml.rels");
    if (book.Archive.Has(rels)) {
        ok = book.Archive.ReadEntry(rels, {}, cancelled, reason, [&](QIODevice& device) {
            QXmlStreamReader xml(&device);
            while (NextToken(xml, reason)) {
                if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                    continue;
                const QXmlStreamAttributes attributes = xml.attributes();
                // Targets are resolved from "xl", the folder that holds workbook.xml.
                const QString target = ArchivePath(QStringLiteral("xl"), attributes.value(QLatin1String("Target")).toString());
                const QStringView type = attributes.value(QLatin1String("Type"));
                targets.insert(attributes.value(QLatin1String("Id")).toString(), target);
                // The part is recognised by the end of its relationship type, whatever comes
                // before.
                if (type.endsWith(QLatin1String("/sharedStrings")))
                    sharedStrings = target;
                else if (type.endsWith(QLatin1String("/styles")))
                    styles = target;
            }
            return reason.isEmpty();
        });
        if (!ok)
            return false;
    }
    for (qsizetype i = 0; i < named.size(); ++i) {
        // A sheet whose id names no target takes its XML by position: the second sheet reads
        // xl/worksheets/sheet2.xml.
        const QString entry = targets.value(named[i].second, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1));
        book.Sheets.append({named[i].first, entry});
    }

    if (book.Archive.Has(styles)) {
        ok = book.Archive.ReadEntry(styles, {}, cancelled, reason, [&](QIODevice& device) {
            QXmlStreamReader xml(&device);
            QHash<int, QString> custom;
            // Only xf elements inside cellXfs make cell styles; xf elements of other lists are
            // skipped, so the styles' indexes match the cells' "s" numbers.
            bool inCellFormats = false;
            while (NextToken(xml, reason)) {
                if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                    inCellFormats = false;
                if (!xml.isStartElement())
                    continue;
                const QXmlStreamAttributes attributes = xml.attributes();
                if (xml.name() == QLatin1String("numFmt")) {
                    // Custom codes override built-in ones with the same id. Each xf looks up the
                    // codes read before it, so a code given later in the part is not used.
                    custom.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                  attributes.value(QLatin1String("formatCode")).toString());
                } else if (xml.name() == QLatin1String("cellXfs")) {
                    inCellFormats = true;
                } else if (inCellFormats && xml.name() == QLatin1String("xf")) {
                    const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                    // An id known to neither list, or missing (read as 0), is "General".
                    const QString code = custom.value(id, BuiltInFormat(id));
                    book.CellFormats << code;
                    book.TextFormats << (code.trimmed() == QLatin1String("@"));
                }
            }
            return reason.isEmpty();
        });
        if (!ok)
            return false;
    }
    if (book.Archive.Has(sharedStrings)) {
        // Shared strings may be large, so only this part tells progress. Each si gives the next
        // index, so a cell's index reaches the text in the order read.
        ok = book.Archive.ReadEntry(sharedStrings, progress, cancelled, reason, [&](QIODevice& device) {
            QXmlStreamReader xml(&device);
            while (NextToken(xml, reason)) {
                // Phonetic runs are left out of the text.
                if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                    book.SharedStrings << Unescaped(ElementText(xml, reason, {QLatin1String("rPh")}));
            }
            return reason.isEmpty();
        });
        if (!ok)
            return false;
    }
    return true;
}

// The text a cell of a sheet shows.
QString XlsxCellText(const TXlsx& book, QStringView type, int style, const QString& value, const QString& inline_)
{
    // A shared string cell holds an index; one that is not a number or is out of range shows
    // nothing, since value() returns an empty text there.
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        return ok ? book.SharedStrings.value(index) : QString();
    }
    // Inline text and the text of formula-string and error cells are shown as written, escapes
    // read back.
    if (type == QLatin1String("inlineStr"))
        return Unescaped(inline_);
    if (type == QLatin1String("str") || type == QLatin1String("e"))
        return Unescaped(value);
    // A boolean shows true for any value but "0", and nothing when there is no value.
    if (type == QLatin1String("b"))
        return value.isEmpty() ? QString() : Russian(value.trimmed() != QLatin1String("0"));
    if (value.isEmpty())
        return QString();
    // A style past the list is "General".
    const QString format = book.CellFormats.value(style, QStringLiteral("General"));
    // A number in a text cell shows as it was typed.
    if (book.TextFormats.value(style, false))
        return value;
    if (type == QLatin1String("d")) {
        QDateTime when = QDateTime::fromString(value, Qt::ISODateWithMs);
        // A "d" cell holds an ISO date and time; when that does not parse, the date alone is tried
        // at midnight, and a value with neither shows as written.
        if (!when.isValid())
            when = QDateTime(QDate::fromString(value.left(10), Qt::ISODate), QTime(0, 0));
        if (!when.isValid())
            return value;
        // Both sides are in UTC, so the day count has no time-zone shift.
        when.setTimeSpec(Qt::UTC);
        // The serial is the days since the workbook's epoch, fractions included, so ShownDate maps
        // it back to the same day under the same system.
        const QDateTime epoch(book.Date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
        return ShownNumber(double(epoch.msecsTo(when)) / 86400000.0, format, book.Date1904);
    }
    bool ok = false;
    // Anything else is a number shown by its style's format; text that does not parse as a number
    // is shown as it stands.
    const double number = value.trimmed().toDouble(&ok);
    return ok ? ShownNumber(number, format, book.Date1904) : value;
}

bool ReadXlsxSheet(const TXlsx& book, const TXlsxSheet& sheet, TSheetBuilder& builder, const TProgress& progress,
                   bool& cancelled, QString& reason)
{
    QList<TMergedRange> merged;
    const bool ok = book.Archive.ReadEntry(sheet.Entry, progress, cancelled, reason, [&](QIODevice& device) {
        QXmlStreamReader xml(&device);
        std::vector<QString> cells;
        // A row with no valid number is -1: the builder puts it after the last row.
        qint64 row = -1;
        bool inRow = false;
        qint64 column = 0;
        while (NextToken(xml, reason)) {
            // A finished row goes to the builder, which may have been filled by it: then the
            // reading stops there with success.
            if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
                if (!builder.AddRow(row, cells, 1, reason))
                    return false;
                if (builder.Full())
                    return true;
                inRow = false;
                continue;
            }
            if (!xml.isStartElement())
                continue;
            const QStringView name = xml.name();
            if (name == QLatin1String("row")) {
                inRow = true;
                cells.clear();
                column = 0;
                // Row numbers in the XML count from 1; the builder counts from 0.
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                bool numbered = false;
                const qint64 number = r.toLongLong(&numbered);
                row = numbered && number > 0 ? number - 1 : -1;
            } else if (name == QLatin1String("c") && inRow) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // A cell with a reference takes its column from it; one without takes the column
                // after the previous cell.
                const auto [placed, placedRow] = CellPlace(attributes.value(QLatin1String("r")));
                Q_UNUSED(placedRow);
                if (placed >= 0)
                    column = placed;
                // The column is checked before the cells grow to it, so no reference makes the
                // vector larger than a spreadsheet's width.
                if (column >= TWorkbook::kMostColumns) {
                    reason = QStringLiteral("The sheet has more columns than a spreadsheet may");
                    return false;
                }
                const QString type = attributes.value(QLatin1String("t")).toString();
                const int style = attributes.value(QLatin1String("s")).toInt();
                QString value;
                QString inlineText;
                // The cell's children are read up to its end tag: "v" holds its value and "is" its
                // inline text. ElementText reads each of them up to its own end, so only other
                // elements change `depth`.
                int depth = 1;
                while (depth > 0 && NextToken(xml, reason)) {
                    if (xml.isStartElement()) {
                        if (xml.name() == QLatin1String("v"))
                            value = ElementText(xml, reason);
                        else if (xml.name() == QLatin1String("is"))
                            inlineText = ElementText(xml, reason, {QLatin1String("rPh")});
                        else
                            ++depth;
                    } else if (xml.isEndElement()) {
                        --depth;
                    }
                }
                // An XML failure inside the cell stops the sheet.
                if (!reason.isEmpty())
                    return false;
                const QString text = XlsxCellText(book, type, style, value, inlineText);
                // Cells that show nothing are not stored; the vector grows up to a cell with text
                // only, and the cells skipped in between stay empty.
                if (!text.isEmpty()) {
                    if (qint64(cells.size()) <= column)
                        cells.resize(size_t(column) + 1);
                    cells[size_t(column)] = text;
                }
                ++column;
            } else if (name == QLatin1String("mergeCell")) {
                // A merged range needs two valid corners in order, such as "A1:B2"; anything else
                // is ignored.
                const QStringList corners = xml.attributes().value(QLatin1String("ref")).toString().split(QLatin1Char(':'));
                if (corners.size() == 2) {
                    const auto [firstColumn, firstRow] = CellPlace(corners[0]);
                    const auto [lastColumn, lastRow] = CellPlace(corners[1]);
                    if (firstColumn >= 0 && firstRow >= 0 && lastColumn >= firstColumn && lastRow >= firstRow)
                        merged.append({firstColumn, firstRow, lastColumn, lastRow});
                }
            }
        }
        return reason.isEmpty();
    });
    // A reading cut short because the builder had all its rows still counts as read, provided no
    // reason was given and nothing was cancelled.
    if (!ok && !(builder.Full() && reason.isEmpty() && !cancelled))
        return false;
    // A merged range shows its first cell's text only: what its other cells still hold is hidden.
    if (!merged.isEmpty() && builder.FirstRow() >= 0) {
        // Cells of each range but its top-left one are emptied. Rows before the table's first are
        // skipped, and the scan of a range stops at the table's end. For example, A1:B2 on a table
        // starting at sheet row 0 empties B1, A2 and B2.
        const std::shared_ptr<TCsvTable> table = builder.Table();
        for (const TMergedRange& range : std::as_const(merged)) {
            for (qint64 r = std::max(range.FirstRow, builder.FirstRow()); r <= range.LastRow; ++r) {
                const qint64 tableRow = r - builder.FirstRow();
                if (tableRow >= table->RowCount())
                    break;
                // Only cells the row actually holds are emptied; a shorter row is left as it is.
                for (qint64 c = range.FirstColumn; c <= range.LastColumn && c < table->CellCount(tableRow); ++c) {
                    if (r != range.FirstRow || c != range.FirstColumn)
                        table->EmptyCell(tableRow, c);
                }
            }
        }
    }
    return true;
}

// ---- .ods ----------------------------------------------------------------------------------------

// The text an OpenDocument cell shows without a paragraph of text: from its value.
QString OdsValueText(const QXmlStreamAttributes& attributes)
{
    // Numbers show in General form. A percentage is scaled by 100 and gets a "%", so 0.25 shows as
    // "25%"; a currency shows its number without any symbol.
    const QStringView type = Attribute(attributes, QLatin1String("value-type"));
    if (type == QLatin1String("float") || type == QLatin1String("percentage") || type == QLatin1String("currency")) {
        bool ok = false;
        const double value = Attribute(attributes, QLatin1String("value")).toDouble(&ok);
        return ok ? GeneralNumber(type == QLatin1String("percentage") ? value * 100 : value)
                + (type == QLatin1String("percentage") ? QStringLiteral("%") : QString())
                  : QString();
    }
    if (type == QLatin1String("date")) {
        // An ISO date shows with the day first, followed by the eight characters of the time after
        // "T" when there is a time.
        const QString value = Attribute(attributes, QLatin1String("date-value")).toString();
        const QDate date = QDate::fromString(value.left(10), Qt::ISODate);
        if (!date.isValid())
            return value;
        const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));
        return value.size() > 10 ? day + QLatin1Char(' ') + value.mid(11, 8) : day;
    }
    if (type == QLatin1String("time")) {
        // A duration such as "PT01H30M00S" shows as "01:30:00". Fractions of a second and a
        // leading minus are dropped, and hours are not folded into days; a value the pattern does
        // not match shows as written.
        static const QRegularExpression duration(QStringLiteral("^-?PT?(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)(?:\\.\\d*)?S)?$"));
        const QRegularExpressionMatch match = duration.match(Attribute(attributes, QLatin1String("time-value")));
        if (!match.hasMatch())
            return Attribute(attributes, QLatin1String("time-value")).toString();
        return QStringLiteral("%1:%2:%3")
            .arg(match.captured(1).toInt(), 2, 10, QLatin1Char('0'))
            .arg(match.captured(2).toInt(), 2, 10, QLatin1Char('0'))
            .arg(match.captured(3).toInt(), 2, 10, QLatin1Char('0'));
    }
    // A boolean is true only for the exact value "true".
    if (type == QLatin1String("boolean"))
        return Russian(Attribute(attributes, QLatin1String("boolean-value")) == QLatin1String("true"));
    // Other cells show their string value, or nothing when they have none.
    return Attribute(attributes, QLatin1String("string-value")).toString();
}

// The text of an OpenDocument paragraph, begun: its characters, spaces, tabs and line breaks.
QString OdsParagraph(QXmlStreamReader& xml, QString& reason)
{
    QString text;
    int depth = 1;
    int noteDepth = 0;
    // Text inside notes, annotations and ruby text is skipped down to the end of the outermost one
    // of them, like ElementText's skipped elements.
    while (depth > 0 && NextToken(xml, reason)) {
        if (xml.isStartElement()) {
            ++depth;
            const QStringView name = xml.name();
            if (noteDepth)
                continue;
            if (name == QLatin1String("note") || name == QLatin1String("annotation") || name == QLatin1String("ruby-text")) {
                noteDepth = depth;
            } else if (name == QLatin1String("s")) {
                // A space element stands for "c" spaces, clamped to 0 through 65536, or for one
                // space when "c" is absent: <text:s text:c="3"/> gives three.
                const int count = !Attribute(xml.attributes(), QLatin1String("c")).isEmpty()
                    ? std::clamp(Attribute(xml.attributes(), QLatin1String("c")).toInt(), 0, 1 << 16)
                    : 1;
                text += QString(count, QLatin1Char(' '));
            } else if (name == QLatin1String("tab")) {
                text += QLatin1Char('\t');
            } else if (name == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
            }
        } else if (xml.isEndElement()) {
            if (depth == noteDepth)
                noteDepth = 0;
            --depth;
        } else if (xml.isCharacters() && !noteDepth) {
            text += xml.text();
        }
    }
    return text;
}

struct TOdsSheet {
    QString Name;
    std::shared_ptr<const TCsvTable> Rows;
};

// Every sheet of an OpenDocument spreadsheet's content.xml, read in one pass.
bool ReadOdsContent(QXmlStreamReader& xml, QList<TOdsSheet>& sheets, QString& reason)
{
    // `depth` counts elements open since the document's start and `tableDepth` is the depth of the
    // sheet's table. There is one builder per sheet, alive from the table's start tag to its end
    // tag.
    std::unique_ptr<TSheetBuilder> builder;
    std::vector<QString> cells;
    qint64 rowRepeated = 1;
    qint64 column = 0;
    bool inRow = false;
    int tableDepth = 0;
    int depth = 0;
    while (NextToken(xml, reason)) {
        if (xml.isEndElement()) {
            // A row's end adds it after the last row, with its repeat count: 1000 repeated empty
            // rows only move the row count on.
            if (inRow && xml.name() == QLatin1String("table-row")) {
                if (!builder->AddRow(-1, cells, rowRepeated, reason))
                    return false;
                inRow = false;
            }
            // At the sheet table's end tag its rows go to the sheet appended last, and the builder
            // is let go for the next table.
            if (depth == tableDepth && builder) {
                sheets.last().Rows = builder->Table();
                builder.reset();
            }
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        ++depth;
        const QStringView name = xml.name();
        // Only tables whose namespace URI holds ":table:" are sheets.
        if (name == QLatin1String("table") && xml.namespaceUri().contains(QLatin1String(":table:"))) {
            // skipCurrentElement consumes the nested table's end tag too, so `depth` is set back
            // here, where the end-tag branch above would otherwise have done it.
            if (builder) {
                // A table inside a table (a frame's): its cells are not the sheet's.
                xml.skipCurrentElement();
                --depth;
                continue;
            }
            sheets.append({Attribute(xml.attributes(), QLatin1String("name")).toString(), nullptr});
            builder = std::make_unique<TSheetBuilder>();
            tableDepth = depth;
        } else if (builder && name == QLatin1String("table-row")) {
            inRow = true;
            cells.clear();
            column = 0;
            // The repeat count is clamped to 1 through kMostRows + 1: a missing attribute reads as
            // 0 and becomes 1, and a huge count still trips AddRow's row limit.
            rowRepeated = std::clamp<qint64>(Attribute(xml.attributes(), QLatin1String("number-rows-repeated")).toLongLong(), 1,
                                             TWorkbook::kMostRows + 1);
        } else if (inRow && (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell"))) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // Columns repeat the same way, clamped to 1 through kMostColumns + 1, so the width
            // check below still catches a huge count.
            const qint64 repeated = std::clamp<qint64>(
                Attribute(attributes, QLatin1String("number-columns-repeated")).toLongLong(), 1, TWorkbook::kMostColumns + 1);
            // A covered cell, hidden by a merged range, shows nothing, whatever it still holds.
            const bool covered = name == QLatin1String("covered-table-cell");
            QStringList paragraphs;
            int cellDepth = 1;
            // The cell's children are read up to its end tag: each "p" is a paragraph of its text
            // and annotations are skipped; OdsParagraph and skipCurrentElement each consume their
            // element's end tag.
            while (cellDepth > 0 && NextToken(xml, reason)) {
                if (xml.isStartElement()) {
                    if (xml.name() == QLatin1String("p"))
                        paragraphs << OdsParagraph(xml, reason);
                    else if (xml.name() == QLatin1String("annotation"))
                        xml.skipCurrentElement();
                    else
                        ++cellDepth;
                } else if (xml.isEndElement()) {
                    --cellDepth;
                }
            }
            --depth;
            if (!reason.isEmpty())
                return false;
            // A covered cell shows nothing. Otherwise paragraphs are joined by line breaks, and a
            // cell without any shows its value attributes.
            QString text = covered ? QString()
                : paragraphs.isEmpty()                    ? OdsValueText(attributes)
                                                          : paragraphs.join(QLatin1Char('\n'));
            if (!text.isEmpty()) {
                // A repeated cell with text fills every column it covers, e.g. at column 2
                // repeated 3 times it fills columns 2, 3 and 4. The width is checked before the
                // vector grows.
                if (column + repeated > TWorkbook::kMostColumns) {
                    reason = QStringLiteral("The sheet has more columns than a spreadsheet may");
                    return false;
                }
                cells.resize(size_t(column + repeated));
                for (qint64 i = 0; i < repeated; ++i)
                    cells[size_t(column + i)] = text;
            }
            // Empty cells still move the column on by their repeats, so later cells keep their
            // place.
            column += repeated;
        }
    }
    return reason.isEmpty();
}

// ---- .xls ----------------------------------------------------------------------------------------

struct FreeXlCloser {
    // Closes the FreeXL handle when its owner is destroyed.
    void operator()(const void* handle) const { freexl_close(handle); }
};
using TFreeXl = std::unique_ptr<const void, FreeXlCloser>;

// FreeXL's status codes as reasons for the log and the window; an unnamed code is reported with
// its number.
QString FreeXlFailure(int code)
{
    switch (code) {
    case FREEXL_BIFF_OBFUSCATED: return QStringLiteral("The workbook is protected by a password");
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("The file cannot be opened");
    case FREEXL_INSUFFICIENT_MEMORY: return QStringLiteral("Not enough memory to read the workbook");
    default: return QStringLiteral("Not a workbook FreeXL can read (code %1)").arg(code);
    }
}

QString XlsDate(const QString& iso)
{
    // FreeXL gives "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" and "HH:MM:SS"; a date shows as a Russian
    // spreadsheet shows it by default.
    const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
    // Text that does not start with a valid date, such as a time alone, is shown as FreeXL gave
    // it.
    if (!date.isValid())
        return iso;
    const QString day = date.toString(QStringLiteral("dd.MM.yyyy"));
    return iso.size() > 10 ? day + QLatin1Char(' ') + iso.mid(11) : day;
}

bool ReadXlsSheet(const void* handle, int sheet, TSheetBuilder& builder, const TProgress& progress, bool& cancelled,
                  QString& reason)
{
    // The sheet is selected before its dimensions are asked for; any status that is not FREEXL_OK
    // ends the reading with FreeXL's reason.
    int status = freexl_select_active_worksheet(handle, static_cast<unsigned short>(sheet));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (status == FREEXL_OK)
        status = freexl_worksheet_dimensions(handle, &rows, &columns);
    if (status != FREEXL_OK) {
        reason = FreeXlFailure(status);
        return false;
    }
    std::vector<QString> cells;
    for (unsigned int row = 0; row < rows; ++row) {
        // Every row of the dimensions is read cell by cell into cells reset to empty, so a cell
        // from one row never stays behind in the next.
        cells.assign(columns, QString());
        for (unsigned short column = 0; column < columns; ++column) {
            FreeXL_CellValue cell;
            // A cell FreeXL cannot give is left empty, and the row is read on.
            if (freexl_get_cell_value(handle, row, column, &cell) != FREEXL_OK)
                continue;
            QString& text = cells[column];
            switch (cell.type) {
            // Whole numbers print every digit, floating values show in General form and dates go
            // through XlsDate; other cell types stay empty.
            case FREEXL_CELL_INT: text = QString::number(cell.value.int_value); break;
            case FREEXL_CELL_DOUBLE: text = GeneralNumber(cell.value.double_value); break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT: text = QString::fromUtf8(cell.value.text_value); break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME: text = XlsDate(QString::fromUtf8(cell.value.text_value)); break;
            default: break;
            }
        }
        // The row's own index is passed, so empty rows in between stay in the table.
        if (!builder.AddRow(qint64(row), cells, 1, reason))
            return false;
        if (builder.Full())
            return true;
        // The report gives the row index and the sheet's row count; a false answer cancels the
        // reading, with no reason given.
        if (progress && row % kProgressRows == kProgressRows - 1 && !progress(row, rows)) {
            cancelled = true;
            return false;
        }
    }
    return true;
}

} // namespace

// ---- The workbook --------------------------------------------------------------------------------

struct TWorkbook::State {
    // Bytes and Owner keep the memory that the archive's source reads alive for as long as the
    // workbook lives; .ods files use the archive in Xlsx too.
    WorkbookFormat Format = WorkbookFormat::None;
    QString Path;
    QByteArray Bytes;
    std::shared_ptr<const void> Owner;
    QStringList Names;
    int FirstWithData = -1;
    TXlsx Xlsx;
    QList<TOdsSheet> Ods;
    TFreeXl Xls;
    // The sheet read last, kept for the next reading of it.
    mutable int KeptSheet = -1;
    mutable std::shared_ptr<const TCsvTable> Kept;
};

// All state lives behind one pointer, made with the workbook.
TWorkbook::TWorkbook() : m_state(std::make_unique<State>()) {}
TWorkbook::~TWorkbook() = default;

WorkbookFormat TWorkbook::Format() const
{
    return m_state->Format;
}

const QStringList& TWorkbook::SheetNames() const
{
    return m_state->Names;
}

int TWorkbook::FirstSheetWithData() const
{
    return m_state->FirstWithData;
}

// The suffix decides first (".xlsm" is read as .xlsx); only files without a workbook suffix are
// judged by their first bytes.
WorkbookFormat WorkbookFormatOf(const QString& path, const QByteArray& bytes)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        return WorkbookFormat::Xlsx;
    if (suffix == QLatin1String("ods"))
        return WorkbookFormat::Ods;
    if (suffix == QLatin1String("xls"))
        return WorkbookFormat::Xls;
    if (bytes.startsWith(kCompoundSignature))
        return WorkbookFormat::Xls;
    // A ZIP archive is .ods only when the OpenDocument spreadsheet type appears within its first
    // 200 bytes; any other ZIP archive is taken as .xlsx.
    if (bytes.startsWith(kZipSignature)) {
        // An OpenDocument file names its kind in its first entry, stored as it is.
        if (bytes.indexOf("application/vnd.oasis.opendocument.spreadsheet") >= 0
            && bytes.indexOf("application/vnd.oasis.opendocument.spreadsheet") < 200)
            return WorkbookFormat::Ods;
        return WorkbookFormat::Xlsx;
    }
    // Other bytes are not a workbook; TListImport then reads them as text.
    return WorkbookFormat::None;
}

TSheetReading TWorkbook::ReadSheet(int sheet, const TProgress& progress) const
{
    TSheetReading reading;
    const State& state = *m_state;
    // The sheet read last is given again without being read.
    if (sheet == state.KeptSheet && state.Kept) {
        reading.Ok = true;
        reading.Rows = state.Kept;
        return reading;
    }
    // A sheet outside the names list is a failure, its number given from 1.
    if (sheet < 0 || sheet >= state.Names.size()) {
        reading.Reason = QStringLiteral("The workbook has no sheet %1").arg(sheet + 1);
        return reading;
    }
    TSheetBuilder builder;
    bool ok = true;
    switch (state.Format) {
    // An .xlsx sheet's XML is read now; .ods rows were all read when the workbook was opened; .xls
    // goes through FreeXL.
    case WorkbookFormat::Xlsx:
        ok = ReadXlsxSheet(state.Xlsx, state.Xlsx.Sheets[sheet], builder, progress, reading.Cancelled, reading.Reason);
        break;
    case WorkbookFormat::Ods:
        reading.Rows = state.Ods[sheet].Rows;
        break;
    case WorkbookFormat::Xls:
        ok = ReadXlsSheet(state.Xls.get(), sheet, builder, progress, reading.Cancelled, reading.Reason);
        break;
    case WorkbookFormat::None:
        ok = false;
        break;
    }
    // A cancel leaves no reason and nothing is logged; other failures are logged. Either way
    // nothing is kept.
    if (!ok) {
        if (reading.Cancelled)
            reading.Reason.clear();
        else
            qCWarning(lcImport).noquote() << "could not read sheet" << sheet + 1 << "of" << state.Path << ":" << reading.Reason;
        return reading;
    }
    if (!reading.Rows)
        reading.Rows = builder.Table();
    reading.Ok = true;
    // Only a successful reading replaces the kept sheet.
    state.KeptSheet = sheet;
    state.Kept = reading.Rows;
    return reading;
}

TWorkbook::Opened TWorkbook::Open(const QString& path, const QByteArray& bytes, std::shared_ptr<const void> owner,
                                  WorkbookFormat format, const TProgress& progress)
{
    Opened opened;
    auto book = std::make_shared<TWorkbook>();
    State& state = *book->m_state;
    state.Format = format;
    state.Path = path;
    // Bytes may point into memory they do not own, as TListImport's array over its arena does;
    // Owner keeps that memory alive as long as the workbook.
    state.Bytes = bytes;
    state.Owner = std::move(owner);
    QString& reason = opened.Reason;
    bool ok = false;
    switch (format) {
    case WorkbookFormat::Xlsx:
        // .xlsx tells progress in two parts: the archive's parts here, and the first sheet with
        // data below.
        ok = state.Xlsx.Archive.Open(state.Bytes, reason)
            && ReadXlsxParts(state.Xlsx, ProgressPart(progress, 0, 2), opened.Cancelled, reason);
        for (const TXlsxSheet& sheet : std::as_const(state.Xlsx.Sheets))
            state.Names << sheet.Name;
        // An archive whose workbook names no sheet fails, as no sheet could be shown.
        if (ok && state.Names.isEmpty()) {
            reason = QStringLiteral("The workbook has no sheet");
            ok = false;
        }
        break;
    case WorkbookFormat::Ods:
        // .ods reads content.xml once, every sheet's rows at once, with progress over the whole of
        // it.
        ok = state.Xlsx.Archive.Open(state.Bytes, reason)
            && state.Xlsx.Archive.ReadEntry(QStringLiteral("content.xml"), progress, opened.Cancelled, reason,
                                            [&](QIODevice& device) {
                                                QXmlStreamReader xml(&device);
                                                return ReadOdsContent(xml, state.Ods, reason);
                                            });
        for (const TOdsSheet& sheet : std::as_const(state.Ods))
            state.Names << sheet.Name;
        if (ok && state.Names.isEmpty()) {
            reason = QStringLiteral("The workbook has no sheet");
            ok = false;
        }
        break;
    case WorkbookFormat::Xls: {
        const void* handle = nullptr;
        // FreeXL reads the file by its path, from disk again, not from the bytes already in
        // memory.
        const int status = freexl_open(QFile::encodeName(path).constData(), &handle);
        // The handle goes to State at once, before its status is checked.
        state.Xls.reset(handle);
        if (status != FREEXL_OK) {
            reason = FreeXlFailure(status);
            break;
        }
        unsigned int info = 0;
        // A workbook with a password is refused, as FreeXL cannot read it.
        if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN) {
            reason = FreeXlFailure(FREEXL_BIFF_OBFUSCATED);
            break;
        }
        unsigned int sheets = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0) {
            reason = QStringLiteral("The workbook has no sheet");
            break;
        }
        ok = true;
        // The names are read in order; the first that cannot be read stops the loop and fails the
        // open.
        for (unsigned int i = 0; i < sheets && ok; ++i) {
            const char* name = nullptr;
            ok = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name) == FREEXL_OK;
            state.Names << QString::fromUtf8(name ? name : "");
        }
        if (!ok)
            reason = QStringLiteral("The workbook's sheets cannot be read");
        break;
    }
    case WorkbookFormat::None:
        reason = QStringLiteral("Not a workbook");
        break;
    }
    if (ok) {
        // The sheets are read in turn up to the first that shows something, which is kept.
        for (int sheet = 0; sheet < state.Names.size(); ++sheet) {
            // Each sheet read is kept by ReadSheet, so the first sheet with data is the one kept
            // when the window shows it. When every sheet is empty, FirstWithData stays -1 and the
            // open still succeeds.
            const TProgress part = format == WorkbookFormat::Xlsx ? ProgressPart(progress, 1, 2) : progress;
            const TSheetReading reading = book->ReadSheet(sheet, part);
            if (!reading.Ok) {
                opened.Cancelled = reading.Cancelled;
                reason = reading.Reason;
                ok = false;
                break;
            }
            // An empty sheet is read past; the first that shows something ends the search.
            if (!reading.Rows->IsEmpty()) {
                state.FirstWithData = sheet;
                break;
            }
        }
    }
    // A cancel leaves no reason and logs nothing, as TListImport::Open expects from it.
    if (!ok) {
        if (opened.Cancelled)
            reason.clear();
        else
            qCWarning(lcImport).noquote() << "could not read the workbook" << path << ":" << reason;
        return opened;
    }
    opened.Ok = true;
    opened.Book = std::move(book);
    return opened;
}

} // namespace kadrix
