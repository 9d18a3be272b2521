// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Печать": the printout's pages as they will print, one under another in a scrolling view, with
// "Печать…" (the system's print dialog, then every page on the printer), the page shown and the
// zoom. Only the pages in view are laid out and painted, each when it comes into view, and a few
// of them are kept as pictures; the page breaks are found once as the window opens, so that the
// first page shows at once whatever the number of films.
#include "export/print_layout.h"
#include "windows/shown_films.h"
#include "windows/ui_services.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>

#include <list>
#include <memory>
#include <utility>

class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;

namespace kadrix {

// The pages, one under another, centred, at a zoom: painted when in view, a few kept as images.
class TPrintPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    TPrintPageView(const TPrintPages& pages, const QPageLayout& pageLayout, int resolution, QWidget* parent = nullptr);

    // The page at the top of the view, from 0.
    int CurrentPage() const;
    void ShowPage(int page);
    // Screen pixels per millimetre of paper.
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void FitWidth();
    void FitPage();

signals:
    void CurrentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QSize PageSize() const;
    int PageTop(int page) const;
    const QImage& PageImage(int page);
    void UpdateScrollBars();

    const TPrintPages& m_pages;
    QPageLayout m_pageLayout;
    int m_resolution;
    double m_zoom;
    bool m_fitWidth = true;
    std::list<std::pair<int, QImage>> m_images;   // the pages painted last, most recent first
    int m_shownPage = -1;
};

class TPrintPreviewWindow : public QDialog {
    Q_OBJECT
public:
    // Finds the page breaks of the shown films for the printer's page layout; the shown films, the
    // printer and `ui` must outlive the window. The pages are of the rows shown as it opens: when
    // those are about to be replaced, the window closes.
    TPrintPreviewWindow(QPrinter& printer, const TExportPage& page, const TShownFilms& shown,
                        const TPrintHeading& heading, TUiServices& ui, QWidget* parent = nullptr);
    ~TPrintPreviewWindow() override;

    // False when "Отмена" stopped the page breaks from being found: the window is not to be shown.
    bool Ready() const { return m_pages->AllFound(); }
    const TPrintPages& Pages() const { return *m_pages; }
    TPrintPageView* View() const { return m_view; }

    // "Печать…": the system's print dialog, then PrintAll, and the window closes once printed.
    void PrintClick();
    // Prints every page on the printer as it is set, with a progress window; true when printed.
    bool PrintAll();

    QPushButton* PrintButton = nullptr;
    QPushButton* FirstButton = nullptr;
    QPushButton* PreviousButton = nullptr;
    QSpinBox* PageBox = nullptr;
    QLabel* PageCountLabel = nullptr;
    QPushButton* NextButton = nullptr;
    QPushButton* LastButton = nullptr;
    QPushButton* ZoomOutButton = nullptr;
    QPushButton* ZoomInButton = nullptr;
    QPushButton* FitWidthButton = nullptr;
    QPushButton* FitPageButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    QPrinter& m_printer;
    TExportPage m_page;
    const TShownFilms& m_shown;
    TPrintHeading m_heading;
    TUiServices& m_ui;
    std::unique_ptr<TPrintPages> m_pages;
    TPrintPageView* m_view = nullptr;
};

} // namespace kadrix
