// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole file or nothing: the bytes go to a temporary file beside it, which replaces the
// file only once every byte was written, so a failed write leaves the last good file as it was.
#include "store/file/write_result.h"

#include <QIODevice>
#include <QString>

#include <functional>

namespace kadrix {

// How the bytes handed to the file go out.
enum class SaveBuffering {
    Unbuffered,   // at once: the writer hands over large chunks of its own, which need no second copy
    Buffered,     // gathered first: the writer hands over many small pieces
};

// Fills the file through `write` and puts it in place. `write` says how it ended: written puts the
// file in place; Cancelled, or a failure (its reason, or the file's when it gives none), discards
// it, and the result names the file. A buffered file's last bytes are flushed before it is put in
// place, so that a full disk fails the write rather than leaving a file cut short. A path that
// cannot be opened as a file (too long, a pipe, a device, a loop of links) is never opened.
TWriteResult SaveWholeFile(const QString& fileName, SaveBuffering buffering,
                           const std::function<TWriteResult(QIODevice&)>& write);
// The same, unbuffered, with a `write` that returns true when the device took every byte.
TWriteResult SaveWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);

} // namespace kadrix
