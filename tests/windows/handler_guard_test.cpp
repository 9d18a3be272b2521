// SPDX-License-Identifier: GPL-3.0-or-later
// How the windows connect controls to handlers: a refused settings write ends the handler at its
// connection and is shown; a control's keys reach its window's handler before the control.
#include "scripted_ui.h"
#include "window_helpers.h"

#include "windows/handler_guard.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kadrix::test {
namespace {

using Kind = ScriptedUi::Kind;

class HandlerGuardTest : public ::testing::Test {
protected:
    HandlerGuardTest()
    {
        Field = new QLineEdit(&Window);
        Button = new QPushButton(&Window);
    }

    ScriptedUi Ui;
    QWidget Window;
    QLineEdit* Field = nullptr;
    QPushButton* Button = nullptr;
};

TEST_F(HandlerGuardTest, ARefusedSettingsWriteEndsTheHandlerAndIsShownOnce)
{
    const auto refusedWrite = [] { throw SettingsWriteError(QStringLiteral("/read-only/kadrix.ini")); };
    bool afterTheWrite = false;
    ConnectHandler(Button, &QPushButton::clicked, &Window, Ui, [&] {
        refusedWrite();
        afterTheWrite = true;
    });

    Button->click();

    EXPECT_FALSE(afterTheWrite);
    EXPECT_EQ(Ui.Texts(Kind::Error), QStringList{U("Unable to write to /read-only/kadrix.ini.")});
}

TEST_F(HandlerGuardTest, AHandlerGetsTheSignalsArguments)
{
    Button->setCheckable(true);
    QList<bool> checked;
    ConnectHandler(Button, &QPushButton::clicked, &Window, Ui, [&](bool on) { checked << on; });

    Button->click();
    Button->click();

    EXPECT_EQ(checked, (QList<bool>{true, false}));
    EXPECT_TRUE(Ui.ShownItems.empty());
}

// The key handler sees the field before the key changes it; a key whose handler closed the
// window goes no further, any other key reaches the field afterwards.
TEST_F(HandlerGuardTest, KeysReachTheHandlerFirstAndTheControlOnlyWhileItsWindowStaysOpen)
{
    QStringList seen;
    ConnectKeyDown(Field, &Window, Ui, [&](int key) {
        seen << Field->text();
        if (key == Qt::Key_Q)
            Window.hide();
    });
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));

    QTest::keyClick(Field, Qt::Key_A);
    QTest::keyClick(Field, Qt::Key_B);
    QTest::keyClick(Field, Qt::Key_Q);

    EXPECT_EQ(seen, (QStringList{"", "a", "ab"}));
    EXPECT_EQ(Field->text(), QStringLiteral("ab"));
}

} // namespace
} // namespace kadrix::test
