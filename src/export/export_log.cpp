// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcExport, "kadrix.export")

TWriteResult LoggedExport(TWriteResult written)
{
    // Only a failure is logged; a written result passes through unchanged, so every write can be
    // wrapped in this call.
    if (!written)
        qCWarning(lcExport).noquote() << "could not write the list" << written.Path() << ":" << written.Reason();
    return written;
}

TWriteResult CancelledExport(const QString& path)
{
    qCInfo(lcExport).noquote() << "the list" << path << "was not written: the export was cancelled";
    // The reason stays empty because the stop came from the progress callback, not from the
    // system.
    return TWriteResult::Failed(WriteFailure::Cancelled, path, {});
}

} // namespace kadrix
