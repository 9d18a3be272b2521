// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/file_size_limit.h"

#ifndef _WIN32
#include <csignal>
#include <gtest/gtest.h>

namespace kadrix::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the test
    // process. The old handler is kept for the destructor.
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = m_saved;
    // Only the soft limit is lowered, and the hard limit is kept, so the destructor can restore
    // it.
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit is restored before the default SIGXFSZ action returns, so no write can hit the cap
    // while that signal would still kill the process.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
}

} // namespace kadrix::test
#endif
