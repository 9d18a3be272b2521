// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcSettings, "kadrix.settings")

} // namespace kadrix
