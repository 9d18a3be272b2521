// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings layer's log (kadrix.settings): the failures it meets, with the path and the system's reason.
#include <QLoggingCategory>

namespace kadrix {

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace kadrix
