// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/windows_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcWindows, "kadrix.windows")

} // namespace kadrix
