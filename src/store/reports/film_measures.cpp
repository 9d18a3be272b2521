// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_measures.h"

#include "store/record/cp1251.h"
#include "store/reports/field_values.h"

#include <QByteArray>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace kadrix {

namespace {

// The words of one unit, folded Windows-1251, and how many of the smallest unit it holds.
struct Unit {
    std::vector<QByteArray> Names;
    double Scale;
};

Unit MakeUnit(std::initializer_list<const char*> utf8, double scale)
{
    Unit unit{{}, scale};
    for (const char* name : utf8)
        unit.Names.push_back(Cp1251(name));
    return unit;
}

const std::vector<Unit>& LengthUnits()
{
    static const std::vector<Unit> units = {
        MakeUnit({"ч", "час", "часа", "часов", "h", "hr", "hrs", "hour", "hours"}, 3600),
        MakeUnit({"м", "мин", "минут", "минута", "минуты", "m", "min", "mins", "minute", "minutes"}, 60),
        MakeUnit({"с", "сек", "секунд", "секунда", "секунды", "s", "sec", "secs", "second", "seconds"}, 1),
    };
    return units;
}

const std::vector<Unit>& SizeUnits()
{
    constexpr double kKilo = 1024;
    static const std::vector<Unit> units = {
        MakeUnit({"т", "тб", "тбайт", "t", "tb"}, kKilo * kKilo * kKilo * kKilo),
        MakeUnit({"г", "гб", "гбайт", "g", "gb"}, kKilo * kKilo * kKilo),
        MakeUnit({"м", "мб", "мбайт", "m", "mb"}, kKilo * kKilo),
        MakeUnit({"к", "кб", "кбайт", "k", "kb"}, kKilo),
        MakeUnit({"б", "байт", "байта", "байтов", "b", "byte", "bytes"}, 1),
    };
    return units;
}

// Reads the folded text from its start, skipping spaces between the parts it is asked for.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    bool AtEnd()
    {
        SkipSpaces();
        return m_at == m_text.size();
    }

    // A number of digits with at most one decimal point or comma between digits; at most nine
    // digits before it, so that no sum overflows.
    std::optional<double> Number(bool allowFraction = true)
    {
        SkipSpaces();
        const size_t start = m_at;
        double whole = 0;
        while (m_at < m_text.size() && IsDigit(m_text[m_at]) && m_at - start < 9)
            whole = whole * 10 + (m_text[m_at++] - '0');
        if (m_at == start || (m_at < m_text.size() && IsDigit(m_text[m_at])))
            return std::nullopt;
        if (allowFraction && m_at + 1 < m_text.size() && (m_text[m_at] == '.' || m_text[m_at] == ',')
            && IsDigit(m_text[m_at + 1])) {
            ++m_at;
            double scale = 0.1;
            while (m_at < m_text.size() && IsDigit(m_text[m_at])) {
                whole += (m_text[m_at++] - '0') * scale;
                scale /= 10;
            }
        }
        return whole;
    }

    // Exactly `count` digits right here, no spaces before them.
    std::optional<int> Digits(size_t count)
    {
        if (m_text.size() - m_at < count)
            return std::nullopt;
        int value = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!IsDigit(m_text[m_at + i]))
                return std::nullopt;
            value = value * 10 + (m_text[m_at + i] - '0');
        }
        if (m_at + count < m_text.size() && IsDigit(m_text[m_at + count]))
            return std::nullopt;
        m_at += count;
        return value;
    }

    // The index in `units` of the unit word here (with an optional "." after it); -1 when there
    // is a word of no unit; -2 when no word follows.
    int UnitOf(const std::vector<Unit>& units)
    {
        SkipSpaces();
        size_t end = m_at;
        while (end < m_text.size() && IsCp1251WordByte(m_text[end]) && !IsDigit(m_text[end]))
            ++end;
        if (end == m_at)
            return -2;
        const std::string_view word = m_text.substr(m_at, end - m_at);
        for (size_t index = 0; index < units.size(); ++index) {
            for (const QByteArray& name : units[index].Names) {
                if (std::string_view(name.constData(), size_t(name.size())) == word) {
                    m_at = end;
                    if (m_at < m_text.size() && m_text[m_at] == '.')
                        ++m_at;
                    return int(index);
                }
            }
        }
        return -1;
    }

    // Takes `byte` when it comes next (after spaces).
    bool Take(char byte)
    {
        SkipSpaces();
        if (m_at < m_text.size() && m_text[m_at] == byte) {
            ++m_at;
            return true;
        }
        return false;
    }

    // Takes one of the bytes of a count "2x": Latin x, Cyrillic х or "*", right after the count.
    bool TakeTimes()
    {
        SkipSpaces();
        if (m_at < m_text.size()) {
            const unsigned char byte = static_cast<unsigned char>(m_text[m_at]);
            if (byte == 'x' || byte == 0xF5 || byte == '*') {   // 0xF5: Cyrillic "х"
                ++m_at;
                return true;
            }
        }
        return false;
    }

    size_t Position() const { return m_at; }
    void Rewind(size_t at) { m_at = at; }

