#include "windows/windows_log.h"

namespace kadrix {

Q_LOGGING_CATEGORY(lcWindows, "kadrix.windows")

} // namespace kadrix
