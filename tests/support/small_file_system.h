// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small in-memory file system (tmpfs) mounted on a fresh folder, to fill a disk for real.
// Mounting needs the right to mount: root, outside a container that forbids it.
#ifndef _WIN32
#include "support/test_files.h"

#include <QString>

namespace kadrix::test {

class SmallFileSystem {
public:
    explicit SmallFileSystem(int kibibytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool IsMounted() const { return m_mounted; }
    // Why mounting was refused.
    QString RefusedReason() const { return m_refusedReason; }

    // A path on the file system.
    QString File(const QString& name) const;
    // Takes every free byte left with a filler file, so that the next write needing space fails.
    void Fill();
    // Gives the filler's space back.
    void Free();

private:
    TempFolder m_folder;
    QString m_mountPoint;
    bool m_mounted = false;
    QString m_refusedReason;
};

} // namespace kadrix::test
#endif
