// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/child_process.h"

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kadrix::test {

namespace {

// Turns any exception from the body into exit code 99, so a throwing body still ends the child
// with a known code instead of propagating out of the forked copy of the caller.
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
    // _exit skips atexit handlers and static destructors, so the child does not run cleanup on
    // state it copied from the parent.
    if (child == 0)
        _exit(RunGuarded(body));
    // A failed fork gives -1. No real exit status (0 to 255) can be -1, and a timeout gives
    // nullopt, so each outcome stays distinct.
    if (child < 0)
        return -1;

    const auto end = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    // Polls every 5 ms without blocking until the child is reaped or the deadline passes.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(child, SIGKILL);
            // Reaps the killed child so it is not left as a zombie.
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child ended by a signal reports 128 plus the signal number, as shells do: SIGSEGV (11)
    // gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every child is forked before any waiting, so all of them run at once against one shared
// deadline. They are then reaped in order, and once the deadline passes, each one still running is
// killed when its turn comes.
std::vector<std::optional<int>> ExitCodesInChildren(const std::vector<std::function<int()>>& bodies,
                                                    std::chrono::milliseconds deadline)
{
    std::vector<pid_t> children;
    for (const std::function<int()>& body : bodies) {
        const pid_t child = fork();
        if (child == 0)
            _exit(RunGuarded(body));
        children.push_back(child);
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::vector<std::optional<int>> codes(children.size());
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] < 0) {
            codes[i] = -1;
            continue;
        }
        int status = 0;
        bool killed = false;
        // The killed flag ends the loop once the killed child has been reaped.
        while (!killed && waitpid(children[i], &status, WNOHANG) == 0) {
            killed = std::chrono::steady_clock::now() >= end;
            if (killed) {
                kill(children[i], SIGKILL);
                waitpid(children[i], &status, 0);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // A killed child leaves its slot as the empty optional it was created with.
        if (!killed)
            codes[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return codes;
}

pid_t StartChild(const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        RunGuarded([&] {
            body();
            return 0;
        });
        // The child exits with 98 if the body returns or throws, so a KillChild on it can tell
        // that it had already ended.
        _exit(98);
    }
    return child;
}

bool KillChild(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // This is true only when SIGKILL itself ended the child. A child that had already exited (code
    // 98) is still reaped here, but gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace kadrix::test
#endif
