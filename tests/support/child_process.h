// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running a piece of a test in a child process: to catch a hang with a deadline, or to kill the
// child at a chosen moment.
#ifndef _WIN32
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace kadrix::test {

// Runs `body` in a child process and returns its result as the child's exit code, or nothing
// when the child had not ended by the deadline (it is then killed). A body that throws exits
// with 99.
std::optional<int> ExitCodeInChild(const std::function<int()>& body, std::chrono::milliseconds deadline);
// Runs every body in a child process of its own, all at once, and returns their exit codes in the
// same order, each as ExitCodeInChild gives it (nothing for a child killed at the deadline).
std::vector<std::optional<int>> ExitCodesInChildren(const std::vector<std::function<int()>>& bodies,
                                                    std::chrono::milliseconds deadline);

// Starts `body` in a child process that runs until it is killed; returns its process id.
pid_t StartChild(const std::function<void()>& body);
// Kills the child with SIGKILL and waits for it; true when it was still running (not ended on
// its own).
bool KillChild(pid_t child);

} // namespace kadrix::test
#endif
