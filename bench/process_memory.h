// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process's peak resident memory, which Linux lets a process reset so that one stretch of
// work can be measured on its own.
#include <cstdint>

namespace kadrix::bench {

// Starts a new peak from the memory resident now; false where the system cannot.
bool ResetPeakResidentMemory();
// The peak resident memory in bytes since the start or the last reset; 0 where unknown.
std::int64_t PeakResidentMemory();

} // namespace kadrix::bench
