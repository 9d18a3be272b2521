// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/arena_memory.h"

#include <cstdint>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

#if defined(__linux__)
constexpr size_t kHugePageBytes = size_t(2) << 20;

// A mapping of `bytes` that starts on a huge page boundary, marked for huge pages; null when the
// system refuses it. The mapping is made one huge page larger and its ends cut off to align it.
char* MapHugePages(size_t bytes)
{
    const size_t mapped = bytes + kHugePageBytes;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = (std::uintptr_t(base) + kHugePageBytes - 1) & ~std::uintptr_t(kHugePageBytes - 1);
    const size_t head = size_t(start - std::uintptr_t(base));
    if (head != 0)
        munmap(base, head);
    if (mapped - head - bytes != 0)
        munmap(reinterpret_cast<void*>(start + bytes), mapped - head - bytes);
    // Only advice: where huge pages are off, the block still works with ordinary pages.
    madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(start);
}
#endif

} // namespace

ArenaBlock::ArenaBlock(size_t bytes) : m_size(bytes)
{
#if defined(__linux__)
    if (bytes >= kHugePageBytes && bytes % kHugePageBytes == 0) {
        m_data = MapHugePages(bytes);
        m_mapped = m_data != nullptr;
    }
#endif
    if (!m_data)
        m_data = new char[bytes];
}

ArenaBlock::~ArenaBlock()
{
    release();
}

ArenaBlock::ArenaBlock(ArenaBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_mapped(std::exchange(other.m_mapped, false))
{
}

ArenaBlock& ArenaBlock::operator=(ArenaBlock&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped = std::exchange(other.m_mapped, false);
    }
    return *this;
}

void ArenaBlock::ReleaseFrom(size_t used)
{
#if defined(__linux__)
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t from = (used + page - 1) / page * page;
    if (m_mapped && from < m_size)
        madvise(m_data + from, m_size - from, MADV_DONTNEED);
#else
    (void)used;
#endif
}

void ArenaBlock::release()
{
#if defined(__linux__)
    if (m_mapped) {
        munmap(m_data, m_size);
        m_data = nullptr;
    }
#endif
    delete[] m_data;
    m_data = nullptr;
    m_size = 0;
    m_mapped = false;
}

} // namespace kadrix
