// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_files.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace kadrix::test {

TempFolder::TempFolder()
{
    // A folder that could not be made is recorded as a non-fatal test failure, and the object is
    // built all the same.
    EXPECT_TRUE(m_dir.isValid());
}

QString TempFolder::File(const QString& name) const
{
    return m_dir.filePath(name);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    // A missing or unopenable file reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool Exists(const QString& path)
{
    return QFileInfo::exists(path);
}

QString PathUnderAFile(const TempFolder& folder)
{
    const QString blocker = folder.File("not-a-folder");
    // Opening the returned path fails with "Not a directory", whatever the user.
    WriteBytes(blocker, "x");
    return blocker + "/file.dat";
}

} // namespace kadrix::test
