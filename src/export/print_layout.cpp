// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/print_layout.h"

#include "export/export_log.h"

#include "store/cp1251.h"
#include "store/file_paths.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace kadrix {

namespace {

constexpr double kTextPoints = 8;
constexpr double kHeadingPoints = 9;
constexpr double kMarginMillimetres = 10;
constexpr double kCellPadXMillimetres = 0.8;
constexpr double kCellPadYMillimetres = 0.4;
constexpr double kBandGapMillimetres = 2;
constexpr double kGridPoints = 0.3;
// Rows whose texts set the columns' widths, spread evenly over the rows shown.
constexpr int kSampledRows = 500;
// A column wants the width that holds this share of its sampled texts on one line.
constexpr double kWidthQuantile = 0.9;
// How many films are measured or painted between two calls of the progress callback.
constexpr int kProgressEvery = 256;

const QColor kHeaderFill(0xC6, 0xD9, 0xC1);
const QColor kColouredColumnFill(0xD6, 0xDD, 0xED);
const QColor kGridColour(0x80, 0x80, 0x80);

QFont PrintFont(double points, bool bold)
{
    QFont font(PrintFontFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    // Unhinted, unkerned and unshaped (no ligatures, which these scripts do not need), each
    // character is as wide as on its own wherever it stands, at any resolution: a text is measured
    // by adding up its characters, and laying it out is quicker.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

double Millimetres(const QPaintDevice& device, double millimetres)
{
    return millimetres * device.logicalDpiX() / 25.4;
}

// True when a text this wide fits on one line of a cell this wide. A column made exactly as wide
// as its text plus padding gets its text width back within rounding, which must not wrap the text.
bool FitsOneLine(double textWidth, double cellWidth)
{
    return textWidth <= cellWidth * (1 + 1e-9);
}

std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

QByteArray Caption(const TExportPage& page, size_t index, int column)
{
    return index < size_t(page.HeaderCaptions.size()) ? page.HeaderCaptions[qsizetype(index)] : ColumnCaption(column);
}

} // namespace

QPageLayout DefaultPrintPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres, kMarginMillimetres),
                       QPageLayout::Millimeter);
}