private:
    static bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
    void SkipSpaces()
    {
        while (m_at < m_text.size() && IsFieldSpace(m_text[m_at]))
            ++m_at;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// The text folded, at most a field's worth plus room; longer texts are not measures.
std::optional<QByteArray> FoldedMeasure(std::string_view text)
{
    text = TrimFieldSpaces(text);
    if (text.empty() || text.size() > 64)
        return std::nullopt;
    QByteArray folded(qsizetype(text.size()), Qt::Uninitialized);
    for (size_t i = 0; i < text.size(); ++i)
        folded[qsizetype(i)] = Cp1251Fold(text[i]);
    return folded;
}

// "h:mm:ss" or "a:b" (see the header) after the first number `first`.
std::optional<std::int64_t> ClockLength(Reader& reader, double first)
{
    const std::optional<int> second = reader.Digits(2);
    if (!second || *second >= 60)
        return std::nullopt;
    if (reader.Take(':')) {
        const std::optional<int> third = reader.Digits(2);
        if (!third || *third >= 60 || !reader.AtEnd())
            return std::nullopt;
        return std::int64_t(first) * 3600 + *second * 60 + *third;
    }
    if (!reader.AtEnd())
        return std::nullopt;
    return first < 10 ? std::int64_t(first) * 3600 + *second * 60 : std::int64_t(first) * 60 + *second;
}

} // namespace

std::optional<std::int64_t> ReadFilmLength(std::string_view text)
{
    const std::optional<QByteArray> folded = FoldedMeasure(text);
    if (!folded)
        return std::nullopt;
    Reader reader(std::string_view(folded->constData(), size_t(folded->size())));
    const size_t start = reader.Position();
    if (const std::optional<double> first = reader.Number(false); first && reader.Take(':'))
        return ClockLength(reader, *first);
    reader.Rewind(start);

    const std::vector<Unit>& units = LengthUnits();
    double seconds = 0;
    int nextUnit = 0;   // units must come largest first, each once
    bool any = false;
    while (!reader.AtEnd()) {
        const std::optional<double> number = reader.Number();
        if (!number)
            return std::nullopt;
        const int unit = reader.UnitOf(units);
        if (unit == -1)
            return std::nullopt;
        if (unit == -2) {
            // A number without a unit: minutes, alone or after hours, and the last part.
            if (!reader.AtEnd() || (any && nextUnit != 1))
                return std::nullopt;
            seconds += *number * 60;
            any = true;
            break;
        }
        if (unit < nextUnit)
            return std::nullopt;
        seconds += *number * units[size_t(unit)].Scale;
        nextUnit = unit + 1;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return std::int64_t(std::llround(seconds));
}

std::optional<std::int64_t> ReadFilmSize(std::string_view text)
{
    const std::optional<QByteArray> folded = FoldedMeasure(text);
    if (!folded)
        return std::nullopt;
    Reader reader(std::string_view(folded->constData(), size_t(folded->size())));
    double discs = 1;
    const size_t start = reader.Position();
    if (const std::optional<double> count = reader.Number(false); count && *count >= 1 && reader.TakeTimes())
        discs = *count;
    else
        reader.Rewind(start);

    const std::optional<double> number = reader.Number();
    if (!number)
        return std::nullopt;
    const std::vector<Unit>& units = SizeUnits();
    const int unit = reader.UnitOf(units);
    if (unit == -1 || !reader.AtEnd())
        return std::nullopt;
    const double scale = unit == -2 ? 1024.0 * 1024.0 : units[size_t(unit)].Scale;
    return std::int64_t(std::llround(discs * *number * scale));
}

} // namespace kadrix
