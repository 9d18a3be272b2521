// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the sheets of a workbook that Excel or LibreOffice saved (.xlsx, .ods, .xls) as the
// rows of texts the spreadsheet shows: a text cell as typed, a number in the form its number
// format gives it, a date as the sheet shows it, a formula cell by the value the spreadsheet
// last calculated (never calculated here). .xlsx and .ods are ZIP archives of XML, read with
// libzip and QXmlStreamReader a piece at a time; .xls is read with FreeXL.
//
// Hostile files are refused before they can take the machine's memory or reach the network: an
// archive whose entries would expand past kMostExpandedBytes or past kMostExpansion times their
// packed size, XML with a document type declaration (and so with any entity of its own), more
// rows or columns than a spreadsheet has, an encrypted or damaged file.
#include "import/csv_reader.h"
#include "store/progress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace kadrix {

enum class WorkbookFormat {
    None,   // not a workbook: a list of text
    Xlsx,   // Office Open XML (Excel 2007 and later, LibreOffice's "Excel 2007-365")
    Ods,    // OpenDocument (LibreOffice's own)
    Xls,    // the binary format of Excel 97 to 2003
};

// The workbook format of a file by its name's extension, or, for another name, by its first
// bytes (a ZIP archive holding a workbook, a compound document); None for a list of text.
WorkbookFormat WorkbookFormatOf(const QString& path, const QByteArray& bytes);

// The text a number shows under a spreadsheet's number format (the format code of .xlsx, as
// "0.00", "#,##0", "0%", "DD.MM.YYYY", "[h]:mm:ss", "General"), as Kadrix's Russian interface
// shows it: a decimal comma, groups of thousands parted by a space, Russian month names. A date
// is a day count from 30 December 1899 (from 1 January 1904 when `date1904`), its time of day
// the fraction.
QString ShownNumber(double value, const QString& formatCode, bool date1904 = false);

// One sheet read: its rows, each its cells up to the last that shows something. The rows begin at
// the first row that shows something; the empty rows after the last such row are left out, those
// between kept (empty).
struct TSheetReading {
    bool Ok = false;
    bool Cancelled = false;   // the reading was stopped (TProgress): not Ok, with no reason
    QString Reason;           // why the workbook cannot be read, when neither
    std::shared_ptr<const TCsvTable> Rows;
};

class TWorkbook {
public:
    // The most an archive's entries may expand to, in all, and the most they may expand by.
    static constexpr qint64 kMostExpandedBytes = qint64(1) << 30;
    static constexpr qint64 kMostExpansion = 200;
    // A spreadsheet's own limits: rows and columns beyond them mean a damaged file.
    static constexpr qint64 kMostRows = qint64(1) << 20;
    static constexpr qint64 kMostColumns = qint64(1) << 14;
    // The most cells a sheet read may hold (a hundred thousand films take 1.7 million).
    static constexpr qint64 kMostCells = qint64(1) << 25;

    struct Opened;
    // The workbook in `bytes` (.xlsx and .ods; kept, not copied: `owner` keeps them alive) or in
    // the file at `path` (.xls). Its sheets' names are read, and its sheets one after another
    // until one shows something; `progress` hears how far that is and may stop it.
    static Opened Open(const QString& path, const QByteArray& bytes, std::shared_ptr<const void> owner,
                       WorkbookFormat format, const TProgress& progress = {});

    TWorkbook();
    ~TWorkbook();
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    WorkbookFormat Format() const;
    const QStringList& SheetNames() const;
    // The first sheet that shows something; -1 when none does.
    int FirstSheetWithData() const;
    // The rows of sheet `sheet` (from 0): read now, or kept from the last time it was read.
    TSheetReading ReadSheet(int sheet, const TProgress& progress = {}) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

struct TWorkbook::Opened {
    bool Ok = false;
    bool Cancelled = false;
    QString Reason;   // when neither: why the file is no workbook that can be read
    std::shared_ptr<TWorkbook> Book;
};

} // namespace kadrix