QString PrintFontFamily()
{
    for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")}) {
        if (QFontDatabase::hasFamily(family) && QFontDatabase::writingSystems(family).contains(QFontDatabase::Cyrillic))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString PdfFileName(const QString& chosenName)
{
    if (chosenName.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return chosenName;
    return chosenName + QStringLiteral(".pdf");
}

QString PrintedText(std::string_view bytes)
{
    QString text = Cp1251ToQString(bytes);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            c = QLatin1Char(' ');
    }
    return text;
}

TPrintLayout::TPrintLayout(const QPaintDevice& device, const TExportPage& page, TShownRows shown)
    : m_textFont(PrintFont(kTextPoints, false))
    , m_boldFont(PrintFont(kTextPoints, true))
    , m_headingFont(PrintFont(kHeadingPoints, false))
{
    const QFontMetricsF text(m_textFont, &device);
    const QFontMetricsF bold(m_boldFont, &device);
    const QFontMetricsF heading(m_headingFont, &device);
    const double pixels = kTextPoints * device.logicalDpiY() / 72.0;
    m_textRaw = QRawFont::fromFont(m_textFont, QFontDatabase::Cyrillic);
    m_textRaw.setPixelSize(pixels);
    m_boldRaw = QRawFont::fromFont(m_boldFont, QFontDatabase::Cyrillic);
    m_boldRaw.setPixelSize(pixels);
    for (int byte = 0; byte < 256; ++byte) {
        const char c = char(byte);
        const QString printed = PrintedText(std::string_view(&c, 1));
        m_textAdvance[size_t(byte)] = text.horizontalAdvance(printed);
        m_boldAdvance[size_t(byte)] = bold.horizontalAdvance(printed);
        const QList<quint32> textGlyph = m_textRaw.glyphIndexesForString(printed);
        const QList<quint32> boldGlyph = m_boldRaw.glyphIndexesForString(printed);
        m_textGlyph[size_t(byte)] = textGlyph.size() == 1 ? textGlyph.front() : 0;
        m_boldGlyph[size_t(byte)] = boldGlyph.size() == 1 ? boldGlyph.front() : 0;
    }
    m_lineSpacing = std::max(text.lineSpacing(), bold.lineSpacing());
    m_ascent = std::max(text.ascent(), bold.ascent());
    m_padX = Millimetres(device, kCellPadXMillimetres);
    m_padY = Millimetres(device, kCellPadYMillimetres);
    m_pageWidth = device.width();
    const double band = heading.lineSpacing() + Millimetres(device, kBandGapMillimetres);
    m_tableTop = band;
    m_tableBottom = std::max(m_tableTop + RowHeight(kMaxCellLines) * 2, double(device.height()) - band);

    // The sampled rows, spread over the whole order so that a sorted table gives a fair sample.
    const int shownCount = int(shown.Order.size());
    const int sampled = std::min(shownCount, kSampledRows);
    std::vector<int> sample;
    sample.reserve(size_t(sampled));
    for (int i = 0; i < sampled; ++i)
        sample.push_back(shown.Order[size_t(qint64(i) * shownCount / sampled)]);

    std::vector<double> wanted;
    std::vector<double> least;
    std::vector<QByteArray> captions;
    const double leastText = text.horizontalAdvance(QStringLiteral("0000"));
    for (size_t i = 0; i < page.ExportColumns.size(); ++i) {
        const int column = page.ExportColumns[i];
        if (column < 0 || column >= kColumnCount)
            continue;
        TPrintColumn placed;
        placed.Column = column;
        m_columns.push_back(placed);
        captions.push_back(Caption(page, i, column));

        std::vector<double> widths;
        widths.reserve(sample.size());
        for (const int row : sample)
            widths.push_back(TextWidth(shown.Rows.Text(row, column)));
        double textWidth = 0;
        if (!widths.empty()) {
            const auto at = widths.begin() + std::ptrdiff_t(double(widths.size() - 1) * kWidthQuantile);
            std::nth_element(widths.begin(), at, widths.end());
            textWidth = *at;
        }
        least.push_back(leastText + 2 * m_padX);
        // A caption wraps between its words, not inside one.
        double widestWord = 0;
        for (const QByteArray& word : captions.back().split(' '))
            widestWord = std::max(widestWord, TextWidth(View(word), true));
        wanted.push_back(std::max({leastText, textWidth, widestWord}) + 2 * m_padX);
    }
    FitColumns(wanted, least);

    int headerLines = 1;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_headerCells.push_back(Cell(int(i), View(captions[i]), true));
        headerLines = std::max(headerLines, int(m_headerCells.back().Lines.size()));
    }
    m_headerHeight = RowHeight(headerLines);
}

void TPrintLayout::FitColumns(const std::vector<double>& wanted, const std::vector<double>& least)
{
    const size_t count = m_columns.size();
    std::vector<double> widths(count, 0);
    double total = 0;
    for (const double width : wanted)
        total += width;
    if (total <= m_pageWidth) {
        // Room to spare: every column grows in proportion, the table filling the page's width.
        for (size_t i = 0; i < count; ++i)
            widths[i] = wanted[i] * m_pageWidth / total;
    } else {
        // Too little room: the columns that want less than an even share get what they want, the
        // others share what is left evenly, none narrower than its least.
        std::vector<bool> pinned(count, false);
        for (;;) {
            double remaining = m_pageWidth;
            int open = 0;
            for (size_t i = 0; i < count; ++i) {
                if (pinned[i])
                    remaining -= widths[i];
                else
                    ++open;
            }
            if (open == 0)
                break;
            const double share = remaining / open;
            bool pinnedAny = false;
            for (size_t i = 0; i < count; ++i) {
                if (pinned[i])
                    continue;
                if (wanted[i] <= share || least[i] >= share) {
                    widths[i] = wanted[i] <= share ? wanted[i] : least[i];
                    pinned[i] = true;
                    pinnedAny = true;
                }
            }
            if (!pinnedAny) {
                for (size_t i = 0; i < count; ++i) {
                    if (!pinned[i])
                        widths[i] = share;
                }
                break;
            }
        }
        // Even the least widths overrun the page: all shrink alike, their texts clipped.
        double sum = 0;
        for (const double width : widths)
            sum += width;
        if (sum > m_pageWidth) {
            for (double& width : widths)
                width *= m_pageWidth / sum;
        }
    }

    double left = 0;
    for (size_t i = 0; i < count; ++i) {
        TPrintColumn& column = m_columns[i];
        column.Left = left;
        column.Width = widths[i];
        column.TextLeft = left + std::min(m_padX, widths[i] / 4);
        column.TextWidth = std::max(1.0, widths[i] - 2 * (column.TextLeft - left));
        left += widths[i];
    }
}

