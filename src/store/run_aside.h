// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every thread the program starts is started here. When the system has no thread to give (too
// many threads, or no memory for another stack), std::async throws std::system_error; the work is
// then done on the calling thread instead, so it is never lost and no exception leaves the caller.
#include <future>
#include <memory>
#include <system_error>
#include <utility>

namespace kadrix {

// Runs `work` on a thread of its own. The future is ready once it has run, and its destruction
// waits for it, as std::async's does. Without a thread, `work` runs before this returns.
template <typename Work>
std::future<void> RunAside(Work work)
{
    // Shared, so that the work is still here to run when the thread could not be started.
    const auto shared = std::make_shared<Work>(std::move(work));
    try {
        return std::async(std::launch::async, [shared] { (*shared)(); });
    } catch (const std::system_error&) {
        (*shared)();
        std::promise<void> done;
        done.set_value();
        return done.get_future();
    }
}

} // namespace kadrix
