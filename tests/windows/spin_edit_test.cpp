// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/controls/spin_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace kadrix::test {
namespace {

// A window holding the number box and one other control to move the focus to.
class SpinHost {
public:
    // Both controls are children of m_window, which deletes them with itself.
    SpinHost()
    {
        // The beep callback only counts, so tests check how many times the box refused a key.
        Box = new TSpinEdit([this] { ++Beeps; }, &m_window);
        Box->setGeometry(8, 8, 41, 22);
        Other = new QLineEdit(&m_window);
        Other->setGeometry(8, 40, 100, 21);
        m_window.resize(200, 80);
    }

    // The box's own text field, where the user types.
    QLineEdit* Field() const { return Box->findChild<QLineEdit*>(); }

    // Replaces the text as a paste would (without key filtering).
    void PutText(const QString& text) const
    {
        // Selecting first makes the paste replace the whole text, and a paste does not go through
        // key filtering, so any text can be put in.
        Field()->selectAll();
        QGuiApplication::clipboard()->setText(text);
        Field()->paste();
    }

    void ShowActive()
    {
        m_window.show();
        m_window.activateWindow();
        // The ASSERT returns only from this helper, but it still fails the test when the window
        // never becomes active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    int Beeps = 0;
    TSpinEdit* Box = nullptr;
    QLineEdit* Other = nullptr;

private:
    QWidget m_window;
};

TEST(SpinEditTest, StartsAtOneWithinOneTo255)
{
    SpinHost host;
    EXPECT_EQ(host.Box->Value(), 1);
    EXPECT_EQ(host.Box->text(), QStringLiteral("1"));
    EXPECT_EQ(host.Box->minimum(), 1);
    EXPECT_EQ(host.Box->maximum(), 255);
}

TEST(SpinEditTest, OnlyDigitsSignsAndTheDecimalSeparatorCanBeTyped)
{
    struct Case {
        Qt::Key Key;
        QString Text;
        bool Accepted;
    };
    // The separator is taken from the system locale, so the case holds under any locale.
    const QString separator = QLocale::system().decimalPoint();
    const std::vector<Case> cases = {
        {Qt::Key_7, QStringLiteral("7"), true},
        {Qt::Key_0, QStringLiteral("0"), true},
        {Qt::Key_Plus, QStringLiteral("+"), true},
        {Qt::Key_Minus, QStringLiteral("-"), true},
        {Qt::Key_unknown, separator, true},
        {Qt::Key_A, QStringLiteral("a"), false},
        {Qt::Key_Space, QStringLiteral(" "), false},
        {Qt::Key_Exclam, QStringLiteral("!"), false},
        {Qt::Key_unknown, QString::fromUtf8("ж"), false},
        {Qt::Key_Return, QStringLiteral("\r"), false},
        {Qt::Key_Enter, QStringLiteral("\r"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        SpinHost host;
        // With all of "1" selected, an accepted character replaces it. A refused one leaves "1"
        // and beeps once.
        host.Field()->selectAll();
        QTest::sendKeyEvent(QTest::Click, host.Box, c.Key, c.Text, Qt::NoModifier);
        EXPECT_EQ(host.Box->text(), c.Accepted ? c.Text : QStringLiteral("1"));
        EXPECT_EQ(host.Beeps, c.Accepted ? 0 : 1);
    }
}

TEST(SpinEditTest, EditingKeysAndPastedTextAreNotFiltered)
{
    SpinHost host;
    // The cursor goes to the end without selecting, so Backspace removes the one digit and leaves
    // the box empty.
    host.Field()->end(false);
    QTest::keyClick(host.Box, Qt::Key_Backspace);
    EXPECT_EQ(host.Box->text(), QString());
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    // Ctrl+V pastes "abc" unfiltered and without a beep.
    QTest::keyClick(host.Box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(host.Box->text(), QStringLiteral("abc"));
    EXPECT_EQ(host.Beeps, 0);
    // Text that is not a number reads as 1.
    EXPECT_EQ(host.Box->Value(), 1);
}

TEST(SpinEditTest, UpAndDownStepByOneWithinTheRange)
{
    struct Case {
        const char* Text;
        Qt::Key Key;
        const char* Expected;
    };
    const std::vector<Case> cases = {
        {"5", Qt::Key_Up, "6"},     {"5", Qt::Key_Down, "4"},   {"255", Qt::Key_Up, "255"},
        {"1", Qt::Key_Down, "1"},   {"abc", Qt::Key_Up, "2"},   {"300", Qt::Key_Up, "255"},
        {"-5", Qt::Key_Down, "1"},  {"5", Qt::Key_PageUp, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " " + std::to_string(c.Key));
        SpinHost host;
        host.PutText(QString::fromLatin1(c.Text));
        QTest::keyClick(host.Box, c.Key);
        EXPECT_EQ(host.Box->text(), QString::fromLatin1(c.Expected));
        // No case beeps, not even at the ends of the range.
        EXPECT_EQ(host.Beeps, 0);
    }
    // Ctrl does not make a bigger step.
    SpinHost host;
    host.PutText(QStringLiteral("5"));
    QTest::keyClick(host.Box, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(host.Box->Value(), 6);
}

TEST(SpinEditTest, ArrowButtonsStepByOne)
{
    SpinHost host;
    host.ShowActive();
    // The option is filled like the spin box's own, so subControlRect gives where the current
    // style draws its up and down arrows.
    QStyleOptionSpinBox option;
    option.initFrom(host.Box);
    option.rect = host.Box->rect();
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = host.Box->buttonSymbols();
    option.frame = true;
    const QRect up = host.Box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, host.Box);
    const QRect down = host.Box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, host.Box);

    host.Box->SetValue(10);
    QTest::mouseClick(host.Box, Qt::LeftButton, Qt::NoModifier, up.center());
    EXPECT_EQ(host.Box->Value(), 11);
    // The Ctrl-click and the plain click together take 11 to 9, so a Ctrl-click also steps by
    // exactly one.
    QTest::mouseClick(host.Box, Qt::LeftButton, Qt::ControlModifier, down.center());
    QTest::mouseClick(host.Box, Qt::LeftButton, Qt::NoModifier, down.center());
    EXPECT_EQ(host.Box->Value(), 9);
    host.Box->SetValue(255);
    // At the maximum, the up arrow leaves 255.
    QTest::mouseClick(host.Box, Qt::LeftButton, Qt::NoModifier, up.center());
    EXPECT_EQ(host.Box->Value(), 255);
}

TEST(SpinEditTest, WhatWasTypedCountsUntilTheFocusMovesOn)
{
    struct Case {
        const char* Typed;
        int ReadWhileFocused;
        const char* ShownAfterwards;
    };
    const std::vector<Case> cases = {
        {"300", 300, "255"}, {"-5", -5, "1"}, {"0", 0, "1"},
        {"abc", 1, "abc"},   {"007", 7, "007"}, {"42", 42, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        SpinHost host;
        host.ShowActive();
        host.Box->setFocus();
        ASSERT_TRUE(host.Box->hasFocus());
        host.PutText(QString::fromLatin1(c.Typed));
        EXPECT_EQ(host.Box->Value(), c.ReadWhileFocused);
        host.Other->setFocus();
        EXPECT_EQ(host.Box->text(), QString::fromLatin1(c.ShownAfterwards));
        // After the focus moves, Value equals Clamp of the value read while focused: 300 gives
        // 255, -5 gives 1.
        EXPECT_EQ(host.Box->Value(), TSpinEdit::Clamp(c.ReadWhileFocused));
    }
}

TEST(SpinEditTest, ASetValueIsBroughtIntoTheRange)
{
    struct Case {
        int Set;
        int Shown;
    };
    for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{256, 255}, Case{77, 77}, Case{255, 255}}) {
        SCOPED_TRACE(c.Set);
        SpinHost host;
        // Starting from non-numeric text shows that SetValue replaces the text with the number,
        // clamped to 1 to 255.
        host.PutText(QStringLiteral("abc"));
        host.Box->SetValue(c.Set);
        EXPECT_EQ(host.Box->Value(), c.Shown);
        EXPECT_EQ(host.Box->text(), QString::number(c.Shown));
    }
}

} // namespace
} // namespace kadrix::test
