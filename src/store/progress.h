// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a long task tells its caller how far it is: now and then `done` of `total` steps (bytes,
// films, pages, whatever the task counts), from 0 up to the total. Returning false stops the task,
// which then leaves everything as it was before it began and says it was cancelled. Every layer
// takes this one type; the windows answer it with their progress window.
#include <cstdint>
#include <functional>

namespace kadrix {

using TProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The progress of part `part` (from 0) of a task made of `parts` parts of about equal length, as
// the progress of the whole task hears it; no progress stays none.
inline TProgress ProgressPart(const TProgress& whole, int part, int parts)
{
    if (!whole)
        return {};
    return [whole, part, parts](std::int64_t done, std::int64_t total) {
        const std::int64_t each = total > 0 ? total : 1;
        return whole(part * each + (total > 0 ? done : 0), parts * each);
    };
}

} // namespace kadrix
