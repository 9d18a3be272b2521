// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process.h"

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kadrix::test {

namespace {

int RunGuarded(const std::function<int()>& body)
{
    try {
        return body();
    } catch (...) {
        return 99;
    }
}

} // namespace

std::optional<int> ExitCodeInChild(const std::function<int()>& body, std::chrono::milliseconds deadline)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(RunGuarded(body));
    if (child < 0)
        return -1;

    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t StartChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        RunGuarded([&] {
            body();
            return 0;
        });
        _exit(98);
    }
    return child;
}

bool KillChild(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace kadrix::test
#endif
