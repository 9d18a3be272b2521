// SPDX-License-Identifier: GPL-3.0-or-later
#include "import/import_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcImport, "kadrix.import")

} // namespace kadrix
