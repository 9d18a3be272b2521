// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/read_only_folder.h"

#ifndef _WIN32
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadrix::test {

namespace {

// Sets the permission bits of the folder and of every folder below it.
void SetFolderModes(const QString& top, mode_t mode)
{
    // The iterator yields only what lies below `top`, so `top` is listed first. Hidden takes in
    // folders whose names start with a dot, and all paths are gathered before any mode changes.
    QStringList folders{top};
    QDirIterator it(top, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    for (const QString& folder : folders)
        chmod(QFile::encodeName(folder).constData(), mode);
}

bool CanCreateFileIn(const QString& folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    return probe.open();
}

} // namespace

// m_parent is declared before m_path, so the temporary folder already exists when its File builds
// the path here.
ReadOnlyFolder::ReadOnlyFolder()
    : m_path(m_parent.File(QStringLiteral("read-only")))
{
    QDir().mkdir(m_path);
    // Reachable by any user, as an installed program's folder is.
    chmod(QFile::encodeName(m_parent.Path()).constData(), 0755);
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // The mount goes first: while the read-only bind mount is in place, the modes below cannot be
    // changed. 0755 then gives the tree back its write bit, so the temporary folder can be removed
    // along with it.
    const QByteArray path = QFile::encodeName(m_path);
    if (m_mounted)
        umount2(path.constData(), MNT_DETACH);
    SetFolderModes(m_path, 0755);
}

ReadOnlyFor ReadOnlyFolder::MakeReadOnly()
{
    const QByteArray path = QFile::encodeName(m_path);
    SetFolderModes(m_path, 0555);
    // Root passes permission bits, so only for root are they backed by a bind mount of the folder
    // onto itself, made read-only by a second remount call.
    if (geteuid() == 0) {
        if (mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_refusedReason = QStringLiteral("root cannot bind-mount a folder here: ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return ReadOnlyFor::UnprivilegedUser;
        }
        // Set before the remount, so the destructor detaches the bind mount even when making it
        // read-only fails.
        m_mounted = true;
        if (mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            m_refusedReason = QStringLiteral("root cannot make a bind mount read-only here: ")
                + QString::fromLocal8Bit(std::strerror(errno));
            return ReadOnlyFor::UnprivilegedUser;
        }
    }
    if (CanCreateFileIn(m_path)) {
        m_refusedReason = QStringLiteral("this process can still create files in a read-only folder");
        return ReadOnlyFor::NoOne;
    }
    return ReadOnlyFor::ThisProcess;
}

} // namespace kadrix::test
#endif
