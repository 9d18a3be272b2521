// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a piece of a test as a user the file permissions hold for: root reads and writes any
// file whatever its mode, so a test of an unreadable file runs its body as "nobody" when the
// tests run as root (as CI does).
#ifndef _WIN32
#include <chrono>
#include <functional>
#include <optional>

namespace kadrix::test {

// The exit code that says the body could not be run as an unprivileged user.
constexpr int kNoUnprivilegedUser = 77;

// In a process of its own about to run something as the unprivileged user: when root, becomes
// user and group 65534 ("nobody"); false when that failed and the process is still root.
bool BecomeUnprivilegedUser();

// Runs `body` in a child process, as user and group 65534 when this process is root, else as
// this process's own user; returns its result as the child's exit code (kNoUnprivilegedUser when
// the user could not be changed), or nothing when it had not ended by the deadline.
std::optional<int> ExitCodeAsUnprivilegedUser(const std::function<int()>& body,
                                              std::chrono::milliseconds deadline = std::chrono::seconds(30));

} // namespace kadrix::test
#endif
