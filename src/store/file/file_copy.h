// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying one file's bytes into a new file as fast as the file system allows: a clone that shares
// the blocks where the file system has one, a copy inside the kernel where it offers that, and
// otherwise a plain copy through one buffer used again for every block. Holes in the file stay
// holes in the copy (only the ranges that hold data are copied).
#include "store/file/write_result.h"
#include "store/progress.h"

#include <QString>

namespace kadrix {

// Makes `target`, created new, a copy of `source`: anything already under that name (a file, or
// a link to a file or to nowhere) is refused and never followed. A failure is NotRead (the source
// could not be opened or read; the source's path) or NotWritten (the target could not be created
// or written whole; the target's path); a target it created is removed again. Callers copy to a
// temporary name and rename only a complete copy. `progress` hears the source's bytes copied; when
// it says stop (at the end too), the target is removed again and the result is Cancelled.
TWriteResult CopyFileBytes(const QString& source, const QString& target, const TProgress& progress = {});

} // namespace kadrix
