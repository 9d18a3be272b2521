// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/unusual_files.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace kadrix::test {

QString RunningProgramPath()
{
    return QCoreApplication::applicationFilePath();
}

QString FileThatFailsToRead()
{
    return QStringLiteral("/sys/class/net/lo/speed");
}

QString PathOfLength(const TempFolder& folder, int length)
{
    constexpr int kFolderNameLength = 100;
    QString path = folder.Path();
    // Folders of 100 'd's are added while more than 110 bytes remain, then the file name takes the
    // rest less its slash. A 20-byte folder and length 300 give two folders (222 bytes) and a
    // 77-byte name.
    while (length - path.size() > kFolderNameLength + 10) {
        path += '/' + QString(kFolderNameLength, 'd');
        EXPECT_TRUE(QDir().mkpath(path));
    }
    path += '/' + QString(length - path.size() - 1, 'f');
    EXPECT_EQ(path.size(), length);
    return path;
}

} // namespace kadrix::test
