// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The export layer's log (kadrix.export): the failures it meets, with the path and the system's reason.
#include "store/file/write_result.h"

#include <QLoggingCategory>

namespace kadrix {

Q_DECLARE_LOGGING_CATEGORY(lcExport)

// `written` as it is, a failure first logged with the file and the system's reason.
TWriteResult LoggedExport(TWriteResult written);

// The export to `path` stopped by its progress, logged: Cancelled, the file left as it was.
TWriteResult CancelledExport(const QString& path);

// How many films an export writes between two reports of its progress.
constexpr int kExportStepFilms = 4096;

} // namespace kadrix
