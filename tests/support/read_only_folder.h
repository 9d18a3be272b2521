#pragma once
// A folder the test process cannot write, even as root: filled first, then made read-only with
// everything below it, by permission bits (an ordinary user) or by a read-only bind mount onto
// itself (root, where mounting is allowed).
#ifndef _WIN32
#include "support/test_files.h"

#include <QString>

namespace kadrix::test {

class ReadOnlyFolder {
public:
    ReadOnlyFolder();
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    QString Path() const { return m_path; }
    QString File(const QString& name) const { return m_path + '/' + name; }

    // Makes the folder read-only; false (with RefusedReason) when this process could still write.
    bool MakeReadOnly();
    QString RefusedReason() const { return m_refusedReason; }

private:
    TempFolder m_parent;
    QString m_path;
    bool m_mounted = false;
    QString m_refusedReason;
};

} // namespace kadrix::test
#endif
