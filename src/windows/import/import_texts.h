// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import's own texts, in Russian as every text of the program.
#include "import/csv_reader.h"
#include "import/list_import.h"

#include <QLocale>
#include <QString>

namespace kadrix {

inline QString ImportCaption() { return QStringLiteral("Импорт"); }
inline QString ImportFilter()
{
    // Shown as "Таблицы (*.csv *.tsv *.txt *.xlsx *.xls *.ods)", "Книги Excel и LibreOffice (*.xlsx
    // *.xls *.ods)", "Базы Kadrix (*.dat)", "Все файлы (*.*)".
    return QStringLiteral("Таблицы|*.csv;*.tsv;*.txt;*.xlsx;*.xls;*.ods|Книги Excel и LibreOffice|*.xlsx;*.xls;*.ods|"
                          "Базы Kadrix|*.dat|Все файлы|*.*");
}
// A workbook that cannot be read: damaged, encrypted, or refused for what it holds.
inline QString WorkbookDamaged(const QString& path)
{
    return QStringLiteral("Файл повреждён или защищён паролем: ") + path;
}
inline QString NotLoadedChoice() { return QStringLiteral("Не загружать"); }

// "1 фильм", "2 фильма", "5 фильмов", as Russian counts them.
inline QString FilmCount(qint64 count)
{
    const qint64 lastTwo = count % 100;
    const qint64 last = count % 10;
    const char* word = (lastTwo >= 11 && lastTwo <= 14) ? "фильмов"
        : last == 1                                   ? "фильм"
        : (last >= 2 && last <= 4)                    ? "фильма"
                                                      : "фильмов";
    return QLocale(QLocale::Russian, QLocale::Russia).toString(count) + QLatin1Char(' ') + QString::fromUtf8(word);
}

// Asked before a catalogue whose records do not all look like films is shown for import.
inline QString DamagedRecordsQuestion(qint64 damaged, qint64 records)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    return QStringLiteral("Записей, похожих на повреждённые: ") + russian.toString(damaged) + QStringLiteral(" из ")
        + russian.toString(records) + QStringLiteral(". Возможно, это не база Kadrix. Всё равно импортировать?");
}

inline QString UndoImportItem(qint64 films) { return QStringLiteral("Отменить импорт (") + FilmCount(films) + QLatin1Char(')'); }

// What stops a list from being imported, where it is (or, for too many columns, how many).
inline QString ListProblemText(CsvProblem problem, qsizetype line, qsizetype columns = 0)
{
    const QString where = QString::number(line);
    switch (problem) {
    case CsvProblem::None:
        return {};
    case CsvProblem::Empty:
        return QStringLiteral("Файл пуст: в нём нет ни одного фильма");
    case CsvProblem::Binary:
        return QStringLiteral("Это не таблица: в файле есть двоичные данные");
    case CsvProblem::NotUtf8:
        return QStringLiteral("Файл не в кодировке UTF-8 (строка ") + where + QStringLiteral("): выберите другую кодировку");
    case CsvProblem::NotUtf16:
        return QStringLiteral("Файл не в кодировке UTF-16: выберите другую кодировку");
    case CsvProblem::UnbalancedQuote:
        return QStringLiteral("Кавычка в строке ") + where + QStringLiteral(" не закрыта");
    case CsvProblem::LineTooLong:
        return QStringLiteral("Строка ") + where + QStringLiteral(" слишком длинная для таблицы фильмов");
    case CsvProblem::Damaged:
        return QStringLiteral("Лист не удалось прочитать: файл повреждён или защищён паролем");
    case CsvProblem::OneColumn:
        return QStringLiteral("В файле один столбец: выберите другой разделитель");
    case CsvProblem::TooManyColumns:
        return QStringLiteral("Столбцов в файле: ") + QLocale(QLocale::Russian, QLocale::Russia).toString(columns)
            + QStringLiteral(", а загрузить можно не больше ")
            + QLocale(QLocale::Russian, QLocale::Russia).toString(TListImport::kMostColumns);
    }
    return {};
}

} // namespace kadrix
