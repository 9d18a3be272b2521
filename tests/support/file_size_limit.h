// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cap on the size of files this process writes, for "disk full" cases that hold for root too.
#ifndef _WIN32
#include <sys/resource.h>

namespace kadrix::test {

// While the object lives, a write that would make a file longer than `bytes` fails (EFBIG)
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

} // namespace kadrix::test
#endif
