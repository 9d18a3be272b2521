// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Turning the rows of a list into films: which of the seventeen fields each column holds, and the
// plan of what an import adds: every film as it will be stored (texts cut to their fields), the
// films already in the catalogue, the fields cut and the characters Windows-1251 cannot hold.
#include "store/rows/catalogue_rows.h"
#include "import/csv_reader.h"
#include "store/record/film_record.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kadrix {

// A column that is not loaded.
constexpr int kNotLoaded = -1;

// The field (a Column) a header names, kNotLoaded for none: Kadrix's own captions, the common
// English names (Title, Original title, Genre, Country, Year, Format, Media, Director, Actors or
// Cast, Length or Runtime, Size, Comment, ...) and a few Russian ones ("Название", "В ролях",
// "Продолжительность", ...), with letter case ignored, "ё" read as "е", white space around and
// repeated inside ignored, and "_" read as a space.
int FieldNamedBy(const QString& header);
// A field for each column of a header row, each field given to one column at most: the first
// column naming it.
QList<int> MapColumns(const QStringList& header);
// Whether a first row names columns rather than holding a film: at least one cell names a field
// and no cell looks like a typed field's data, a number with its separators and perhaps a short
// unit ("1999", "2", "1:45", "720x576", "700 MB", "1,4 ГБ").
bool LooksLikeHeader(const QStringList& firstRow);

// How many of a list's first rows GuessColumns looks at.
constexpr qsizetype kGuessRows = 200;
// The field of each of `columns` columns of a list without a header row, guessed from what its
// first rows hold: a column of years (1880 to 2100) is "Год", of small whole numbers (0 to 20)
// "Носителей", of lengths ("1:36", "96 мин") "Длина", of sizes ("700 MB", "1,4 ГБ") "Размер";
// the first column of texts "Русское название", or "Оригинальное название" when its letters are
// mostly Latin. A column is of a kind when at least four of its five filled cells are; a column
// nothing fits, and a second column of a kind already given, is not loaded.
QList<int> GuessColumns(const TCsvTable& table, qsizetype columns);

// A cell that Kadrix's CSV writer guarded against a spreadsheet's formulas read back: a text that
// begins with apostrophes followed by "=", "+", "-", "@", a tab or a CR loses its first
// apostrophe (the writer adds exactly one to such a text).
QString UnguardedCell(const QString& cell);

enum class UnstorableChoice {
    Replace,    // each character Windows-1251 cannot hold becomes "?"
    SkipFilm,   // a film holding one is not imported
};

struct TImportOptions {
    QList<int> Mapping;            // a field or kNotLoaded for each column
    bool FirstRowIsHeader = true;
    bool AddExisting = false;      // films equal to one in the catalogue are added too
    UnstorableChoice Unstorable = UnstorableChoice::Replace;
    // The cells may carry the CSV writer's guard against formulas (UnguardedCell); a workbook's
    // cells never do, and keep their apostrophes.
    bool Guarded = true;
};

// What the import will add, and what it found on the way; rows are counted from 1 as the person
// sees them in the list (the header row included). The cut fields and the characters replaced are
// those of the films to append; a film left out for its characters counts its characters only.
struct TImportPlan {
    TCatalogueRows Films;             // to append, in the list's order, without record positions
    QList<int> FilmRows;              // the row of each film
    int Existing = 0;                 // rows that are a film of the catalogue (after the cut; see PlanImport)
    int EmptyTitles = 0;              // rows with both titles empty, which would be deleted records
    int CutFields = 0;                // fields longer than their field holds, media counts outside 0..255
    int UnstorableCharacters = 0;     // characters Windows-1251 cannot hold
    int SkippedForCharacters = 0;     // films left out for them (UnstorableChoice::SkipFilm)
    QString UnstorableList;           // each such character once, in the order met
    QList<int> ExistingRows;
    QList<int> EmptyTitleRows;
    QList<int> CutRows;
    QList<int> UnstorableRows;
};

// The plan for the rows of a list against the films of the catalogue shown. Each text becomes its
// Windows-1251 bytes, cut to its field's capacity; the media column is read as a decimal number
// (a cell that is none stores 0 and counts as cut, an empty cell or no media column stores 1),
// and a line break (CR LF, LF or CR) one space. A film is one of the catalogue's when a film there
// has the same text in every field the mapping gives a column, letter case, "ё" against "е" and
// the white space around the texts aside; the fields without a column are not compared.
TImportPlan PlanImport(const TCsvTable& table, const TImportOptions& options, const TCatalogueRows& catalogue);
// The same for rows given as lists of texts.
TImportPlan PlanImport(const QList<QStringList>& rows, const TImportOptions& options, const TCatalogueRows& catalogue);

// The same plan made a run of rows at a time, for a list read in pieces: each run's rows are
// numbered on from `firstRow`, the 0-based row of the list its first row is.
class TImportPlanner {
public:
    TImportPlanner(const TImportOptions& options, const TCatalogueRows& catalogue);
    ~TImportPlanner();
    TImportPlanner(const TImportPlanner&) = delete;
    TImportPlanner& operator=(const TImportPlanner&) = delete;

    void Add(const TCsvTable& table, qsizetype firstRow);
    void Add(const QList<QStringList>& rows, qsizetype firstRow);
    // The plan of every row added.
    TImportPlan Take();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The plan for the films of another catalogue against those of the catalogue shown: every film
// as it is stored there, those equal to a film of the catalogue shown left out unless
// `addExisting`. Rows are counted from 1 in the other catalogue's order.
TImportPlan PlanCatalogueImport(const TCatalogueRows& other, const TCatalogueRows& catalogue, bool addExisting);

} // namespace kadrix
