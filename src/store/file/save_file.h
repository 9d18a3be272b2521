// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a whole file or nothing: the bytes go to a temporary file beside it, which replaces the
// file only once every byte was written, so a failed write leaves the last good file as it was.
#include "store/file/write_result.h"

#include <QIODevice>
#include <QString>

#include <functional>

namespace kadrix {

// Fills the file through `write` (which returns true when the device took every byte) and puts it
// in place. A path that cannot be opened as a file (too long, a pipe, a device) is never opened.
TWriteResult SaveWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);

} // namespace kadrix
