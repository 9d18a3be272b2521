// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the statistics window and the likely duplicates window, in Russian as every text
// of the program.
#include "store/record/cp1251.h"
#include "store/reports/film_statistics.h"
#include "windows/import/import_texts.h"

#include <QLocale>
#include <QString>
#include <cstdint>

namespace kadrix {

inline QLocale RussianLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }
inline QString RussianNumber(std::int64_t number) { return RussianLocale().toString(qlonglong(number)); }

inline QString StatisticsCaption() { return QStringLiteral("Статистика"); }
inline QString StatisticsCountText() { return QStringLiteral("Подсчёт статистики…"); }
inline QString DuplicatesCaption() { return QStringLiteral("Возможные дубликаты"); }
inline QString NoDuplicatesText() { return QStringLiteral("Нет возможных дубликатов"); }
inline QString DuplicatesSearchText() { return QStringLiteral("Поиск дубликатов…"); }

// The tab of each table of counts.
inline QString StatisticsTableCaption(StatisticsTable table)
{
    switch (table) {
    case StatisticsTable::Genre:
        return QStringLiteral("Жанр");
    case StatisticsTable::Country:
        return QStringLiteral("Страна");
    case StatisticsTable::Year:
        return QStringLiteral("Год");
    case StatisticsTable::Decade:
        return QStringLiteral("Десятилетие");
    case StatisticsTable::Format:
        return QStringLiteral("Формат");
    case StatisticsTable::Director:
        return QStringLiteral("Режиссер");
    case StatisticsTable::SoundQuality:
        return QStringLiteral("Качество звука");
    }
    return {};
}

// A line of a table as shown: the value decoded, "1980-е" for a decade, "(не указано)" for films
// that give none, "(другие значения: 1 234)" for the values past the most a table lists.
inline QString StatisticsEntryText(StatisticsTable table, const TStatisticsEntry& entry)
{
    switch (entry.Kind) {
    case EntryKind::NotGiven:
        return QStringLiteral("(не указано)");
    case EntryKind::NoDecade:
        return QStringLiteral("(год не распознан)");
    case EntryKind::Rest:
        return QStringLiteral("(другие значения: ") + RussianNumber(entry.Values) + QLatin1Char(')');
    case EntryKind::Value:
        break;
    }
    if (table == StatisticsTable::Decade)
        return QStringLiteral("%1-е").arg(entry.Decade);
    return Cp1251ToQString(entry.Value);
}

// "312 ч 40 мин", to the nearest minute.
inline QString TotalLengthText(std::int64_t seconds)
{
    const std::int64_t minutes = (seconds + 30) / 60;
    return RussianNumber(minutes / 60) + QStringLiteral(" ч ") + QString::number(minutes % 60) + QStringLiteral(" мин");
}

// "850,3 ГБ", "1,2 ТБ": the largest unit of 1024 the size reaches, with one decimal.
inline QString TotalSizeText(std::int64_t bytes)
{
    static const char* const units[] = {"КБ", "МБ", "ГБ", "ТБ"};
    if (bytes < 1024)
        return RussianNumber(bytes) + QStringLiteral(" байт");
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return RussianLocale().toString(value, 'f', 1) + QLatin1Char(' ') + QString::fromUtf8(units[unit]);
}

// A total with the films it leaves out: "312 ч 40 мин (не распознано: 3, не указано: 12)".
inline QString MeasureTotalText(const QString& caption, const TMeasureTotal& total, const QString& sum)
{
    QString text = caption + QStringLiteral(": ") + (total.Read > 0 ? sum : QStringLiteral("—"));
    QStringList left;
    if (total.Unreadable > 0)
        left << QStringLiteral("не распознано: ") + RussianNumber(total.Unreadable);
    if (total.NotGiven > 0)
        left << QStringLiteral("не указано: ") + RussianNumber(total.NotGiven);
    if (!left.isEmpty())
        text += QStringLiteral(" (") + left.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

// Which films the figures are of.
inline QString StatisticsScopeText(const QString& search)
{
    return search.isEmpty() ? QStringLiteral("Все фильмы базы")
                            : QStringLiteral("Фильмы, найденные поиском «") + search + QStringLiteral("»");
}

// A group of the likely duplicates: "«Матрица» — 2 фильма". A title that holds guillemets of its
// own ("«Весёлые» ребята") is shown as it is, without a second pair around it.
inline QString DuplicateGroupText(const QString& title, qint64 films)
{
    const bool quoted = title.contains(QChar(0x00AB)) || title.contains(QChar(0x00BB));
    const QString shown = quoted ? title : QStringLiteral("«") + title + QStringLiteral("»");
    return shown + QStringLiteral(" — ") + FilmCount(films);
}

inline QString DuplicatesSummaryText(qint64 groups, qint64 films)
{
    return QStringLiteral("Групп: ") + RussianNumber(groups) + QStringLiteral(", фильмов в них: ") + RussianNumber(films)
        + QStringLiteral(". Поля, которые различаются, выделены.");
}

} // namespace kadrix
