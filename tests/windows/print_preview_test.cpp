// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/main/print_preview_window.h"

#include "scripted_ui.h"

#include "support/film_builders.h"
#include "support/test_files.h"
#include "store/rows/catalogue_rows.h"
#include "windows/shown_films.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kadrix::test {
namespace {

// Films enough for a hundred pages and more, every column filled, all shown in file order.
struct ManyFilms : TShownFilms {
    // Each film's title is made unique by its 1-based index. The year cycles through 1950 to 2019
    // by i % 70, so film 71 (index 70) gets 1950 again. Every film has the same long comment,
    // which keeps the comment column filled on each row.
    explicit ManyFilms(int count)
    {
        for (int i = 0; i < count; ++i) {
            TFilmRecord film = Film(qPrintable(QStringLiteral("Фильм номер %1").arg(i + 1)), "Original Title", "DVD");
            film.Year = QByteArray::number(1950 + i % 70);
            film.Comment = W("смотрели всей семьёй, взять с собой");
            Loaded.Append(film);
        }
        // Order becomes 0..count-1, so Rows pairs every loaded record with its own position. Count
        // and UnfilteredCount agree because nothing is filtered out.
        Order.resize(size_t(count));
        std::iota(Order.begin(), Order.end(), 0);
    }
    TShownRows Rows() const override { return {Loaded, Order}; }
    int Count() const override { return int(Order.size()); }
    int UnfilteredCount() const override { return Count(); }

    TCatalogueRows Loaded;
    std::vector<int> Order;
};

// Captions and column indexes are pushed in the same loop, so HeaderCaptions[i] always names
// ExportColumns[i].
TExportPage EveryColumn()
{
    TExportPage page;
    for (int column = 0; column < kColumnCount; ++column) {
        page.HeaderCaptions << ColumnCaption(column);
        page.ExportColumns.push_back(column);
    }
    return page;
}

struct PreviewTest : ::testing::Test {
    // The page layout is set here, before any test builds a window, so every window receives a
    // printer that is already laid out.
    PreviewTest() : Printer(QPrinter::HighResolution)
    {
        Printer.setPageLayout(DefaultPrintPageLayout());
    }
    QPrinter Printer;
    ScriptedUi Ui;
    // A fixed file name and date keep the heading the same on every run.
    const TPrintHeading Heading{QStringLiteral("films.dat"), QDate(2026, 12, 13)};
};

// The preview shows its first page having laid out only the pages in view, whatever the number of
// pages; the keys and buttons move through the pages, laying out only those they show.
TEST_F(PreviewTest, ShowsTheFirstPageLayingOutOnlyThePagesInViewAndMovesByKeys)
{
    // 4000 films are enough for the page count to reach the 100 the next assertion needs.
    const ManyFilms films(4000);
    TPrintPreviewWindow window(Printer, EveryColumn(), films, Heading, Ui);
    ASSERT_TRUE(window.Ready());
    const int pages = window.Pages().PageCount();
    ASSERT_GE(pages, 100);
    EXPECT_EQ(window.Pages().PagesLaidOut(), 0) << "no page is laid out before one is shown";
    EXPECT_EQ(window.PageCountLabel->text(), QStringLiteral("из %1").arg(pages));

    // A fixed window size keeps the pages in view to one or two. processEvents lets the first
    // layout and paint happen before the checks.
    window.resize(1000, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    EXPECT_EQ(window.View()->CurrentPage(), 0);
    EXPECT_EQ(window.PageBox->value(), 1);
    EXPECT_GE(window.Pages().PagesLaidOut(), 1);
    EXPECT_LE(window.Pages().PagesLaidOut(), 2) << "only the pages in view";
    EXPECT_TRUE(window.View()->hasFocus());

    struct Step {
        const char* name;
        std::function<void()> act;
        int page;   // the page shown after it, from 0
    };
    // The inner lambda captures key by value, because the outer lambda's parameter is gone by the
    // time the step runs.
    const auto key = [&](Qt::Key key) { return [&window, key] { QTest::keyClick(window.View(), key); }; };
    const std::vector<Step> steps = {
        {"Page Down", key(Qt::Key_PageDown), 1},
        {"Page Down again", key(Qt::Key_PageDown), 2},
        {"Page Up", key(Qt::Key_PageUp), 1},
        {"End", key(Qt::Key_End), pages - 1},
        {"Home", key(Qt::Key_Home), 0},
        {"Последняя", [&] { window.LastButton->click(); }, pages - 1},
        {"Предыдущая", [&] { window.PreviousButton->click(); }, pages - 2},
        {"Первая", [&] { window.FirstButton->click(); }, 0},
        {"Следующая", [&] { window.NextButton->click(); }, 1},
        {"page 50 typed", [&] { window.PageBox->setValue(50); }, 49},
    };
    // Events are processed after each action so the view and the 1-based spin box have both caught
    // up before the check. The spin box always shows the view's 0-based page plus one.
    for (const Step& step : steps) {
        step.act();
        QApplication::processEvents();
        EXPECT_EQ(window.View()->CurrentPage(), step.page) << step.name;
        EXPECT_EQ(window.PageBox->value(), step.page + 1) << step.name;
    }
    // Each of the 10 steps may lay out up to three pages around the one shown, plus the two from
    // the first view: 3 * 10 + 2 = 32, far fewer than the 100 or more pages.
    EXPECT_LE(window.Pages().PagesLaidOut(), 3 * int(steps.size()) + 2) << "only the pages shown were laid out";

    // Zooming in and out keeps the page shown.
    for (QPushButton* zoom : {window.ZoomInButton, window.ZoomOutButton, window.FitPageButton, window.FitWidthButton}) {
        // These run after "page 50 typed", so each zoom must leave page index 49 in view.
        zoom->click();
        QApplication::processEvents();
        EXPECT_EQ(window.View()->CurrentPage(), 49) << zoom->text().toStdString();
    }
}

// Printing from the preview paints every page on the printer, as many as the preview counts.
TEST_F(PreviewTest, PrintingFromItPrintsEveryPage)
{
    // 300 films are enough for the three pages asserted below.
    const ManyFilms films(300);
    TempFolder folder;
    const QString pdf = folder.File("printed.pdf");
    Printer.setOutputFormat(QPrinter::PdfFormat);
    Printer.setOutputFileName(pdf);
    TPrintPreviewWindow window(Printer, EveryColumn(), films, Heading, Ui);
    ASSERT_TRUE(window.Ready());
    ASSERT_GE(window.Pages().PageCount(), 3);

    ASSERT_TRUE(window.PrintAll());

    const QByteArray bytes = ReadBytes(pdf);
    ASSERT_TRUE(bytes.startsWith("%PDF"));
    // The lookahead rejects "/Pages", which is the page tree node and not a page. Latin-1 maps
    // every byte to a character, so binary streams in the file cannot break the decoding.
    const qsizetype pageObjects =
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])")));
    EXPECT_EQ(pageObjects, window.Pages().PageCount());
    // ScriptedUi records every box it is asked to show, so an empty list means no failure was
    // reported.
    EXPECT_TRUE(Ui.ShownItems.empty()) << "no error shown";
}

} // namespace
} // namespace kadrix::test
