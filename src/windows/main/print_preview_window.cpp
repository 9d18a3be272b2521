// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/print_preview_window.h"

#include "windows/controls/progress_window.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kadrix {

namespace {

// The grey between the pages, in screen pixels.
constexpr int kGap = 12;
// The zoom in screen pixels per millimetre of paper, and its step.
constexpr double kLeastZoom = 1;
// Zoom steps multiply or divide by kZoomStep within these bounds: from 4, zooming in gives 5, then
// 6.25.
constexpr double kMostZoom = 10;
constexpr double kZoomStep = 1.25;
// The pages kept as images once painted, so that scrolling back does not paint them again; their
// bytes are bounded too, for a large zoom.
constexpr size_t kKeptPages = 8;
// Each kept page holds 4 bytes per pixel. At zoom 4 a 210 by 297 mm page is 840 by 1188 pixels,
// about 4 MB, so all eight fit; at zoom 10 it is about 25 MB, so only one or two stay.
constexpr qint64 kKeptBytes = 48 * 1024 * 1024;
// How many films the page breaks are looked for through between two looks at "Отмена".
constexpr int kFilmsBetweenSteps = 2048;

QString PrintCaption()
{
    // The preview window's title and its progress windows' title.
    return QStringLiteral("Печать");
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    // autoDefault is off so that Enter does not press a button, and TabFocus keeps a mouse click
    // from taking focus away from the page view and its page keys.
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

// The resolution is kept at least 1, so the pixel rectangles and the dots per metre worked out
// from it never come from zero. The zoom starts at 4 screen pixels per millimetre.
TPrintPageView::TPrintPageView(const TPrintPages& pages, const QPageLayout& pageLayout, int resolution, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_pages(pages)
    , m_pageLayout(pageLayout)
    , m_resolution(std::max(1, resolution))
    , m_zoom(4)
{
    setObjectName(QStringLiteral("PageView"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

QSize TPrintPageView::PageSize() const
{
    // Paper millimetres times zoom, rounded and at least 1 pixel: 210 mm at zoom 4 gives 840.
    const QSizeF paper = m_pageLayout.fullRect(QPageLayout::Millimeter).size();
    return QSize(std::max(1, int(std::lround(paper.width() * m_zoom))), std::max(1, int(std::lround(paper.height() * m_zoom))));
}

int TPrintPageView::PageTop(int page) const
{
    // Each page sits below a gap: with pages 1188 pixels high, page 2 starts at 12 + 2 × 1200 =
    // 2412.
    return kGap + page * (PageSize().height() + kGap);
}

int TPrintPageView::CurrentPage() const
{
    // The page under the middle of the viewport, or under half a page's height when the viewport
    // is taller than a page, clamped to the pages that exist. Example: scroll value 1000, viewport
    // 600 high, page 1188 high: y = 1300, and 1300 / 1200 gives page 1.
    const int height = PageSize().height();
    const int y = verticalScrollBar()->value() + std::min(viewport()->height(), height) / 2;
    return std::clamp(y / (height + kGap), 0, std::max(0, m_pages.PageCount() - 1));
}

void TPrintPageView::ShowPage(int page)
{
    // Clamped, so Page Up on the first page or Page Down on the last page stays put; with no pages
    // the target is page 0.
    page = std::clamp(page, 0, std::max(0, m_pages.PageCount() - 1));
    // Scrolls so that the gap above the page is at the top of the viewport.
    verticalScrollBar()->setValue(PageTop(page) - kGap);
    if (page != m_shownPage) {
        m_shownPage = page;
        emit CurrentPageChanged(page);
    }
}

void TPrintPageView::SetZoom(double zoom)
{
    // Read before the zoom changes, so the same page stays in view at the new size.
    const int page = CurrentPage();
    m_fitWidth = false;
    m_zoom = std::clamp(zoom, kLeastZoom, kMostZoom);
    // Kept images are dropped because they were painted at the old size. The scroll ranges are
    // updated before ShowPage, so the new scroll value is not clamped to the old range.
    m_images.clear();
    UpdateScrollBars();
    ShowPage(page);
    viewport()->update();
}

void TPrintPageView::FitWidth()
{
    const double paper = m_pageLayout.fullRect(QPageLayout::Millimeter).width();
    SetZoom((viewport()->width() - 2 * kGap) / paper);
    // Set after SetZoom, which clears the flag, so that resizeEvent fits the width again while
    // this mode lasts.
    m_fitWidth = true;
}

void TPrintPageView::FitPage()
{
    const QSizeF paper = m_pageLayout.fullRect(QPageLayout::Millimeter).size();
    // The smaller of the two zooms, so that the whole page fits both ways.
    SetZoom(std::min((viewport()->width() - 2 * kGap) / paper.width(), (viewport()->height() - 2 * kGap) / paper.height()));
}

void TPrintPageView::UpdateScrollBars()
{
    const QSize page = PageSize();
    // Worked in 64 bits and clamped to INT_MAX, since many pages at a large zoom could overflow an
    // int: 100000 pages of 1200 pixels would already do so.
    const qint64 height = qint64(m_pages.PageCount()) * (page.height() + kGap) + kGap;
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TPrintPageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // In fit-width mode a resize zooms again; otherwise only the scroll ranges follow the new
    // viewport size.
    if (m_fitWidth) {
        FitWidth();
    } else {
        UpdateScrollBars();
    }
}

void TPrintPageView::scrollContentsBy(int dx, int dy)
{
    QAbstractScrollArea::scrollContentsBy(dx, dy);
    // Scrolling by any means updates the current page, and the signal lets the page box follow.
    const int page = CurrentPage();
    if (page != m_shownPage) {
        m_shownPage = page;
        emit CurrentPageChanged(page);
    }
}

void TPrintPageView::keyPressEvent(QKeyEvent* event)
{
    // The page keys move by whole pages through ShowPage; every other key keeps the scroll area's
    // own handling.
    switch (event->key()) {
    case Qt::Key_PageDown:
        ShowPage(CurrentPage() + 1);
        return;
    case Qt::Key_PageUp:
        ShowPage(CurrentPage() - 1);
        return;
    case Qt::Key_Home:
        ShowPage(0);
        return;
    case Qt::Key_End:
        ShowPage(m_pages.PageCount() - 1);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

const QImage& TPrintPageView::PageImage(int page)
{
    // A kept image is moved to the front of the list, so that the list runs from the most recently
    // used page to the least.
    const auto kept = std::find_if(m_images.begin(), m_images.end(), [page](const auto& image) { return image.first == page; });
    if (kept != m_images.end()) {
        m_images.splice(m_images.begin(), m_images, kept);
        return m_images.front().second;
    }

    // Painted in the printer's units on an image that has the printer's dots per inch, so that the
    // fonts come out at the sizes they print at, then scaled down to the screen.
    QImage image(PageSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    // Inches to metres: a resolution of 1200 dots per inch gives about 47244 dots per metre.
    const int dotsPerMetre = int(std::lround(m_resolution / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        const QRect full = m_pageLayout.fullRectPixels(m_resolution);
        const QRect paint = m_pageLayout.paintRectPixels(m_resolution);
        // The scale shrinks the full page at the printer's resolution to the image size, and the
        // translation shifts the origin to the printable area, so that the margins come out where
        // they print.
        painter.scale(double(image.width()) / full.width(), double(image.height()) / full.height());
        painter.translate(paint.left() - full.left(), paint.top() - full.top());
        m_pages.Paint(painter, page);
    }
    m_images.emplace_front(page, std::move(image));
    qint64 bytes = 0;
    size_t count = 0;
    // Walks from the newest image while adding up the bytes, and drops the rest once either bound
    // is passed. Example: with images of 25 MB each, the second brings the total to 50 MB, so
    // everything from the second on is dropped.
    for (auto it = m_images.begin(); it != m_images.end(); ++it) {
        bytes += it->second.sizeInBytes();
        ++count;
        // The page just painted stays whatever its size.
        if (count > 1 && (count > kKeptPages || bytes > kKeptBytes)) {
            m_images.erase(it, m_images.end());
            break;
        }
    }
    // The new image is at the front, and the trimming above never removes the first entry.
    return m_images.front().second;
}

void TPrintPageView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QSize page = PageSize();
    const int top = verticalScrollBar()->value();
    // Pages narrower than the viewport are centred, and the horizontal scroll bar then plays no
    // part; wider ones follow it.
    const int left = page.width() + 2 * kGap <= viewport()->width() ? (viewport()->width() - page.width()) / 2
                                                                     : kGap - horizontalScrollBar()->value();
    const int bottom = top + viewport()->height();
    // The first page whose area can reach the top of the view; the loop stops at the first page
    // that starts below the viewport.
    const int first = std::max(0, (top - kGap) / (page.height() + kGap));
    for (int index = first; index < m_pages.PageCount() && PageTop(index) < bottom; ++index) {
        const QRect where(QPoint(left, PageTop(index) - top), page);
        // Pages outside the region being repainted are skipped, so they are neither painted nor
        // pushed into the cache.
        if (!where.intersects(event->rect()))
            continue;
        // The shadow is drawn 3 pixels down and to the right, before the page, so that only its
        // edges show.
        painter.fillRect(where.translated(3, 3), palette().color(QPalette::Shadow));
        painter.drawImage(where.topLeft(), PageImage(index));
    }
}

TPrintPreviewWindow::TPrintPreviewWindow(QPrinter& printer, const TExportPage& page, const TShownFilms& shown,
                                         const TPrintHeading& heading, TUiServices& ui, QWidget* parent)
    : QDialog(parent)
    , m_printer(printer)
    , m_page(page)
    , m_shown(shown)
    , m_heading(heading)
    , m_ui(ui)
{
    setObjectName(QStringLiteral("PrintPreviewWindow"));
    setWindowTitle(PrintCaption());
    resize(1000, 720);

    // The page breaks, for the page count and "Страница N из M"; no page is laid out yet.
    m_pages = std::make_unique<TPrintPages>(printer, m_page, m_shown.Rows(), m_heading);
    // The page breaks were found from the shown rows, so the preview closes when those rows are
    // about to be replaced.
    connect(&m_shown, &TShownFilms::RowsAboutToBeReplaced, this, &QDialog::reject);
    {
        TProgressWindow progress(parent, PrintCaption(), QStringLiteral("Подготовка страниц…"));
        // The page breaks are found in steps of kFilmsBetweenSteps films, with the progress window
        // updated between steps; the loop ends early when Step returns false.
        while (!m_pages->FindMore(kFilmsBetweenSteps)) {
            if (!progress.Step(m_pages->Measured(), m_pages->Films()))
                break;
        }
    }

    m_view = new TPrintPageView(*m_pages, printer.pageLayout(), printer.resolution(), this);
    PrintButton = Button(QStringLiteral("Печать…"), "PrintButton", this);
    FirstButton = Button(QStringLiteral("Первая"), "FirstButton", this);
    PreviousButton = Button(QStringLiteral("Предыдущая"), "PreviousButton", this);
    PageBox = new QSpinBox(this);
    PageBox->setObjectName(QStringLiteral("PageBox"));
    PageBox->setAccessibleName(QStringLiteral("Страница"));
    // The range stays at least 1 even when no page was found.
    PageBox->setRange(1, std::max(1, m_pages->PageCount()));
    // Without keyboard tracking the value changes only on Enter or when focus leaves, so typing
    // "12" does not first jump to page 1.
    PageBox->setKeyboardTracking(false);
    PageCountLabel = new QLabel(QStringLiteral("из %1").arg(m_pages->PageCount()), this);
    PageCountLabel->setObjectName(QStringLiteral("PageCountLabel"));
    NextButton = Button(QStringLiteral("Следующая"), "NextButton", this);
    LastButton = Button(QStringLiteral("Последняя"), "LastButton", this);
    ZoomOutButton = Button(QStringLiteral("Уменьшить"), "ZoomOutButton", this);
    ZoomInButton = Button(QStringLiteral("Увеличить"), "ZoomInButton", this);
    FitWidthButton = Button(QStringLiteral("По ширине"), "FitWidthButton", this);
    FitPageButton = Button(QStringLiteral("Страница целиком"), "FitPageButton", this);
    CloseButton = Button(QStringLiteral("Закрыть"), "CloseButton", this);

    auto* tools = new QHBoxLayout;
    tools->addWidget(PrintButton);
    tools->addSpacing(12);
    tools->addWidget(FirstButton);
    tools->addWidget(PreviousButton);
    tools->addWidget(PageBox);
    tools->addWidget(PageCountLabel);
    tools->addWidget(NextButton);
    tools->addWidget(LastButton);
    tools->addSpacing(12);
    tools->addWidget(ZoomOutButton);
    tools->addWidget(ZoomInButton);
    tools->addWidget(FitWidthButton);
    tools->addWidget(FitPageButton);
    tools->addStretch();
    tools->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(m_view, 1);

    const auto showPage = [this](int page) { m_view->ShowPage(page); };
    connect(PrintButton, &QPushButton::clicked, this, &TPrintPreviewWindow::PrintClick);
    connect(FirstButton, &QPushButton::clicked, this, [showPage] { showPage(0); });
    connect(PreviousButton, &QPushButton::clicked, this, [this, showPage] { showPage(m_view->CurrentPage() - 1); });
    connect(NextButton, &QPushButton::clicked, this, [this, showPage] { showPage(m_view->CurrentPage() + 1); });
    connect(LastButton, &QPushButton::clicked, this, [this, showPage] { showPage(m_pages->PageCount() - 1); });
    connect(PageBox, qOverload<int>(&QSpinBox::valueChanged), this, [this, showPage](int number) {
        // Skips the move when the box already shows the current page, which avoids scrolling a
        // second time.
        if (number - 1 != m_view->CurrentPage())
            showPage(number - 1);
    });
    connect(m_view, &TPrintPageView::CurrentPageChanged, this, [this](int page) {
        // Blocks valueChanged while the box follows the view, so that updating it does not scroll
        // the view back.
        const QSignalBlocker blocker(PageBox);
        PageBox->setValue(page + 1);
    });
    const auto zoomIn = [this] { m_view->SetZoom(m_view->Zoom() * kZoomStep); };
    const auto zoomOut = [this] { m_view->SetZoom(m_view->Zoom() / kZoomStep); };
    connect(ZoomInButton, &QPushButton::clicked, this, zoomIn);
    connect(ZoomOutButton, &QPushButton::clicked, this, zoomOut);
    connect(FitWidthButton, &QPushButton::clicked, m_view, &TPrintPageView::FitWidth);
    connect(FitPageButton, &QPushButton::clicked, m_view, &TPrintPageView::FitPage);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // The keys: Ctrl+P prints, Ctrl++ and Ctrl+- zoom; the page keys move in the view.
    connect(new QShortcut(QKeySequence::Print, this), &QShortcut::activated, this, &TPrintPreviewWindow::PrintClick);
    // Ctrl+= is added beside the standard zoom-in keys.
    for (const QKeySequence& keys : {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, zoomIn);
    connect(new QShortcut(QKeySequence::ZoomOut, this), &QShortcut::activated, this, zoomOut);
    m_view->setFocus();
}

TPrintPreviewWindow::~TPrintPreviewWindow() = default;

void TPrintPreviewWindow::PrintClick()
{
    QPrintDialog dialog(&m_printer, this);
    // Leaving the print dialog without accepting keeps the preview open.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Printed, the preview has done its work and closes, as Qt's own does.
    if (PrintAll())
        accept();
}

// Prints every shown film through PrintTo, separately from the preview's own page breaks, with a
// progress window that can stop it. A stop aborts the printer job; both a stop and a failure
// return false, so the preview stays open.
bool TPrintPreviewWindow::PrintAll()
{
    TProgressWindow progress(this, PrintCaption(), QStringLiteral("Печать страниц…"));
    const TWriteResult printed = PrintTo(m_printer, m_page, m_shown.Rows(), m_heading,
                                         progress.Callback());
    if (printed.Failure() == WriteFailure::Cancelled) {
        m_printer.abort();
        return false;
    }
    if (!printed) {
        m_ui.ShowError(this, QStringLiteral("Не удалось напечатать: ") + printed.Reason());
        return false;
    }
    return true;
}

} // namespace kadrix