double TPrintLayout::RowHeight(int lines) const
{
    return lines * m_lineSpacing + 2 * m_padY;
}

double TPrintLayout::TextWidth(std::string_view bytes, bool bold) const
{
    const std::array<double, 256>& advance = bold ? m_boldAdvance : m_textAdvance;
    double width = 0;
    for (const char c : bytes)
        width += advance[static_cast<unsigned char>(c)];
    return width;
}

void TPrintLayout::PaintLine(QPainter& painter, const QPointF& origin, const QString& line, bool bold) const
{
    const QByteArray bytes = QStringToCp1251(line);
    const std::array<double, 256>& advance = bold ? m_boldAdvance : m_textAdvance;
    const std::array<quint32, 256>& glyph = bold ? m_boldGlyph : m_textGlyph;
    const QRawFont& font = bold ? m_boldRaw : m_textRaw;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(bytes.size());
    positions.reserve(bytes.size());
    double x = 0;
    for (const char c : bytes) {
        const unsigned char byte = static_cast<unsigned char>(c);
        const quint32 index = glyph[byte];
        if (index == 0 || !font.isValid()) {
            // A character these fonts lack: the painter finds a font that has it.
            painter.drawText(origin, line);
            return;
        }
        // A space shows nothing: it only moves the next glyph on. The PDF engine writes every
        // glyph it gets as an instruction of its own, spaces too.
        if (byte != ' ') {
            glyphs.push_back(index);
            positions.push_back(QPointF(x, 0));
        }
        x += advance[byte];
    }
    if (glyphs.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(origin, run);
}

int TPrintLayout::CellLineCount(int index, std::string_view bytes) const
{
    if (FitsOneLine(TextWidth(bytes), m_columns[size_t(index)].TextWidth))
        return 1;
    return int(Cell(index, bytes).Lines.size());
}

TPrintCell TPrintLayout::Cell(int index, std::string_view bytes, bool bold) const
{
    const double width = m_columns[size_t(index)].TextWidth;
    TPrintCell cell;
    if (FitsOneLine(TextWidth(bytes, bold), width)) {
        cell.Lines.push_back(PrintedText(bytes));
        return cell;
    }

    // Wrapped here with the widths the layout measures by, so every line fits as measured: a
    // line breaks after a space or a hyphen, or between two letters of a word too long for it.
    // Laying the lines out with QTextLayout took a tenth of the time a whole catalogue prints in.
    const std::array<double, 256>& advance = bold ? m_boldAdvance : m_textAdvance;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto isSpace = [&](size_t i) { return at(i) <= 0x20 || at(i) == 0x7F || at(i) == 0x98; };
    const auto addLine = [&](size_t begin, size_t end, bool cut) {
        while (end > begin && isSpace(end - 1))
            --end;
        QString line = PrintedText(bytes.substr(begin, end - begin));
        if (cut)
            line += QChar(0x2026);
        cell.Lines.push_back(line);
    };
    constexpr unsigned char kEllipsis = 0x85;   // "…" in Windows-1251
    size_t pos = 0;
    const size_t size = bytes.size();
    while (cell.Lines.size() < kMaxCellLines) {
        while (pos < size && isSpace(pos))
            ++pos;
        if (pos == size)
            break;
        if (cell.Lines.size() == kMaxCellLines - 1) {
            // The last line a cell shows: the rest of the text, cut with "…" when it does not fit.
            if (FitsOneLine(TextWidth(bytes.substr(pos), bold), width)) {
                addLine(pos, size, false);
            } else {
                size_t end = pos;
                double used = advance[kEllipsis];
                while (end < size && FitsOneLine(used + advance[at(end)], width))
                    used += advance[at(end++)];
                cell.Clip = cell.Clip || !FitsOneLine(advance[kEllipsis], width);
                addLine(pos, end, true);
            }
            break;
        }
        size_t end = pos;
        size_t lastBreak = 0;
        double used = 0;
        while (end < size && FitsOneLine(used + advance[at(end)], width)) {
            used += advance[at(end)];
            ++end;
            if (isSpace(end - 1) || at(end - 1) == '-')
                lastBreak = end;
        }
        if (end == size || isSpace(end)) {
            addLine(pos, end, false);
        } else if (lastBreak > pos) {
            end = lastBreak;
            addLine(pos, end, false);
        } else {
            if (end == pos) {
                // Not even one letter fits: it goes on a line of its own, clipped.
                ++end;
                cell.Clip = true;
            }
            addLine(pos, end, false);
        }
        pos = end;
    }
    if (cell.Lines.isEmpty())
        cell.Lines.push_back(QString());
    return cell;
}

namespace {

// Paints the pages: finds the page breaks first (keeping only each page's first row), then lays
// out and paints one page at a time.
class TPagePainter {
public:
    TPagePainter(QPagedPaintDevice& device, const TExportPage& page, TShownRows shown, const TPrintHeading& heading,
                 const TPrintProgress& progress)
        : m_device(device)
        , m_layout(device, page, shown)
        , m_shown(shown)
        , m_heading(heading)
        , m_colouring(page.Colouring)
        , m_progress(progress)
        , m_films(int(shown.Order.size()))
        , m_total(2 * m_films)
    {
    }

    TWriteResult Print()
    {
        if (!FindPageStarts())
            return Cancelled();
        QPainter painter;
        if (!painter.begin(&m_device))
            return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot paint on the device"));
        const int pages = int(m_pageStarts.size());
        for (int page = 0; page < pages; ++page) {
            if (page > 0 && !m_device.newPage())
                return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot start a new page"));
            const int end = page + 1 < pages ? m_pageStarts[size_t(page) + 1] : int(m_shown.Order.size());
            if (!PaintPage(painter, page, pages, m_pageStarts[size_t(page)], end))
                return Cancelled();
        }
        if (!painter.end())
            return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot finish painting"));
        return TWriteResult::Written({});
    }

private:
    static TWriteResult Cancelled() { return TWriteResult::Failed(WriteFailure::Cancelled, {}, {}); }

    bool Report(int done)
    {
        return !m_progress || m_progress(done, m_total);
    }

    std::string_view CellText(int row, const TPrintColumn& column) const
    {
        return m_shown.Rows.Text(row, column.Column);
    }

    int RowLines(int row) const
    {
        int lines = 1;
        const std::vector<TPrintColumn>& columns = m_layout.Columns();
        for (size_t i = 0; i < columns.size(); ++i)
            lines = std::max(lines, m_layout.CellLineCount(int(i), CellText(row, columns[i])));
        return lines;
    }

    // Each page starts with the first row that does not fit on the one before; a page holds at
    // least one row.
    bool FindPageStarts()
    {
        m_pageStarts.assign(1, 0);
        const double top = m_layout.TableTop() + m_layout.HeaderHeight();
        double y = top;
        const int count = int(m_shown.Order.size());
        for (int i = 0; i < count; ++i) {
            if (i % kProgressEvery == 0 && !Report(i))
                return false;
            const double height = m_layout.RowHeight(RowLines(m_shown.Order[size_t(i)]));
            if (y + height > m_layout.TableBottom() && i > m_pageStarts.back()) {
                m_pageStarts.push_back(i);
                y = top;
            }
            y += height;
        }
        return Report(count);
    }

    void PaintHeading(QPainter& painter, int page, int pages) const
    {
        const double width = m_layout.PageWidth();
        const QFontMetricsF metrics(m_layout.HeadingFont(), &m_device);
        const double band = metrics.lineSpacing();
        painter.setFont(m_layout.HeadingFont());
        painter.setPen(Qt::black);
        const QString date = m_heading.Date.isValid() ? m_heading.Date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        const double dateWidth = metrics.horizontalAdvance(date);
        const QString name = metrics.elidedText(m_heading.CatalogueName, Qt::ElideRight,
                                                std::max(0.0, width - dateWidth - metrics.averageCharWidth() * 4));
        painter.drawText(QPointF(0, metrics.ascent()), name);
        painter.drawText(QPointF(width - dateWidth, metrics.ascent()), date);

        const QString number = QStringLiteral("Страница %1 из %2").arg(page + 1).arg(pages);
        const double bottom = double(m_device.height()) - band + metrics.ascent();
        painter.drawText(QPointF((width - metrics.horizontalAdvance(number)) / 2, bottom), number);
    }

    void PaintLines(QPainter& painter, const TPrintColumn& column, double top, double height,
                    const TPrintCell& cell, bool bold = false) const
    {
        if (cell.Clip) {
            painter.save();
            painter.setClipRect(QRectF(column.Left, top, column.Width, height));
        }
        for (qsizetype line = 0; line < cell.Lines.size(); ++line) {
            if (!cell.Lines[line].isEmpty())
                m_layout.PaintLine(painter,
                                   QPointF(column.TextLeft, top + m_layout.FirstBaseline() + double(line) * m_layout.LineSpacing()),
                                   cell.Lines[line], bold);
        }
        if (cell.Clip)
            painter.restore();
    }

    // Lays out the rows [first, end) of the order, then paints the page: the column tints, the
    // header row, the rows, the grid and the heading.
    bool PaintPage(QPainter& painter, int page, int pages, int first, int end)
    {
        const std::vector<TPrintColumn>& columns = m_layout.Columns();
        m_rows.clear();
        m_heights.clear();
        for (int i = first; i < end; ++i) {
            if (i % kProgressEvery == 0 && !Report(m_films + i))
                return false;
            const int row = m_shown.Order[size_t(i)];
            int lines = 1;
            for (size_t c = 0; c < columns.size(); ++c) {
                m_rows.push_back(m_layout.Cell(int(c), CellText(row, columns[c])));
                lines = std::max(lines, int(m_rows.back().Lines.size()));
            }
            m_heights.push_back(m_layout.RowHeight(lines));
        }

        const double tableTop = m_layout.TableTop();
        const double rowsTop = tableTop + m_layout.HeaderHeight();
        double tableBottom = rowsTop;
        for (const double height : m_heights)
            tableBottom += height;
        const double tableRight = columns.empty() ? 0 : columns.back().Left + columns.back().Width;

        painter.setPen(Qt::NoPen);
        painter.fillRect(QRectF(0, tableTop, tableRight, m_layout.HeaderHeight()), kHeaderFill);
        if (m_colouring) {
            for (size_t c = 0; c < columns.size(); c += 2)
                painter.fillRect(QRectF(columns[c].Left, rowsTop, columns[c].Width, tableBottom - rowsTop),
                                 kColouredColumnFill);
        }

        painter.setPen(Qt::black);
        painter.setFont(m_layout.BoldFont());
        for (size_t c = 0; c < columns.size(); ++c)
            PaintLines(painter, columns[c], tableTop, m_layout.HeaderHeight(), m_layout.HeaderCells()[c], true);
        painter.setFont(m_layout.TextFont());
        double top = rowsTop;
        for (size_t r = 0; r < m_heights.size(); ++r) {
            for (size_t c = 0; c < columns.size(); ++c)
                PaintLines(painter, columns[c], top, m_heights[r], m_rows[r * columns.size() + c]);
            top += m_heights[r];
        }

        QPen grid(kGridColour);
        grid.setWidthF(kGridPoints * m_device.logicalDpiX() / 72.0);
        painter.setPen(grid);
        painter.drawLine(QPointF(0, tableTop), QPointF(tableRight, tableTop));
        top = rowsTop;
        painter.drawLine(QPointF(0, top), QPointF(tableRight, top));
        for (const double height : m_heights) {
            top += height;
            painter.drawLine(QPointF(0, top), QPointF(tableRight, top));
        }
        for (const TPrintColumn& column : columns)
            painter.drawLine(QPointF(column.Left, tableTop), QPointF(column.Left, tableBottom));
        painter.drawLine(QPointF(tableRight, tableTop), QPointF(tableRight, tableBottom));

        PaintHeading(painter, page, pages);
        return end < int(m_shown.Order.size()) || Report(m_total);
    }

    QPagedPaintDevice& m_device;
    TPrintLayout m_layout;
    TShownRows m_shown;
    const TPrintHeading& m_heading;
    bool m_colouring;
    const TPrintProgress& m_progress;
    int m_films;
    int m_total;
    std::vector<int> m_pageStarts;     // the index in the order of each page's first row
    std::vector<TPrintCell> m_rows;     // the cells of the page being painted, row by row
    std::vector<double> m_heights;      // and its rows' heights
};

} // namespace

TWriteResult PrintTo(QPagedPaintDevice& device, const TExportPage& page, TShownRows shown,
                     const TPrintHeading& heading, const TPrintProgress& progress)
{
    return TPagePainter(device, page, shown, heading, progress).Print();
}

TWriteResult WritePdf(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                      const std::vector<int>& order, const QString& catalogueName, const QDate& date,
                      const TPrintProgress& progress)
{
    const QString name = PdfFileName(chosenName);
    if (!IsUsableFilePath(name))
        return LoggedExport(TWriteResult::Failed(WriteFailure::NotWritten, name, UnusableFilePathReason(name)));
    QSaveFile file(name);
    // Buffered: the PDF writer hands over many small pieces.
    if (!file.open(QIODevice::WriteOnly))
        return LoggedExport(TWriteResult::Failed(WriteFailure::NotWritten, name, file.errorString()));

    TWriteResult printed = TWriteResult::Written(name);
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(DefaultPrintPageLayout());
        writer.setTitle(catalogueName);
        writer.setCreator(QStringLiteral("Kadrix"));
        printed = PrintTo(writer, page, TShownRows{rows, order}, TPrintHeading{catalogueName, date}, progress);
    }
    if (printed.Failure() == WriteFailure::Cancelled) {
        // Never committed, the file is discarded and any earlier one of that name stays.
        file.cancelWriting();
        return TWriteResult::Failed(WriteFailure::Cancelled, name, {});
    }
    if (!printed) {
        file.cancelWriting();
        return LoggedExport(TWriteResult::Failed(WriteFailure::NotWritten, name, printed.Reason()));
    }
    // The last buffered bytes go out here, where a full disk shows: commit would put a file cut
    // short in place without a word, once its buffer failed to flush.
    const bool flushed = file.flush();
    const int flushError = errno;
    if (!flushed || file.error() != QFileDevice::NoError) {
        // A failed flush leaves no message of its own; the system's error says why.
        const QString reason = flushed ? file.errorString() : qt_error_string(flushError);
        file.cancelWriting();
        return LoggedExport(TWriteResult::Failed(WriteFailure::NotWritten, name, reason));
    }
    if (!file.commit())
        return LoggedExport(TWriteResult::Failed(WriteFailure::NotWritten, name, file.errorString()));
    return TWriteResult::Written(name);
}

} // namespace kadrix
