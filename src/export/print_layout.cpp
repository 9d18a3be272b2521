// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/print_layout.h"

#include "export/export_log.h"

#include "store/record/cp1251.h"
#include "store/file/file_paths.h"
#include "store/file/save_file.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kadrix {

namespace {

constexpr double kTextPoints = 8;
// The smallest the text is made so that the columns' widest words fit the page.
constexpr double kLeastTextPoints = 6.5;
constexpr double kHeadingPoints = 9;
constexpr double kMarginMillimetres = 10;
constexpr double kCellPadXMillimetres = 0.8;
constexpr double kCellPadYMillimetres = 0.4;
constexpr double kBandGapMillimetres = 2;
constexpr double kGridPoints = 0.3;
// Rows whose texts set the columns' widths, spread evenly over the rows shown.
constexpr int kSampledRows = 500;
// A column of long texts wants the width that holds this share of its sampled texts on one line.
constexpr double kWidthQuantile = 0.9;
// A column whose sampled texts are all at most this many digits wide wants its widest text.
constexpr double kShortValueDigits = 20;
// A word wider than this share of the page does not widen its column: it breaks inside.
constexpr double kWidestWordShare = 0.125;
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

// A character that prints as a space: a line may break after it and never shows it at its end.
bool IsBlank(unsigned char byte)
{
    return byte <= 0x20 || byte == 0x7F || byte == 0x98;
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

namespace {

double Sum(const std::vector<double>& values)
{
    double sum = 0;
    for (const double value : values)
        sum += value;
    return sum;
}

// Widths between `low` and `high`, each column's `high` divided by one factor of at least 1 where
// that stays above its `low`, adding up to `room`: the columns that want more than they can have
// give up alike, in proportion to what they want, so the lines their texts need come out about
// even. Needs Sum(low) <= room <= Sum(high).
std::vector<double> Squeezed(const std::vector<double>& high, const std::vector<double>& low, double room)
{
    const auto widths = [&](double factor) {
        std::vector<double> result(high.size());
        for (size_t i = 0; i < high.size(); ++i)
            result[i] = std::max(low[i], high[i] / factor);
        return result;
    };
    double below = 1;
    double above = 2;
    for (int i = 0; i < 64 && Sum(widths(above)) > room; ++i)
        above *= 2;
    for (int i = 0; i < 60; ++i) {
        const double middle = (below + above) / 2;
        (Sum(widths(middle)) > room ? below : above) = middle;
    }
    return widths(above);
}

std::vector<double> Scaled(const std::vector<double>& widths, double room)
{
    const double sum = Sum(widths);
    std::vector<double> result(widths);
    if (sum > 0) {
        for (double& width : result)
            width *= room / sum;
    }
    return result;
}

} // namespace

TPrintLayout::TPrintLayout(const QPaintDevice& device, const TExportPage& page, TShownRows shown)
    : m_headingFont(PrintFont(kHeadingPoints, false))
{
    const QFontMetricsF heading(m_headingFont, &device);
    m_padX = Millimetres(device, kCellPadXMillimetres);
    m_padY = Millimetres(device, kCellPadYMillimetres);
    m_pageWidth = device.width();
    m_pageHeight = device.height();

    // The sampled rows, spread over the whole order so that a sorted table gives a fair sample.
    const int shownCount = int(shown.Order.size());
    const int sampled = std::min(shownCount, kSampledRows);
    std::vector<int> sample;
    sample.reserve(size_t(sampled));
    for (int i = 0; i < sampled; ++i)
        sample.push_back(shown.Order[size_t(qint64(i) * shownCount / sampled)]);

    SetTextSize(device, kTextPoints);
    TColumnWidths widths = MeasureColumns(page, shown, sample);
    // Where the columns' widest words overrun the page, the text is made smaller until they fit,
    // down to a size still easily read: a word broken between letters is harder to read.
    // The widths are nearly in proportion to the size; what the rounding of the fonts' measures
    // leaves over takes another step or two.
    const double pads = 2 * m_padX * double(m_columns.size());
    double points = kTextPoints;
    for (int step = 0; step < 4 && points > kLeastTextPoints; ++step) {
        const double words = Sum(widths.Words);
        if (words <= m_pageWidth || words <= pads)
            break;
        points = std::max(kLeastTextPoints, points * std::min(0.995, (m_pageWidth - pads) / (words - pads)));
        SetTextSize(device, points);
        widths = MeasureColumns(page, shown, sample);
    }
    FitColumns(widths.Wanted, widths.Words, widths.CaptionWords, widths.Least, widths.ShortValues);

    const double band = heading.lineSpacing() + Millimetres(device, kBandGapMillimetres);
    m_tableTop = band;
    m_tableBottom = std::max(m_tableTop + RowHeight(kMaxCellLines) * 2, double(device.height()) - band);
    int headerLines = 1;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_headerCells.push_back(Cell(int(i), View(widths.Captions[i]), true));
        headerLines = std::max(headerLines, int(m_headerCells.back().Lines.size()));
    }
    m_headerHeight = RowHeight(headerLines);
}

void TPrintLayout::SetTextSize(const QPaintDevice& device, double points)
{
    m_textFont = PrintFont(points, false);
    m_boldFont = PrintFont(points, true);
    const QFontMetricsF text(m_textFont, &device);
    const QFontMetricsF bold(m_boldFont, &device);
    const double pixels = points * device.logicalDpiY() / 72.0;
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
    m_digitWidth = text.horizontalAdvance(QStringLiteral("0"));
}

TPrintLayout::TColumnWidths TPrintLayout::MeasureColumns(const TExportPage& page, TShownRows shown,
                                                         const std::vector<int>& sample)
{
    m_columns.clear();
    TColumnWidths result;
    std::vector<double>& wanted = result.Wanted;
    std::vector<double>& words = result.Words;
    std::vector<double>& least = result.Least;
    std::vector<QByteArray>& captions = result.Captions;
    const double digit = m_digitWidth;
    const double leastText = 4 * digit;
    const double shortText = kShortValueDigits * digit;
    const double widestWord = m_pageWidth * kWidestWordShare;
    for (size_t i = 0; i < page.ExportColumns.size(); ++i) {
        const int column = page.ExportColumns[i];
        if (column < 0 || column >= kColumnCount)
            continue;
        TPrintColumn placed;
        placed.Column = column;
        m_columns.push_back(placed);
        captions.push_back(Caption(page, i, column));

        // Each sampled text's width on one line, and the widest of its words: a line breaks after
        // a space or a hyphen, so a word is what lies between them.
        std::vector<double> widths;
        widths.reserve(sample.size());
        double word = 0;
        for (const int row : sample) {
            const std::string_view value = shown.Rows.Text(row, column);
            double whole = 0;
            double current = 0;
            for (const char c : value) {
                const unsigned char byte = static_cast<unsigned char>(c);
                const double advance = m_textAdvance[byte];
                whole += advance;
                if (IsBlank(byte)) {
                    current = 0;
                    continue;
                }
                current += advance;
                word = std::max(word, current);
                if (byte == '-')
                    current = 0;
            }
            widths.push_back(whole);
        }
        double textWidth = 0;
        bool isShort = widths.empty();
        if (!widths.empty()) {
            const auto widest = std::max_element(widths.begin(), widths.end());
            // A column of short values shows its widest value whole; one of long texts the width
            // that holds most of them on one line.
            if (*widest <= shortText) {
                textWidth = *widest;
                isShort = true;
            } else {
                // Rounded up, so that a few rows' widest text counts.
                const auto at = widths.begin() + std::ptrdiff_t(std::ceil(double(widths.size() - 1) * kWidthQuantile));
                std::nth_element(widths.begin(), at, widths.end());
                textWidth = *at;
            }
        }
        // A caption wraps between its words, not inside one.
        double captionWord = 0;
        for (const QByteArray& part : captions.back().split(' '))
            captionWord = std::max(captionWord, TextWidth(View(part), true));
        least.push_back(leastText + 2 * m_padX);
        result.ShortValues.push_back(isShort);
        result.CaptionWords.push_back(std::max(leastText, captionWord) + 2 * m_padX);
        words.push_back(std::max({leastText, std::min(word, widestWord), captionWord}) + 2 * m_padX);
        wanted.push_back(std::max({textWidth + 2 * m_padX, words.back()}));
    }
    return result;
}

void TPrintLayout::FitColumns(const std::vector<double>& wanted, const std::vector<double>& words,
                              const std::vector<double>& captions, const std::vector<double>& least,
                              const std::vector<bool>& shortValues)
{
    std::vector<double> shortWords(captions);
    for (size_t i = 0; i < shortWords.size(); ++i) {
        if (shortValues[i])
            shortWords[i] = words[i];
    }
    const size_t count = m_columns.size();
    std::vector<double> widths;
    if (Sum(wanted) <= m_pageWidth) {
        // Room to spare: every column grows in proportion, the table filling the page's width.
        widths = Scaled(wanted, m_pageWidth);
    } else if (Sum(words) <= m_pageWidth) {
        // Every column holds its widest word, and the long texts share what is left.
        widths = Squeezed(wanted, words, m_pageWidth);
    } else if (Sum(shortWords) <= m_pageWidth) {
        // Too little room even for the widest words: the columns of long texts, whose lines break
        // between words anyway, give up room alike, those of short values (a genre, a country:
        // one word broken in every row) none.
        widths = Squeezed(words, shortWords, m_pageWidth);
    } else if (Sum(captions) <= m_pageWidth) {
        // Then every column gives up alike, each caption still breaking between its words.
        widths = Squeezed(words, captions, m_pageWidth);
    } else if (Sum(least) <= m_pageWidth) {
        widths = Squeezed(captions, least, m_pageWidth);
    } else {
        // Even the least widths overrun the page: all shrink alike, their texts clipped.
        widths = Scaled(least, m_pageWidth);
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
    return Wrap(m_columns[size_t(index)].TextWidth, bytes, false, nullptr);
}

TPrintCell TPrintLayout::Cell(int index, std::string_view bytes, bool bold) const
{
    TPrintCell cell;
    Wrap(m_columns[size_t(index)].TextWidth, bytes, bold, &cell);
    return cell;
}

int TPrintLayout::Wrap(double width, std::string_view bytes, bool bold, TPrintCell* cell) const
{
    if (FitsOneLine(TextWidth(bytes, bold), width)) {
        if (cell)
            cell->Lines.push_back(PrintedText(bytes));
        return 1;
    }

    // Wrapped here with the widths the layout measures by, so every line fits as measured: a
    // line breaks after a space or a hyphen, and between two letters only of a word that is wider
    // than the whole line. Laying the lines out with QTextLayout took a tenth of the time a whole
    // catalogue prints in; counting them makes no text at all.
    const std::array<double, 256>& advance = bold ? m_boldAdvance : m_textAdvance;
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const auto isSpace = [&](size_t i) { return IsBlank(at(i)); };
    int lines = 0;
    const auto addLine = [&](size_t begin, size_t end, bool cut) {
        ++lines;
        if (!cell)
            return;
        while (end > begin && isSpace(end - 1))
            --end;
        QString line = PrintedText(bytes.substr(begin, end - begin));
        if (cut)
            line += QChar(0x2026);
        cell->Lines.push_back(line);
    };
    bool clip = false;
    constexpr unsigned char kEllipsis = 0x85;   // "…" in Windows-1251
    size_t pos = 0;
    const size_t size = bytes.size();
    while (lines < kMaxCellLines) {
        while (pos < size && isSpace(pos))
            ++pos;
        if (pos == size)
            break;
        if (lines == kMaxCellLines - 1) {
            // The last line a cell shows: the rest of the text, cut with "…" when it does not fit.
            if (FitsOneLine(TextWidth(bytes.substr(pos), bold), width)) {
                addLine(pos, size, false);
            } else {
                size_t end = pos;
                double used = advance[kEllipsis];
                while (end < size && FitsOneLine(used + advance[at(end)], width))
                    used += advance[at(end++)];
                clip = clip || !FitsOneLine(advance[kEllipsis], width);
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
            // The word that does not fit begins the next line.
            end = lastBreak;
            addLine(pos, end, false);
        } else {
            // A word wider than the line: it breaks where the line is full.
            if (end == pos) {
                // Not even one letter fits: it goes on a line of its own, clipped.
                ++end;
                clip = true;
            }
            addLine(pos, end, false);
        }
        pos = end;
    }
    if (lines == 0)
        addLine(0, 0, false);
    if (cell)
        cell->Clip = clip;
    return lines;
}

TPrintPages::TPrintPages(const QPaintDevice& device, const TExportPage& page, TShownRows shown,
                         const TPrintHeading& heading)
    : m_layout(device, page, shown)
    , m_shown(shown)
    , m_heading(heading)
    , m_colouring(page.Colouring)
    , m_headingMetrics(m_layout.HeadingFont(), &device)
    , m_gridWidth(kGridPoints * device.logicalDpiX() / 72.0)
    , m_y(m_layout.TableTop() + m_layout.HeaderHeight())
{
}

int TPrintPages::RowLines(int row) const
{
    int lines = 1;
    const std::vector<TPrintColumn>& columns = m_layout.Columns();
    for (size_t i = 0; i < columns.size(); ++i)
        lines = std::max(lines, m_layout.CellLineCount(int(i), m_shown.Rows.Text(row, columns[i].Column)));
    return lines;
}

// Each page starts with the first film that does not fit on the one before; a page holds at
// least one film.
bool TPrintPages::FindMore(int films)
{
    const double top = m_layout.TableTop() + m_layout.HeaderHeight();
    const int end = int(std::min<qint64>(Films(), qint64(m_measured) + std::max(0, films)));
    for (; m_measured < end; ++m_measured) {
        const double height = m_layout.RowHeight(RowLines(m_shown.Order[size_t(m_measured)]));
        if (m_y + height > m_layout.TableBottom() && m_measured > m_pageStarts.back()) {
            m_pageStarts.push_back(m_measured);
            m_y = top;
        }
        m_y += height;
    }
    return AllFound();
}

void TPrintPages::PaintHeading(QPainter& painter, int page, int pages) const
{
    const double width = m_layout.PageWidth();
    const QFontMetricsF& metrics = m_headingMetrics;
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
    const double bottom = m_layout.PageHeight() - band + metrics.ascent();
    painter.drawText(QPointF((width - metrics.horizontalAdvance(number)) / 2, bottom), number);
}

void TPrintPages::PaintLines(QPainter& painter, const TPrintColumn& column, double top, double height,
                             const TPrintCell& cell, bool bold) const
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

bool TPrintPages::Paint(QPainter& painter, int page, const TProgress& progress) const
{
    const int pages = PageCount();
    const int first = m_pageStarts[size_t(page)];
    const int end = page + 1 < pages ? m_pageStarts[size_t(page) + 1] : Films();
    const int total = Films() * (kMeasureSteps + kPaintSteps);
    const auto report = [&](int done) { return !progress || progress(done, total); };
    ++m_pagesLaidOut;

    // The page's films laid out first: their heights set where the grid's lines go.
    const std::vector<TPrintColumn>& columns = m_layout.Columns();
    std::vector<TPrintCell> cells;
    std::vector<double> heights;
    cells.reserve(size_t(end - first) * columns.size());
    heights.reserve(size_t(end - first));
    for (int i = first; i < end; ++i) {
        if (i % kProgressEvery == 0 && !report(Films() * kMeasureSteps + i * kPaintSteps))
            return false;
        const int row = m_shown.Order[size_t(i)];
        int lines = 1;
        for (size_t c = 0; c < columns.size(); ++c) {
            cells.push_back(m_layout.Cell(int(c), m_shown.Rows.Text(row, columns[c].Column)));
            lines = std::max(lines, int(cells.back().Lines.size()));
        }
        heights.push_back(m_layout.RowHeight(lines));
    }

    const double tableTop = m_layout.TableTop();
    const double rowsTop = tableTop + m_layout.HeaderHeight();
    double tableBottom = rowsTop;
    for (const double height : heights)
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
    for (size_t r = 0; r < heights.size(); ++r) {
        for (size_t c = 0; c < columns.size(); ++c)
            PaintLines(painter, columns[c], top, heights[r], cells[r * columns.size() + c], false);
        top += heights[r];
    }

    QPen grid(kGridColour);
    grid.setWidthF(m_gridWidth);
    painter.setPen(grid);
    painter.drawLine(QPointF(0, tableTop), QPointF(tableRight, tableTop));
    top = rowsTop;
    painter.drawLine(QPointF(0, top), QPointF(tableRight, top));
    for (const double height : heights) {
        top += height;
        painter.drawLine(QPointF(0, top), QPointF(tableRight, top));
    }
    for (const TPrintColumn& column : columns)
        painter.drawLine(QPointF(column.Left, tableTop), QPointF(column.Left, tableBottom));
    painter.drawLine(QPointF(tableRight, tableTop), QPointF(tableRight, tableBottom));

    PaintHeading(painter, page, pages);
    return end < Films() || report(total);
}

namespace {

TWriteResult Cancelled()
{
    return TWriteResult::Failed(WriteFailure::Cancelled, {}, {});
}

} // namespace

TWriteResult PrintTo(QPagedPaintDevice& device, const TExportPage& page, TShownRows shown,
                     const TPrintHeading& heading, const TProgress& progress)
{
    TPrintPages pages(device, page, shown, heading);
    // The page breaks first, for "Страница N из M"; then one page after another.
    const int total = pages.Films() * (kMeasureSteps + kPaintSteps);
    const auto report = [&](int done) { return !progress || progress(done, total); };
    if (!report(0))
        return Cancelled();
    while (!pages.FindMore(kProgressEvery)) {
        if (!report(pages.Measured() * kMeasureSteps))
            return Cancelled();
    }
    if (!report(pages.Films() * kMeasureSteps))
        return Cancelled();
    QPainter painter;
    if (!painter.begin(&device))
        return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot paint on the device"));
    for (int index = 0; index < pages.PageCount(); ++index) {
        if (index > 0 && !device.newPage())
            return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot start a new page"));
        if (!pages.Paint(painter, index, progress))
            return Cancelled();
    }
    if (!painter.end())
        return TWriteResult::Failed(WriteFailure::NotWritten, {}, QStringLiteral("cannot finish painting"));
    return TWriteResult::Written({});
}

TWriteResult WritePdf(const QString& chosenName, const TExportPage& page, const TCatalogueRows& rows,
                      const std::vector<int>& order, const QString& catalogueName, const QDate& date,
                      const TProgress& progress)
{
    // Buffered: the PDF writer hands over many small pieces.
    const TWriteResult written = SaveWholeFile(PdfFileName(chosenName), SaveBuffering::Buffered, [&](QIODevice& file) {
        QPdfWriter writer(&file);
        writer.setPageLayout(DefaultPrintPageLayout());
        writer.setTitle(catalogueName);
        writer.setCreator(QStringLiteral("Kadrix"));
        return PrintTo(writer, page, TShownRows{rows, order}, TPrintHeading{catalogueName, date}, progress);
    });
    return written.Failure() == WriteFailure::Cancelled ? written : LoggedExport(written);
}

} // namespace kadrix
