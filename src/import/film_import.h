#pragma once
// Turning the rows of a list into films: which of the seventeen fields each column holds, and the
// plan of what an import adds: every film as it will be stored (texts cut to their fields), the
// films already in the catalogue, the fields cut and the characters Windows-1251 cannot hold.
#include "store/catalogue_rows.h"
#include "store/film_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace kadrix {

// A column that is not loaded.
constexpr int kNotLoaded = -1;

// The field (a Column) a header names, kNotLoaded for none: Kadrix's own captions with letter
// case ignored and "ё" read as "е", and the common English names (Title, Original title, Genre,
// Country, Year, Format, Director, Actors, Length or Runtime, Size, Comment, ...).
int FieldNamedBy(const QString& header);
// A field for each column of a header row, each field given to one column at most.
QList<int> MapColumns(const QStringList& header);
// Whether a first row names columns rather than holding a film.
bool LooksLikeHeader(const QStringList& firstRow);

enum class UnstorableChoice {
    Replace,    // each character Windows-1251 cannot hold becomes "?"
    SkipFilm,   // a film holding one is not imported
};

struct TImportOptions {
    QList<int> Mapping;            // a field or kNotLoaded for each column
    bool FirstRowIsHeader = true;
    bool AddExisting = false;      // films equal to one in the catalogue are added too
    UnstorableChoice Unstorable = UnstorableChoice::Replace;
};

// What the import will add, and what it found on the way; rows are counted from 1 as the person
// sees them in the list (the header row included).
struct TImportPlan {
    std::vector<TFilmRecord> Films;   // to append, in the list's order
    int Existing = 0;                 // rows equal to a film of the catalogue (after the cut)
    int CutFields = 0;                // fields longer than their field holds
    int UnstorableCharacters = 0;     // characters Windows-1251 cannot hold
    int SkippedForCharacters = 0;     // films left out for them (UnstorableChoice::SkipFilm)
    QString UnstorableList;           // each such character once, in the order met
    QList<int> ExistingRows;
    QList<int> CutRows;
    QList<int> UnstorableRows;
};

// The plan for the rows of a list against the films of the catalogue shown.
TImportPlan PlanImport(const QList<QStringList>& rows, const TImportOptions& options, const TCatalogueRows& catalogue);

} // namespace kadrix
