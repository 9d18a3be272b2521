// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_memory.h"

#include <fstream>
#include <string>

#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace kadrix::bench {

bool ResetPeakResidentMemory()
{
#if defined(__linux__)
    std::ofstream clearRefs("/proc/self/clear_refs");
    // On Linux, writing "5" to clear_refs resets the process's peak resident size (VmHWM) to its
    // current resident size. The stream state reports whether the write went through.
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
#else
    return false;
#endif
}

std::int64_t PeakResidentMemory()
{
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind at position 0 tests for the prefix only. stoll skips the spaces after "VmHWM:" and
        // stops at " kB", and the kilobytes become bytes.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;   // the line reads "VmHWM:  123456 kB"
    }
#endif
#if defined(__unix__)
    // Used when the status file has no VmHWM line or the system is not Linux, with ru_maxrss read
    // as kilobytes.
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return std::int64_t(usage.ru_maxrss) * 1024;
#endif
    return 0;
}

} // namespace kadrix::bench
