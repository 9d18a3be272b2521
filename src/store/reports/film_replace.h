// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Replace in the shown films: which fields of which films a find-and-replace would change, and
// how, before anything is written. The text is found as the quick filter finds a word (letter
// case ignored, "ё" the same as "е"; see TFoldedText), either as a field's whole value (spaces
// around it aside) or at every place it occurs inside a field's text, left to right.
//
// A change that cannot be stored as it stands is marked with its problem: a text longer than its
// field holds (cut to the field's size only when the person chooses so), a replacement holding
// characters Windows-1251 has no byte for, a number of media that is no number from 0 to 255, or
// a film left with neither title (which the catalogue would take for a deleted record). A film
// with such a change is left out, all of its changes with it, unless the only problem is a cut
// and the person chose to cut.
#include "store/record/film_record.h"
#include "store/rows/catalogue_rows.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace kadrix {

// What the person asked for.
struct TReplaceQuery {
    static constexpr int kAllFields = -1;

    int Column = kAllFields;   // a display column, or kAllFields
    QString Find;
    QString ReplaceWith;
    bool WholeValue = false;   // "Только всё значение поля": only a field whose whole value is Find
};

enum class ReplaceProblem {
    None,
    Cut,           // the new text is longer than its field: stored cut to the field's size
    NotCp1251,     // the replacement holds characters Windows-1251 cannot hold
    NotANumber,    // the number of media would be no number from 0 to 255
    NoTitle,       // both titles would be empty, which marks a record deleted
};

// One field of one film as the replace changes it.
struct TFieldChange {
    int Row = -1;        // the film's row in the rows planned over
    int Column = -1;     // its display column
    QByteArray Before;   // Windows-1251, as the field holds it
    QByteArray After;    // Windows-1251, whole (a cut text before its cut)
    ReplaceProblem Problem = ReplaceProblem::None;
};

// One film the replace changes: its row and the range of its changes in TReplacePlan::Changes.
struct TFilmChanges {
    int Row = -1;
    std::int64_t Position = -1;   // the film's record in the catalogue file
    int FirstChange = 0;
    int ChangeCount = 0;
    ReplaceProblem Problem = ReplaceProblem::None;   // the first problem other than a cut, else Cut or None
};

struct TReplacePlan {
    std::vector<TFieldChange> Changes;   // film by film in the order shown, each film's in column order
    std::vector<TFilmChanges> Films;     // the films that have changes, in the order shown
    int CutFilms = 0;          // films whose only problem is a cut
    int UnstorableFilms = 0;   // films with a problem cutting does not mend

    // Whether a film is written: with no problem, or with cuts only when the person chose to cut.
    static bool IsWritten(const TFilmChanges& film, bool cut)
    {
        return film.Problem == ReplaceProblem::None || (cut && film.Problem == ReplaceProblem::Cut);
    }
    // How many films are written.
    int WrittenFilms(bool cut) const;
    // The record a film is written as: its row with its changes made, each text cut to its
    // field's size by the encoding.
    TFilmRecord RecordAfter(const TCatalogueRows& rows, const TFilmChanges& film) const;
};

// The records a plan writes, in file order: where each lies, the texts its film showed when planned
// and the record it becomes; and the first written film in the order shown (-1 when none).
struct TReplaceWrites {
    std::vector<std::int64_t> Positions;
    std::vector<TFilmRow> Shown;
    std::vector<TFilmRecordBytes> After;
    std::int64_t FirstShown = -1;

    // The i-th record's new bytes, when its current bytes still show the film as planned.
    bool Rewrite(size_t i, const char* current, TFilmRecordBytes& next) const;
};
TReplaceWrites ReplaceWrites(const TCatalogueRows& rows, const TReplacePlan& plan, bool cut);

// The changes the query makes to the shown films. An empty Find changes nothing, unless the
// whole value is asked for: then it finds the empty fields.
TReplacePlan PlanReplace(const TShownRows& shown, const TReplaceQuery& query);

} // namespace kadrix
