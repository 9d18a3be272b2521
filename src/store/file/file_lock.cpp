// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/file_lock.h"

#include "store/store_log.h"

#include <QDir>

#include <algorithm>
#include <thread>

#ifdef Q_OS_WIN
#include "store/file/windows_api.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

// The byte locked: far past the end of any catalogue, so no read or write of one ever meets it.
constexpr std::int64_t kLockedByte = std::int64_t(1) << 62;
// Waits between tries grow to this, so a long write of the other copy costs no busy loop.
constexpr std::chrono::milliseconds kLongestPause{50};

TFileStatus LockedTooLong(const QFileDevice& file, std::chrono::milliseconds wait)
{
    const QString reason = QStringLiteral("Another program kept the file locked for %1 s").arg(wait.count() / 1000.0);
    qCWarning(lcStore).noquote() << "could not lock" << file.fileName() << ":" << reason;
    return TFileStatus::Failed(reason);
}

void NoLocksHere(const QFileDevice& file, const QString& reason)
{
    qCInfo(lcStore).noquote() << "writing" << file.fileName() << "without a lock; the file system keeps none:"
                              << reason;
}

#ifdef Q_OS_WIN

// One try at the lock: 0 when taken, otherwise the system's error.
DWORD TryLock(HANDLE handle)
{
    OVERLAPPED place{};
    place.Offset = DWORD(std::uint64_t(kLockedByte) & 0xFFFFFFFFu);
    place.OffsetHigh = DWORD(std::uint64_t(kLockedByte) >> 32);
    return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place) ? 0
                                                                                                      : GetLastError();
}

void Unlock(HANDLE handle)
{
    OVERLAPPED place{};
    place.Offset = DWORD(std::uint64_t(kLockedByte) & 0xFFFFFFFFu);
    place.OffsetHigh = DWORD(std::uint64_t(kLockedByte) >> 32);
    UnlockFileEx(handle, 0, 1, 0, &place);
}

bool IsTaken(DWORD error)
{
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

bool LocksUnsupported(DWORD error)
{
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

#else

// One try at the lock (or its release): 0 when done, otherwise the system's error number.
int TryLock(int descriptor, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(kLockedByte);
    lock.l_len = 1;
    int result = 0;
    do
        result = ::fcntl(descriptor, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
}

bool IsTaken(int error)
{
    return error == EAGAIN || error == EACCES;
}

// A file system without such locks (some network and user-space ones), or a kernel without
// open-file-description locks.
bool LocksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

#endif

} // namespace

TFileStatus TFileLock::Acquire(const QFileDevice& file, std::chrono::milliseconds wait)
{
    Release();
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(WidePath(file.fileName()).c_str(),
                                      GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return TFileStatus::Failed(qt_error_string(int(GetLastError())));
    const auto closeOwn = [handle] { CloseHandle(handle); };
    const auto tryLock = [handle] { return TryLock(handle); };
    const auto keep = [this, handle] { m_handle = handle; };
#else
    if (file.handle() < 0)
        return TFileStatus::Failed(QStringLiteral("The file is not open"));
    const int descriptor = ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return TFileStatus::Failed(qt_error_string(errno));
    const auto closeOwn = [descriptor] { ::close(descriptor); };
    const auto tryLock = [descriptor] { return TryLock(descriptor, F_WRLCK); };
    const auto keep = [this, descriptor] { m_descriptor = descriptor; };
#endif
    const auto end = std::chrono::steady_clock::now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
        const auto error = tryLock();
        if (error == 0) {
            keep();
            return TFileStatus::Done();
        }
        if (!IsTaken(error)) {
            closeOwn();
            const QString reason = qt_error_string(int(error));
            if (!LocksUnsupported(error))
                return TFileStatus::Failed(reason);
            NoLocksHere(file, reason);
            return TFileStatus::Done();
        }
        if (std::chrono::steady_clock::now() >= end) {
            closeOwn();
            return LockedTooLong(file, wait);
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestPause);
    }
}

void TFileLock::Release()
{
#ifdef Q_OS_WIN
    if (m_handle == nullptr)
        return;
    Unlock(static_cast<HANDLE>(m_handle));
    CloseHandle(static_cast<HANDLE>(m_handle));
    m_handle = nullptr;
#else
    if (m_descriptor < 0)
        return;
    // Unlocked first: the file's own descriptor may still keep the open file, and so the lock.
    TryLock(m_descriptor, F_UNLCK);
    ::close(m_descriptor);
    m_descriptor = -1;
#endif
}

bool TFileLock::IsHeld() const
{
#ifdef Q_OS_WIN
    return m_handle != nullptr;
#else
    return m_descriptor >= 0;
#endif
}

} // namespace kadrix
