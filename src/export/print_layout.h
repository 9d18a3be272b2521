// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The catalogue printed as a table, page by page, on any paged device (a PDF file here, a printer
// or its preview in the windows): the page's columns of the rows shown, in the order shown, under
// a bold header row repeated on every page, with the catalogue's name and the date at the top of
// each page and "Страница N из M" at its foot. A long text wraps within its cell, at most
// kMaxCellLines lines, the last one cut with "…"; no text reaches into the next column.
#include "export/export_page.h"
#include "store/rows/catalogue_rows.h"
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QDate>
#include <QFont>
#include <QFontMetricsF>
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

// Printing reports its progress (TProgress) in steps out of a total, from 0 to the total: each
// film counts kMeasureSteps when the page breaks are found and kPaintSteps when it is painted,
// about what each takes (painting 100,000 films into a PDF takes some 18 s, finding their page
// breaks some 0.15 s).
constexpr int kMeasureSteps = 1;
constexpr int kPaintSteps = 100;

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

// The columns and measures of the table for one device and page: column widths laid out from the
// captions and a sample of the rows' texts, filling the paint area's width. A column is never
// narrower than its widest word while the page has room for every column's widest word, so
// lines break between words; a column of short values gets its widest value, and the room left
// goes to the columns of long texts (titles, actors, comments) in proportion to what they hold. Holds no row: the rows are
// measured and painted a page at a time. Its measures are the device's at the time it is made.
class TPrintLayout {
public:
    TPrintLayout(const QPaintDevice& device, const TExportPage& page, TShownRows shown);

    const std::vector<TPrintColumn>& Columns() const { return m_columns; }
    // The lines a text (Windows-1251) shows in a cell of column `index` (an index into
    // Columns()): wrapped after a space or a hyphen, and between letters only of a word wider than
    // the cell, at most kMaxCellLines, the last ended with "…" when the text goes on. Control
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
    double PageHeight() const { return m_pageHeight; }

    const QFont& TextFont() const { return m_textFont; }
    const QFont& BoldFont() const { return m_boldFont; }
    const QFont& HeadingFont() const { return m_headingFont; }

    // The captions' lines, one list per column.
    const std::vector<TPrintCell>& HeaderCells() const { return m_headerCells; }

private:
    // What each column wants: the width that holds its texts, its widest word, its caption's
    // widest word, its least width; and its caption.
    struct TColumnWidths {
        std::vector<double> Wanted;
        std::vector<double> Words;
        std::vector<double> CaptionWords;
        std::vector<double> Least;
        std::vector<bool> ShortValues;   // all its sampled texts short: it shows its widest whole
        std::vector<QByteArray> Captions;
    };
    void SetTextSize(const QPaintDevice& device, double points);
    TColumnWidths MeasureColumns(const TExportPage& page, TShownRows shown, const std::vector<int>& sample);
    void FitColumns(const std::vector<double>& wanted, const std::vector<double>& words,
                    const std::vector<double>& captions, const std::vector<double>& least,
                    const std::vector<bool>& shortValues);
    // Wraps a text into the lines of a cell `width` wide; counts them, and makes them into `cell`
    // unless it is null.
    int Wrap(double width, std::string_view text, bool bold, TPrintCell* cell) const;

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
    double m_digitWidth = 0;
    double m_padX = 0;
    double m_padY = 0;
    double m_pageWidth = 0;
    double m_pageHeight = 0;
    double m_tableTop = 0;
    double m_tableBottom = 0;
    double m_headerHeight = 0;
    std::vector<TPrintColumn> m_columns;
    std::vector<TPrintCell> m_headerCells;
};

// The pages of one printout on one device: which film begins each page, found as far as asked,
// and any one page laid out and painted on its own, so that a preview shows the pages in view
// without laying out the others. It holds the page breaks, never a page's cells. The device and the
// rows must outlive it; the painter it paints with may be on another device (an image of the page,
// its dots per inch the device's, scaled to the screen).
class TPrintPages {
public:
    TPrintPages(const QPaintDevice& device, const TExportPage& page, TShownRows shown, const TPrintHeading& heading);

    const TPrintLayout& Layout() const { return m_layout; }
    int Films() const { return int(m_shown.Order.size()); }
    // Finds the page breaks on from where it stopped, through at most `films` more films; true once
    // every page break is known.
    bool FindMore(int films);
    bool AllFound() const { return m_measured == Films(); }
    // How many films the page breaks were looked for through.
    int Measured() const { return m_measured; }
    // The pages known so far: all of them once AllFound.
    int PageCount() const { return int(m_pageStarts.size()); }
    // The first film (an index into the order) of each page.
    const std::vector<int>& PageStarts() const { return m_pageStarts; }
    // Lays out page `index` (of PageCount, every page break found) and paints it in the device's
    // units: the column tints, the header row, the films, the grid and the heading. `progress`
    // hears how far a whole printout painting page after page has come; false when it stopped.
    bool Paint(QPainter& painter, int index, const TProgress& progress = {}) const;
    // How many pages Paint has laid out since this object was made.
    int PagesLaidOut() const { return m_pagesLaidOut; }

private:
    int RowLines(int row) const;
    void PaintHeading(QPainter& painter, int page, int pages) const;
    void PaintLines(QPainter& painter, const TPrintColumn& column, double top, double height, const TPrintCell& cell,
                    bool bold) const;

    TPrintLayout m_layout;
    TShownRows m_shown;
    TPrintHeading m_heading;
    bool m_colouring = false;
    QFontMetricsF m_headingMetrics;
    double m_gridWidth = 0;
    std::vector<int> m_pageStarts{0};
    int m_measured = 0;
    double m_y = 0;                       // where the next film measured would start on its page
    mutable int m_pagesLaidOut = 0;
};

// Paints the table on the device, one page after another, the device's page layout as the caller
// set it. The result is Cancelled when `progress` stopped it (the pages already begun are the
// device's to discard), NotWritten when the device could not be painted on; its path is empty.
TWriteResult PrintTo(QPagedPaintDevice& device, const TExportPage& page, TShownRows shown,
                     const TPrintHeading& heading, const TProgress& progress = {});

// Writes the table as a PDF file in the default page layout (PdfFileName gives its name). The
// file replaces an earlier one only when written whole; a cancelled or failed write leaves none.
TWriteResult WritePdf(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                      const std::vector<int>& order, const QString& catalogueName, const QDate& date,
                      const TProgress& progress = {});

} // namespace kadrix
