// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue printed as a table, page by page, on any paged device (a PDF file here, a printer
// or its preview in the windows): the page's columns of the rows shown, in the order shown, under
// a bold header row repeated on every page, with the catalogue's name and the date at the top of
// each page and "Страница N из M" at its foot. A long text wraps within its cell, at most
// kMaxCellLines lines, the last one cut with "…"; no text reaches into the next column.
#include "export/export_page.h"
#include "store/catalogue_rows.h"
#include "store/write_result.h"

#include <QDate>
#include <QFont>
#include <QRawFont>
#include <QPageLayout>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <string_view>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPointF;

namespace kadrix {

// The most lines a cell shows; a text that needs more ends its last line with "…".
constexpr int kMaxCellLines = 3;

// Hears now and then how far printing has gone, in steps out of a total: each film counts twice,
// once when the page breaks are found and once when it is painted. Returning false stops it.
using TPrintProgress = std::function<bool(int done, int total)>;

// What heads every page besides the header row.
struct TPrintHeading {
    QString CatalogueName;
    QDate Date;
};

// A field's text as printed: Windows-1251 decoded, control characters (a tab, a line break) as
// spaces, so that a cell's lines are only those it wraps to.
QString PrintedText(std::string_view bytes);

// A4 landscape with 10 mm margins, the page a printout starts from.
QPageLayout DefaultPrintPageLayout();

// The family the printout uses: the first installed of "DejaVu Sans" and "Liberation Sans" that
// holds Cyrillic letters, or the system's default family when neither is there.
QString PrintFontFamily();

// The name a PDF is written under: the chosen name, plus ".pdf" unless it ends with ".pdf" in any
// letter case.
QString PdfFileName(const QString& chosenName);

// Where one column of the table lies on the page, in the device's units from the left edge of its
// paint area.
struct TPrintColumn {
    int Column = 0;        // the display column it shows
    double Left = 0;       // the cell's left edge
    double Width = 0;      // the cell's width, its padding included
    double TextLeft = 0;   // where its text starts
    double TextWidth = 0;  // the room its text has: no line painted in it is wider
};

// The lines of one cell as painted, and whether painting them needs the cell's clip: lines that
// fit its width as measured cannot leave it, and only a cell with a wider line is clipped.
struct TPrintCell {
    QStringList Lines;
    bool Clip = false;
};

// The columns and measures of the table for one device and page: column widths from the captions
// and a sample of the rows' texts, fitted to the paint area's width. Holds no row: the rows are
// measured and painted a page at a time. Its measures are the device's at the time it is made.
class TPrintLayout {
public:
    TPrintLayout(const QPaintDevice& device, const TExportPage& page, TShownRows shown);

    const std::vector<TPrintColumn>& Columns() const { return m_columns; }
    // The lines a text (Windows-1251) shows in a cell of column `index` (an index into
    // Columns()): wrapped after a space or a hyphen, or between letters of a word too long for the
    // cell, at most kMaxCellLines, the last ended with "…" when the text goes on. Control
    // characters print as spaces.
    TPrintCell Cell(int index, std::string_view text, bool bold = false) const;
    // How many lines Cell would give, without making them where one line holds the text.
    int CellLineCount(int index, std::string_view text) const;
    // The width of a text on one line: the sum of its characters' widths, which is what the
    // painter gives them, the fonts being neither kerned nor shaped.
    double TextWidth(std::string_view text, bool bold = false) const;
    // Paints one line of a cell with its left baseline end at `origin`: glyph by glyph at the
    // measured widths, which spares the painter laying the text out again.
    void PaintLine(QPainter& painter, const QPointF& origin, const QString& line, bool bold = false) const;

    // The height of a row whose tallest cell has `lines` lines.
    double RowHeight(int lines) const;
    double HeaderHeight() const { return m_headerHeight; }
    // The distance between two lines of a cell, the first line's baseline below the cell's top.
    double LineSpacing() const { return m_lineSpacing; }
    double FirstBaseline() const { return m_padY + m_ascent; }
    // The table's band on the page: from below the title line to above the page number.
    double TableTop() const { return m_tableTop; }
    double TableBottom() const { return m_tableBottom; }
    double PageWidth() const { return m_pageWidth; }

    const QFont& TextFont() const { return m_textFont; }
    const QFont& BoldFont() const { return m_boldFont; }
    const QFont& HeadingFont() const { return m_headingFont; }

    // The captions' lines, one list per column.
    const std::vector<TPrintCell>& HeaderCells() const { return m_headerCells; }

private:
    void FitColumns(const std::vector<double>& wanted, const std::vector<double>& least);

    QFont m_textFont;
    QFont m_boldFont;
    QFont m_headingFont;
    std::array<double, 256> m_textAdvance{};   // the width of each Windows-1251 character
    std::array<double, 256> m_boldAdvance{};
    QRawFont m_textRaw;                        // the fonts at the device's size, for glyph runs
    QRawFont m_boldRaw;
    std::array<quint32, 256> m_textGlyph{};    // the glyph of each character, 0 where none
    std::array<quint32, 256> m_boldGlyph{};
    double m_lineSpacing = 0;
    double m_ascent = 0;
    double m_padX = 0;
    double m_padY = 0;
    double m_pageWidth = 0;
    double m_tableTop = 0;
    double m_tableBottom = 0;
    double m_headerHeight = 0;
    std::vector<TPrintColumn> m_columns;
    std::vector<TPrintCell> m_headerCells;
};

// Paints the table on the device, one page after another, the device's page layout as the caller
// set it. The result is Cancelled when `progress` stopped it (the pages already begun are the
// device's to discard), NotWritten when the device could not be painted on; its path is empty.
TWriteResult PrintTo(QPagedPaintDevice& device, const TExportPage& page, TShownRows shown,
                     const TPrintHeading& heading, const TPrintProgress& progress = {});

// Writes the table as a PDF file in the default page layout (PdfFileName gives its name). The
// file replaces an earlier one only when written whole; a cancelled or failed write leaves none.
TWriteResult WritePdf(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                      const std::vector<int>& order, const QString& catalogueName, const QDate& date,
                      const TPrintProgress& progress = {});

} // namespace kadrix
