// SPDX-License-Identifier: GPL-3.0-or-later
// Test entry for the non-window layers: a QCoreApplication for Qt's file and locale services.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
