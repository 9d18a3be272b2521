// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files and paths that behave the same for every user, root included: a file no one may write,
// a file whose reads always fail, and paths of an exact length.
#include "support/test_files.h"

#include <QString>

namespace kadrix::test {

// The running test program: it exists and reads, but while it runs no process may open it for
// writing.
QString RunningProgramPath();

// A file that opens for reading only and whose every read fails (the loopback device's link
// speed).
QString FileThatFailsToRead();

// A path of exactly `length` bytes inside the folder; its parent folders exist, the file does not.
QString PathOfLength(const TempFolder& folder, int length);

} // namespace kadrix::test
