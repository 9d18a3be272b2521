// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file_copy.h"

#include <QFile>

#include <vector>

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

// Size of the buffer the plain copy moves bytes through, 1 MiB (1 << 20 bytes), read and then
// written one chunk at a time.
constexpr qint64 kBufferBytes = qint64(1) << 20;

#ifdef __linux__

// Turns an errno value into the system's message, read in the local 8-bit encoding.
QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    // A negative descriptor holds nothing, so a failed open can be wrapped and the destructor
    // skips it; copying is deleted so that one descriptor is never closed twice.
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now; false when the close reported an error (a write the disk refused late).
    bool Close()
    {
        // The field is set to -1 before the close, so the destructor does not close the same
        // number again after an explicit Close.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Errors after which copy_file_range cannot copy these two files at all, so the plain copy takes
// over: no such call, files on different systems in older kernels, or a file system without it.
bool KernelCopyUnsupported(int error)
{
    return error == ENOSYS || error == EXDEV || error == EINVAL || error == EOPNOTSUPP || error == EBADF
        || error == EPERM;
}

// Tries three ways in turn, each only when the one before could copy nothing: a block clone, the
// kernel's copy_file_range, then a read and write loop. The target is created with mode 0644
// (before the umask) or emptied first.
TWriteResult CopyByDescriptors(const QString& source, const QString& target)
{
    const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return TWriteResult::Failed(WriteFailure::NotRead, source, SystemReason(errno));
    Descriptor out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0)
        return TWriteResult::Failed(WriteFailure::NotWritten, target, SystemReason(errno));
    const auto failedWrite = [&](int error) { return TWriteResult::Failed(WriteFailure::NotWritten, target, SystemReason(error)); };

    // A copy-on-write file system shares the blocks: nearly free, whatever the size.
    bool copied = ::ioctl(out.Get(), FICLONE, in.Get()) == 0;

    // Otherwise the kernel copies without the bytes passing through this process.
    bool kernelCopied = false;
    while (!copied) {
        // Null offsets make each call advance both descriptors' own positions; up to 1 GiB is
        // asked for per call, and a return of 0 means the source's end was reached.
        const ssize_t moved = ::copy_file_range(in.Get(), nullptr, out.Get(), nullptr, size_t(1) << 30, 0);
        if (moved > 0) {
            kernelCopied = true;
            continue;
        }
        if (moved == 0) {
            copied = true;
            break;
        }
        if (errno == EINTR)
            continue;
        // After any bytes have moved, every error is a failure. Only an unsupported-kind error on
        // the very first call lets the plain loop take over, with both files still at their start.
        if (kernelCopied || !KernelCopyUnsupported(errno))
            return failedWrite(errno);
        break;
    }

    if (!copied) {
        std::vector<char> buffer(static_cast<size_t>(kBufferBytes));
        for (;;) {
            const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return TWriteResult::Failed(WriteFailure::NotRead, source, SystemReason(errno));
            if (got == 0)
                break;
            // A write may take fewer bytes than asked, so the rest of the chunk is written in
            // turn; a write that takes nothing is reported as ENOSPC, since it sets no error of
            // its own.
            for (ssize_t done = 0; done < got;) {
                const ssize_t written = ::write(out.Get(), buffer.data() + done, size_t(got - done));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0)
                    return failedWrite(written < 0 ? errno : ENOSPC);
                done += written;
            }
        }
    }
    // The close is checked because a write the disk refuses late is reported only here.
    if (!out.Close())
        return failedWrite(errno);
    return TWriteResult::Written(target);
}

#else

// Both files are opened unbuffered, so each 1 MiB read and write goes to the system as it is. The
// target is created, or emptied first when it exists.
TWriteResult CopyThroughBuffer(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotRead, source, in.errorString());
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotWritten, target, out.errorString());
    std::vector<char> buffer(static_cast<size_t>(kBufferBytes));
    for (;;) {
        const qint64 got = in.read(buffer.data(), kBufferBytes);
        if (got < 0)
            return TWriteResult::Failed(WriteFailure::NotRead, source, in.errorString());
        if (got == 0)
            break;
        if (out.write(buffer.data(), got) != got)
            return TWriteResult::Failed(WriteFailure::NotWritten, target, out.errorString());
    }
    // An error in the last bytes may surface only at the close, so the device's error is read
    // after it.
    out.close();
    if (out.error() != QFileDevice::NoError)
        return TWriteResult::Failed(WriteFailure::NotWritten, target, out.errorString());
    return TWriteResult::Written(target);
}

#endif

} // namespace

// Linux takes the descriptor path with its clone and kernel copy; every other platform copies
// through a buffer.
TWriteResult CopyFileBytes(const QString& source, const QString& target)
{
#ifdef __linux__
    return CopyByDescriptors(source, target);
#else
    return CopyThroughBuffer(source, target);
#endif
}

} // namespace kadrix
