// SPDX-License-Identifier: GPL-3.0-or-later
#include "scripted_ui.h"
#include "window_helpers.h"

#include "windows/dialogs/Unit3.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

// Ui is declared before Form, so it is built first and outlives the form built on it.
class AboutDialogTest : public ::testing::Test {
protected:
    ScriptedUi Ui;
    TForm3 Form{Ui};
};

TEST_F(AboutDialogTest, HasItsDesignedCaptionSizeAndControls)
{
    EXPECT_EQ(Form.objectName(), QStringLiteral("Form3"));
    EXPECT_EQ(Form.windowTitle(), U("О программе"));
    EXPECT_EQ(Form.size(), QSize(224, 134));
    // Equal minimum and maximum sizes: the dialog cannot be resized.
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize());
    EXPECT_TRUE(Form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(Form.Label1->text(), QStringLiteral("Kadrix   v." KADRIX_VERSION));
    EXPECT_EQ(Form.Label1->geometry(), QRect(56, 8, 112, 20));
    EXPECT_TRUE(Form.Label1->font().bold());
    EXPECT_EQ(Form.Label1->font().pixelSize(), 16);
    EXPECT_EQ(Form.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(Form.Label2->text(), U("Каталогизатор фильмов"));
    EXPECT_EQ(Form.Label2->geometry(), QRect(48, 32, 125, 13));
    EXPECT_EQ(Form.Label3->text(), U("Домашняя страница"));
    EXPECT_EQ(Form.Label3->geometry(), QRect(48, 56, 130, 16));
    EXPECT_EQ(Form.Label4->text(), U("Написать автору"));
    EXPECT_EQ(Form.Label4->geometry(), QRect(56, 80, 113, 16));
    for (QLabel* link : {Form.Label3, Form.Label4}) {
        EXPECT_EQ(link->font().pixelSize(), 13);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(Form.Button1->text(), U("Закрыть"));
    EXPECT_EQ(Form.Button1->geometry(), QRect(8, 104, 209, 25));
}

TEST(AboutDialogOnADarkPalette, TheLinksTakeThePalettesLinkColourToStayReadable)
{
    // The palette is application-wide, so it is saved and put back after the block, and the form
    // is built and destroyed inside the block. The links must take the palette's Link colour as
    // their text colour.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Link, QColor(0x7c, 0xb8, 0xff));
    QApplication::setPalette(dark);
    {
        ScriptedUi ui;
        const TForm3 form{ui};
        for (const QLabel* link : {form.Label3, form.Label4})
            EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0x7c, 0xb8, 0xff));
    }
    QApplication::setPalette(saved);
}

TEST_F(AboutDialogTest, OnlyTheCloseButtonTakesTheFocus)
{
    // Gathers every child widget that takes focus in any way; the close button must be the only
    // one, so Tab cannot land on a label.
    QStringList focusable;
    for (QWidget* child : Form.findChildren<QWidget*>())
        if (child->focusPolicy() != Qt::NoFocus)
            focusable << child->objectName();
    EXPECT_EQ(focusable, QStringList{"Button1"});
}

TEST_F(AboutDialogTest, EveryCaptionFitsItsLabel)
{
    for (QLabel* label : {Form.Label1, Form.Label2, Form.Label3, Form.Label4}) {
        // Measured with each label's own font: the text's advance must fit the width, and the line
        // height must fit the height.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->objectName().toStdString();
        EXPECT_LE(label->fontMetrics().height(), label->height()) << label->objectName().toStdString();
    }
    // The button must hold its caption with 8 pixels to spare.
    EXPECT_LE(Form.Button1->fontMetrics().horizontalAdvance(Form.Button1->text()) + 8, Form.Button1->width());
}

struct LinkCase {
    const char* label;
    const char* url;
};

TEST_F(AboutDialogTest, ClickingALinkOpensItsAddress)
{
    const std::vector<LinkCase> cases = {
        {"Label3", "https://kadrix.example.org/"},
        {"Label4", "mailto:author@kadrix.example.org?subject=Kadrix"},
    };
    // Shown so that the clicks are delivered to visible labels; OpenedUrls is cleared per case so
    // each expects only its own address.
    Form.show();
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.label);
        Ui.OpenedUrls.clear();
        auto* label = Form.findChild<QLabel*>(c.label);
        ASSERT_NE(label, nullptr);

        // QTest clicks at the label's centre when no position is given.
        QTest::mouseClick(label, Qt::LeftButton);
        EXPECT_EQ(Ui.OpenedUrls, QStringList{c.url});
    }
}

TEST_F(AboutDialogTest, ALinkCountsOnlyALeftClickReleasedOverIt)
{
    Form.show();

    // None of these may open a link: a right click, a left press released 20 pixels past Label3's
    // right edge, and a left press released above and to the left of Label4.
    QTest::mouseClick(Form.Label3, Qt::RightButton);
    QTest::mousePress(Form.Label3, Qt::LeftButton);
    QTest::mouseRelease(Form.Label3, Qt::LeftButton, {}, QPoint(Form.Label3->width() + 20, 5));
    QTest::mousePress(Form.Label4, Qt::LeftButton);
    QTest::mouseRelease(Form.Label4, Qt::LeftButton, {}, QPoint(-5, -5));

    EXPECT_TRUE(Ui.OpenedUrls.isEmpty());
}

TEST_F(AboutDialogTest, OpensModallyAtItsPlaceIgnoresEscapeAndCloseButtonClosesIt)
{
    QPoint shownAt;
    bool visibleAfterEscape = false;
    // The second function runs while exec() blocks in its modal loop. On failure it closes the
    // dialog itself, so exec() returns and the test does not hang.
    WhileModal([&] { Form.exec(); }, [&](QWidget* modal) {
        ASSERT_EQ(modal, &Form);
        shownAt = Form.pos();
        // Escape must leave the dialog open; only the close button ends it.
        QTest::keyClick(&Form, Qt::Key_Escape);
        visibleAfterEscape = Form.isVisible();
        QTest::mouseClick(Form.Button1, Qt::LeftButton);
        if (Form.isVisible()) {
            ADD_FAILURE() << "the close button did not close the dialog";
            Form.close();
        }
    });

    // The dialog's designed place on screen.
    EXPECT_EQ(shownAt, QPoint(248, 156));
    EXPECT_TRUE(visibleAfterEscape);
    EXPECT_FALSE(Form.isVisible());
}

TEST_F(AboutDialogTest, ReopensWhereItWasLast)
{
    Form.show();
    Form.move(300, 200);
    // The dialog is closed by its button first, so the next exec() must bring it back at 300,200
    // rather than at its designed place.
    Form.Button1Click();
    ASSERT_FALSE(Form.isVisible());

    WhileModal([&] { Form.exec(); }, [&](QWidget*) {
        EXPECT_EQ(Form.pos(), QPoint(300, 200));
        // Enter on the focused close button must close the dialog as a click does.
        Form.Button1->setFocus();
        QTest::keyClick(Form.Button1, Qt::Key_Return);
        if (Form.isVisible()) {
            ADD_FAILURE() << "Enter on the focused button did not close the dialog";
            Form.close();
        }
    });

    EXPECT_FALSE(Form.isVisible());
}

} // namespace
} // namespace kadrix::test
