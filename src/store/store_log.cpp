// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcStore, "kadrix.store")

} // namespace kadrix
