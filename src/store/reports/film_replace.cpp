// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/reports/film_replace.h"

#include "store/record/cp1251.h"
#include "store/reports/field_values.h"
#include "store/reports/film_filter.h"

#include <QList>

#include <algorithm>
#include <string_view>

namespace kadrix {

namespace {

// True when Windows-1251 has a byte for every character of the text.
bool HoldsInCp1251(const QString& text)
{
    // UCS-4 gives one value per character, so a character outside the Basic Multilingual Plane is
    // tested whole, not as two surrogate halves; an empty text holds.
    const QList<uint> characters = text.toUcs4();
    return std::all_of(characters.begin(), characters.end(),
                       [](uint character) { return Cp1251Byte(char32_t(character)).has_value(); });
}

// The field's capacity in bytes, by display column; 0 for the number of media.
int CapacityOf(int column)
{
    // A column that no field is shown in also gets 0.
    for (const TFilmField& field : kFilmFields) {
        if (field.Shown == column)
            return field.Capacity;
    }
    return 0;
}

// The text a field holds after the replace, or a null array when the query leaves it as it is.
QByteArray Replaced(std::string_view text, const TFoldedText& find, const QByteArray& with, bool wholeValue)
{
    if (wholeValue) {
        // The trimmed field is compared, but the replacement takes the whole field, the spaces
        // around it included.
        if (!find.IsWholeOf(TrimFieldSpaces(text)))
            return {};
        // A null `with` becomes an empty non-null array, because a null result tells the caller
        // the field is unchanged.
        return with.isNull() ? QByteArray("") : with;
    }
    size_t at = find.FindIn(text);
    if (at == std::string_view::npos)
        return {};
    // Folding keeps one byte per byte, so an occurrence spans exactly the folded length in the
    // original text.
    const size_t length = size_t(find.Folded().size());
    QByteArray after;
    after.reserve(qsizetype(text.size()));
    size_t from = 0;
    while (at != std::string_view::npos) {
        after.append(text.data() + from, qsizetype(at - from));
        after.append(with);
        // Searching resumes after the replaced occurrence, so occurrences never overlap and the
        // replacement is never searched: "аа" in "ааа" is replaced once, leaving the last "а".
        from = at + length;
        at = find.FindIn(text, from);
    }
    // Bytes outside the occurrences are copied as they stand, with their case unchanged.
    after.append(text.data() + from, qsizetype(text.size() - from));
    return after;
}

// The problem a changed field has on its own.
ReplaceProblem ProblemOf(int column, const QByteArray& after, bool holdable)
{
    if (!holdable)
        return ReplaceProblem::NotCp1251;
    if (column == ColMedia) {
        // The number of media must be one to three digits.
        bool number = !after.isEmpty() && std::all_of(after.begin(), after.end(), [](char c) { return c >= '0' && c <= '9'; });
        // It must also be at most 255 and print back as the same text, so "007" and "256" are
        // NotANumber while "0" passes.
        number = number && after.size() <= 3 && after.toInt() <= 255 && QByteArray::number(after.toInt()) == after;
        return number ? ReplaceProblem::None : ReplaceProblem::NotANumber;
    }
    // Capacity is counted in bytes, which in Windows-1251 is one per character.
    return after.size() > CapacityOf(column) ? ReplaceProblem::Cut : ReplaceProblem::None;
}

} // namespace

int TReplacePlan::WrittenFilms(bool cut) const
{
    return int(std::count_if(Films.begin(), Films.end(), [cut](const TFilmChanges& film) { return IsWritten(film, cut); }));
}

TFilmRecord TReplacePlan::RecordAfter(const TCatalogueRows& rows, const TFilmChanges& film) const
{
    // Starts from the film's current row and overwrites only the changed columns.
    TFilmRow row = rows.Row(film.Row);
    for (int i = film.FirstChange; i < film.FirstChange + film.ChangeCount; ++i) {
        const TFieldChange& change = Changes[size_t(i)];
        row[size_t(change.Column)] = change.After;
    }
    return RowToRecord(row);
}

TReplacePlan PlanReplace(const TShownRows& shown, const TReplaceQuery& query)
{
    TReplacePlan plan;
    // A text with a character no field can hold is in no field.
    if (!HoldsInCp1251(query.Find))
        return plan;
    // A whole value is compared without the spaces around it, on either side.
    const QByteArray typed = QStringToCp1251(query.Find);
    const std::string_view trimmed = TrimFieldSpaces(std::string_view(typed.constData(), size_t(typed.size())));
    // A whole value is looked for trimmed; any other Find is searched as typed, spaces and all.
    const TFoldedText find(query.WholeValue ? QByteArray(trimmed.data(), qsizetype(trimmed.size())) : typed);
    // An empty Find with WholeValue goes on: IsWholeOf then matches fields that are empty or hold
    // spaces only.
    if (find.IsEmpty() && !query.WholeValue)
        return plan;
    // Checked once for the query, so when false every change gets NotCp1251, whatever its column.
    const bool holdable = HoldsInCp1251(query.ReplaceWith);
    const QByteArray with = QStringToCp1251(query.ReplaceWith);
    const int firstColumn = query.Column == TReplaceQuery::kAllFields ? 0 : query.Column;
    const int endColumn = query.Column == TReplaceQuery::kAllFields ? kColumnCount : query.Column + 1;

    for (const int row : shown.Order) {
        TFilmChanges film;
        film.Row = row;
        // Taken before the columns are scanned, so this film's changes are the slice appended
        // next.
        film.FirstChange = int(plan.Changes.size());
        bool titleLeft = true;
        for (int column = firstColumn; column < endColumn; ++column) {
            const std::string_view text = shown.Rows.Text(row, column);
            QByteArray after = Replaced(text, find, with, query.WholeValue);
            // A result byte-for-byte the same as the field is no change: replacing "драма" with
            // "Драма" in a field holding "Драма".
            if (after.isNull() || std::string_view(after.constData(), size_t(after.size())) == text)
                continue;
            TFieldChange change;
            change.Row = row;
            change.Column = column;
            change.Before = QByteArray(text.data(), qsizetype(text.size()));
            change.Problem = ProblemOf(column, after, holdable);
            change.After = std::move(after);
            // Once a film has a problem other than Cut, later changes do not replace it; Cut can
            // still give way to a worse problem.
            if (film.Problem == ReplaceProblem::None || film.Problem == ReplaceProblem::Cut) {
                if (change.Problem != ReplaceProblem::None)
                    film.Problem = change.Problem;
            }
            plan.Changes.push_back(std::move(change));
        }
        film.ChangeCount = int(plan.Changes.size()) - film.FirstChange;
        // A film with no changes is left out of Films; its empty slice adds nothing to Changes.
        if (film.ChangeCount == 0)
            continue;
        // Both titles empty would make the record a deleted one: the film would be gone.
        const auto titleAfter = [&](int column) {
            for (int i = film.FirstChange; i < film.FirstChange + film.ChangeCount; ++i) {
                if (plan.Changes[size_t(i)].Column == column)
                    return std::string_view(plan.Changes[size_t(i)].After.constData(),
                                            size_t(plan.Changes[size_t(i)].After.size()));
            }
            return shown.Rows.Text(row, column);
        };
        titleLeft = !titleAfter(ColTitle).empty() || !titleAfter(ColOrigTitle).empty();
        // NoTitle replaces Cut or None, but not an earlier NotCp1251 or NotANumber.
        if (!titleLeft && (film.Problem == ReplaceProblem::None || film.Problem == ReplaceProblem::Cut))
            film.Problem = ReplaceProblem::NoTitle;
        film.Position = shown.Rows.Position(row);
        if (film.Problem == ReplaceProblem::Cut)
            ++plan.CutFilms;
        else if (film.Problem != ReplaceProblem::None)
            ++plan.UnstorableFilms;
        plan.Films.push_back(film);
    }
    return plan;
}

TReplaceWrites ReplaceWrites(const TCatalogueRows& rows, const TReplacePlan& plan, bool cut)
{
    std::vector<const TFilmChanges*> written;
    for (const TFilmChanges& film : plan.Films) {
        if (TReplacePlan::IsWritten(film, cut))
            written.push_back(&film);
    }
    TReplaceWrites writes;
    // Taken before sorting, so FirstShown is the first written film in the order shown.
    if (!written.empty())
        writes.FirstShown = written.front()->Position;
    // Sorted by Position so the records are written in file order.
    std::sort(written.begin(), written.end(),
              [](const TFilmChanges* a, const TFilmChanges* b) { return a->Position < b->Position; });
    writes.Positions.reserve(written.size());
    writes.Shown.reserve(written.size());
    writes.After.reserve(written.size());
    for (const TFilmChanges* film : written) {
        writes.Positions.push_back(film->Position);
        writes.Shown.push_back(rows.Row(film->Row));
        // Each record is encoded once here; the encoding cuts overlong texts.
        writes.After.push_back(EncodeFilmRecord(plan.RecordAfter(rows, *film)));
    }
    return writes;
}

bool TReplaceWrites::Rewrite(size_t i, const char* current, TFilmRecordBytes& next) const
{
    // Every column of the record as it now lies must still equal the texts planned over; on any
    // difference `next` is left untouched and false is returned.
    for (int column = 0; column < kColumnCount; ++column) {
        const QByteArray& text = Shown[i][size_t(column)];
        if (ColumnText(current, column) != std::string_view(text.constData(), size_t(text.size())))
            return false;
    }
    next = After[i];
    return true;
}

} // namespace kadrix
