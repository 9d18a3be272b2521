// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the replace in the shown films.
#include "store/reports/film_replace.h"
#include "windows/import/import_texts.h"

#include <QString>

namespace kadrix {

inline QString ReplaceCaption() { return QStringLiteral("Замена"); }

// The film count in parentheses follows the undo item's words.
inline QString UndoReplaceItem(qint64 films) { return QStringLiteral("Отменить замену (") + FilmCount(films) + QLatin1Char(')'); }

// Why a change cannot be stored as it stands; empty when it can.
inline QString ReplaceProblemText(ReplaceProblem problem, int capacity)
{
    switch (problem) {
    case ReplaceProblem::None:
        return {};
    case ReplaceProblem::Cut:
        // Capacity 0 comes from the note about a film's other field, or from a column that has no
        // field. Capacity 40 gives "длиннее поля: обрезается до 40 знаков".
        return capacity > 0 ? QStringLiteral("длиннее поля: обрезается до %1 знаков").arg(capacity)
                            : QStringLiteral("текст другого поля длиннее поля");
    case ReplaceProblem::NotCp1251:
        return QStringLiteral("символы вне кодировки Windows-1251");
    case ReplaceProblem::NotANumber:
        return QStringLiteral("не число от 0 до 255");
    case ReplaceProblem::NoTitle:
        return QStringLiteral("у фильма не останется названия");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// Under the preview: how many films change, and how many are left out and why.
inline QString ReplaceSummary(int written, int changes, int cutFilms, int unstorableFilms, bool cut)
{
    // With no changes at all, the counts are left out.
    if (changes == 0)
        return QStringLiteral("Нет изменений.");
    // Example: written 3, cutFilms 2 and cut false give the count sentence, then "Не войдут, пока
    // не выбрано обрезать: " with the count of 2. With cut true, the second sentence becomes
    // "Обрезаются тексты: ".
    QString text = QStringLiteral("Будет изменено: ") + FilmCount(written) + QLatin1Char('.');
    if (cutFilms > 0) {
        text += cut ? QStringLiteral(" Обрезаются тексты: ") + FilmCount(cutFilms) + QLatin1Char('.')
                    : QStringLiteral(" Не войдут, пока не выбрано обрезать: ") + FilmCount(cutFilms) + QLatin1Char('.');
    }
    // Films that cannot be stored are left out whatever the cut choice is, so their sentence does
    // not depend on it.
    if (unstorableFilms > 0)
        text += QStringLiteral(" Не войдут: ") + FilmCount(unstorableFilms) + QLatin1Char('.');
    return text;
}

// After a replace that was not made.
inline QString ReplaceCatalogueChanged(const QString& path)
{
    return QStringLiteral("Замена не сделана: база ") + path
        + QStringLiteral(" изменилась с тех пор, как была прочитана. Фильмы показаны заново.");
}
inline QString ReplaceNotWritten(const QString& path)
{
    return QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(". Ни один фильм не изменён.");
}
inline QString ReplaceNotPutBack(const QString& path)
{
    // Unlike ReplaceNotWritten, this message does not say that no film changed: it says that the
    // changes written are put back at the next load.
    return QStringLiteral("Не удалось записать файл ") + path
        + QStringLiteral(". Записанные изменения будут возвращены при следующей загрузке базы.");
}
inline QString UndoReplaceChanged(const QString& path)
{
    // Shown when the records a replace wrote have since been changed, so the replace cannot be
    // undone.
    return QStringLiteral("Замену нельзя отменить: записи в файле ") + path + QStringLiteral(" с тех пор изменены");
}

} // namespace kadrix
