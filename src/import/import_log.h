// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The import layer's log (kadrix.import): what an import could not read, with the file and the reason.
#include <QLoggingCategory>

namespace kadrix {

Q_DECLARE_LOGGING_CATEGORY(lcImport)

} // namespace kadrix
