// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Large blocks of memory for the packed catalogue rows. On Linux a large block is an anonymous
// mapping aligned to the huge page size and offered to the kernel for transparent huge pages, so
// filling 2 MiB costs one page fault instead of 512; elsewhere it is ordinary heap memory.
#include <cstddef>

namespace kadrix {

class ArenaBlock {
public:
    ArenaBlock() = default;
    // Throws std::bad_alloc when the memory cannot be had, as the standard containers do.
    explicit ArenaBlock(size_t bytes);
    ~ArenaBlock();
    ArenaBlock(ArenaBlock&& other) noexcept;
    ArenaBlock& operator=(ArenaBlock&& other) noexcept;
    ArenaBlock(const ArenaBlock&) = delete;
    ArenaBlock& operator=(const ArenaBlock&) = delete;

    char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Gives the memory of whole pages from `used` on back to the system, where it can; they read
    // as zeros when touched again. A huge page half used would otherwise stay resident whole.
    void ReleaseFrom(size_t used);

private:
    void release();

    char* m_data = nullptr;
    size_t m_size = 0;
    bool m_mapped = false;   // true for a mapping of its own, false for heap memory
};

} // namespace kadrix
