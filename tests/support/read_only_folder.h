// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder a program cannot write, even one run by root: filled first, then made read-only with
// everything below it, by permission bits (an ordinary user) or by a read-only bind mount onto
// itself (root, where mounting is allowed). Where root may not mount, the permission bits still
// hold for an unprivileged user, as whom a program can be run.
#ifndef _WIN32
#include "support/test_files.h"

#include <QString>

namespace kadrix::test {

// Who cannot write the folder.
enum class ReadOnlyFor { NoOne, ThisProcess, UnprivilegedUser };

class ReadOnlyFolder {
public:
    ReadOnlyFolder();
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    QString Path() const { return m_path; }
    QString File(const QString& name) const { return m_path + '/' + name; }

    // Makes the folder read-only; RefusedReason says why not for this process.
    ReadOnlyFor MakeReadOnly();
    QString RefusedReason() const { return m_refusedReason; }

private:
    TempFolder m_parent;
    QString m_path;
    bool m_mounted = false;
    QString m_refusedReason;
};

} // namespace kadrix::test
#endif
