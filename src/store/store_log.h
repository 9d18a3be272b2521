// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The store's log: every file failure the store turns into a result is logged here with the path
// and the system's reason, so the reason is kept even where a window shows only the short text.
#include <QLoggingCategory>

namespace kadrix {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

} // namespace kadrix
