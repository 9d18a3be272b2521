// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list opened for import: the file's bytes, read once, and what an import of them gives under
// the choices the import window offers (encoding, separator, header row, the field of each
// column, what to do with films already in the catalogue and with characters the catalogue cannot
// hold). A large list is shown from its first rows and read whole only when imported; either
// reading goes a piece at a time, tells how far it is and can be stopped. A workbook (.xlsx, .ods,
// .xls) is read as the rows of the sheet chosen, with the texts its cells show; it has no
// encoding or separator to choose.
#include "import/csv_reader.h"
#include "import/film_import.h"
#include "import/sheet_reader.h"
#include "store/rows/arena_memory.h"
#include "store/rows/catalogue_rows.h"
#include "store/progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kadrix {

// The choices of the import window.
struct TListChoices {
    TextEncoding Encoding = TextEncoding::Utf8;
    QChar Separator = QLatin1Char(';');
    int Sheet = 0;   // of a workbook, from 0
    bool FirstRowIsHeader = true;
    QList<int> Mapping;   // a field or kNotLoaded for each column; empty for the default mapping
    bool AddExisting = false;
    UnstorableChoice Unstorable = UnstorableChoice::Replace;
};

// What the window shows of the list under its choices, or the problem that stops the import.
struct TListReading {
    CsvProblem Problem = CsvProblem::None;
    qsizetype Line = 0;       // where the problem is (1-based), where it has a place
    QStringList FirstRow;     // the header row, or the first film's texts without one
    QStringList Example;      // the first film's texts, for each column (empty where it has none)
    QList<int> Mapping;       // the mapping used: the choice's, or the default for this first row
    bool Guessed = false;     // the default mapping of a list without a header row, guessed from its rows
    qsizetype Columns = 0;    // the most cells a row has (where TooManyColumns, the row's count)
    TImportPlan Plan;         // of the rows read
    bool Whole = true;        // the plan is of every row; otherwise of the first kPreviewRows only,
                              // and the list has more (or may have: the import reads it whole)
    bool Cancelled = false;   // the reading was stopped (TProgress); nothing else holds then
};

class TListImport {
public:
    // Lists up to this size are read whole as soon as they are opened; a larger one shows its first
    // kPreviewRows rows and is read whole when imported.
    static constexpr qsizetype kWholeAtOnceBytes = qsizetype(16) << 20;
    static constexpr qsizetype kPreviewRows = 100;
    // The largest list opened at all.
    static constexpr qint64 kMostBytes = qint64(1) << 31;
    // The most columns a list may have: each is a choice of field in the window.
    static constexpr qsizetype kMostColumns = 1000;

    // The file read whole, up to the size it had when opened, or the system's reason it could not
    // be; `progress` hears how many of its bytes were read and may stop the reading.
    struct Opened;
    static Opened Open(const QString& path, const TProgress& progress = {});

    const QString& Path() const { return m_path; }
    const QByteArray& Bytes() const { return m_bytes; }
    // Whether the file is a workbook, its sheets' names, and the first sheet that shows something
    // (-1 when none does).
    bool IsWorkbook() const { return bool(m_workbook); }
    QStringList SheetNames() const;
    int FirstSheetWithData() const;
    // The encoding and separator the window first offers.
    TDetectedEncoding DetectedEncoding() const { return m_detected; }
    QChar DetectedSeparator(TextEncoding encoding) const;

    // The view the window shows: quick, from the first rows of a large list (from wherever they
    // begin, past any number of empty lines); a large list tells `progress` how far it is.
    TListReading Preview(const TListChoices& choices, const TCatalogueRows& catalogue,
                         const TProgress& progress = {}) const;
    // Every row of the list, as the import adds it; a large list tells `progress` how far it is.
    TListReading Whole(const TListChoices& choices, const TCatalogueRows& catalogue,
                       const TProgress& progress = {}) const;

private:
    TListReading Read(const TListChoices& choices, const TCatalogueRows& catalogue, bool whole,
                      const TProgress& progress = {}) const;
    // The rows of a large list, read and planned a piece at a time: every row, or the first
    // `mostRows` when that is not negative.
    TListReading ReadInPieces(const TListChoices& choices, const TCatalogueRows& catalogue, qsizetype mostRows,
                              const TProgress& progress) const;
    // The view of the rows of a whole table: the list's, or a sheet's.
    // A workbook's cells are taken as they are, a list's read back from the CSV writer's guard.
    static TListReading ViewOf(const TListChoices& choices, const TCatalogueRows& catalogue, const TCsvTable& table,
                               bool workbook);
    // The first row, the example row and the mapping the window shows, for `columns` columns.
    static void ShowFirstRows(TListReading& view, const TListChoices& choices, const TCsvTable& table,
                              qsizetype columns);
    // The text of the whole list, or of its first lines only.
    TDecodedText Decode(TextEncoding encoding, bool whole) const;

    QString m_path;
    QByteArray m_bytes;                      // the file's bytes, in m_memory
    std::shared_ptr<const ArenaBlock> m_memory;
    TDetectedEncoding m_detected;
    std::shared_ptr<const TWorkbook> m_workbook;
};

struct TListImport::Opened {
    bool Ok = false;
    bool Cancelled = false;   // the reading was stopped: not Ok, with no reason
    bool Damaged = false;     // a workbook that cannot be read: damaged, encrypted, or refused
    QString Reason;   // when not Ok
    TListImport List;
};

// The default field of each of `columns` columns of the table: by the names in its first row when
// that is a header row, otherwise guessed from what the rows hold (GuessColumns).
QList<int> DefaultMapping(const TCsvTable& table, bool firstRowIsHeader, qsizetype columns);

} // namespace kadrix
