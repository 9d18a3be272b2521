// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/unprivileged.h"

#ifndef _WIN32
#include "support/child_process.h"

#include <grp.h>
#include <unistd.h>

namespace kadrix::test {

namespace {

constexpr uid_t kNobody = 65534;

} // namespace

bool BecomeUnprivilegedUser()
{
    if (geteuid() != 0)
        return true;
    // Groups go first and the group before the user, since once the user is no longer root neither
    // can be changed. The last check makes sure root really was left.
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && geteuid() != 0;
}

std::optional<int> ExitCodeAsUnprivilegedUser(const std::function<int()>& body, std::chrono::milliseconds deadline)
{
    return ExitCodeInChild([&] { return BecomeUnprivilegedUser() ? body() : kNoUnprivilegedUser; }, deadline);
}

} // namespace kadrix::test
#endif
