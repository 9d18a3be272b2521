// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers for tests that work with real files: a fresh temporary folder per test, whole-file
// reads and writes, and paths that cannot be opened even by root.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kadrix::test {

// A fresh folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    // The folder's path joined with `name` ("/tmp/x/name").
    QString File(const QString& name) const;
    QString Path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
bool Exists(const QString& path);

// A path whose parent is a regular file: no process, not even root, can create or open it.
QString PathUnderAFile(const TempFolder& folder);

} // namespace kadrix::test
