// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/small_file_system.h"

#ifndef _WIN32
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace kadrix::test {

// A refused mount is not a test failure: IsMounted stays false and errno's text goes to
// RefusedReason, so the test can decide what to do.
SmallFileSystem::SmallFileSystem(int kibibytes)
    : m_mountPoint(m_folder.File("fs"))
{
    EXPECT_TRUE(QDir().mkdir(m_mountPoint));
    // Asking for 64 gives the option text "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kibibytes) + "k";
    if (mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0, options.constData()) == 0)
        m_mounted = true;
    else
        m_refusedReason = QString::fromLocal8Bit(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

QString SmallFileSystem::File(const QString& name) const
{
    return m_mountPoint + '/' + name;
}

void SmallFileSystem::Fill()
{
    QFile filler(File("filler"));
    // Unbuffered writes reach the file system at once, so a full disk shows in write's return
    // value. 512-byte blocks take most of the space quickly.
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    const QByteArray block(512, 'f');
    while (filler.write(block) == block.size()) {
    }
    // The last page may still take a few bytes.
    while (filler.write("f", 1) == 1) {
    }
}

void SmallFileSystem::Free()
{
    EXPECT_TRUE(QFile::remove(File("filler")));
}

} // namespace kadrix::test
#endif
