// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/file_copy.h"

#include <QFile>

#include <algorithm>
#include <vector>

#ifdef __linux__
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

constexpr qint64 kBufferBytes = qint64(1) << 20;

// Tells the progress how many of the source's bytes are copied; once it said stop, it stays
// stopped.
class CopySteps {
public:
    CopySteps(const TProgress& progress, std::int64_t total) : m_progress(progress), m_total(total) {}
    bool At(std::int64_t done)
    {
        if (m_progress && !m_stopped)
            m_stopped = !m_progress(done, m_total);
        return !m_stopped;
    }

private:
    const TProgress& m_progress;
    std::int64_t m_total;
    bool m_stopped = false;
};

#ifdef __linux__

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file descriptor closed when it goes.
class Descriptor {
public:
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

// Why a part of the copy failed: the error number, and whether reading the source failed; or
// that the progress stopped it.
struct CopyError {
    int Error = 0;
    bool Reading = false;
    bool Stopped = false;
    bool Failed() const { return Error != 0 || Stopped; }
};

// The most the kernel copies in one call: the progress hears of a large file now and then.
constexpr off_t kKernelCopyBytes = off_t(64) << 20;

// Copies bytes [start, end) of `in` to the same place in `out`: inside the kernel where it can,
// otherwise through `buffer`, which is allocated only then.
CopyError CopyRange(int in, int out, off_t start, off_t end, std::vector<char>& buffer, CopySteps& steps)
{
    off_t from = start;
    off_t to = start;
    bool kernelCopied = false;
    while (from < end) {
        const ssize_t moved = ::copy_file_range(in, &from, out, &to, size_t(std::min<off_t>(end - from, kKernelCopyBytes)), 0);
        if (moved > 0) {
            kernelCopied = true;
            if (!steps.At(from))
                return {0, false, true};
            continue;
        }
        if (moved == 0)
            return {};   // the source ended early (it shrank): the length is set apart
        if (errno == EINTR)
            continue;
        if (kernelCopied || !KernelCopyUnsupported(errno))
            return {errno, false};
        break;
    }
    if (buffer.empty())
        buffer.resize(static_cast<size_t>(kBufferBytes));
    while (from < end) {
        const ssize_t got = ::pread(in, buffer.data(), size_t(std::min<off_t>(end - from, off_t(buffer.size()))), from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {errno, true};
        if (got == 0)
            return {};
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::pwrite(out, buffer.data() + done, size_t(got - done), from + done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return {written < 0 ? errno : ENOSPC, false};
            done += written;
        }
        from += got;
        if (!steps.At(from))
            return {0, false, true};
    }
    return {};
}

// Copies the bytes of `in` into `out` part by part, leaving its holes as holes: only the ranges
// that hold data are copied, and the length is set at the end.
CopyError CopyKeepingHoles(int in, int out, CopySteps& steps)
{
    struct stat status {};
    if (::fstat(in, &status) != 0)
        return {errno, true};
    const off_t size = status.st_size;
    std::vector<char> buffer;
    for (off_t at = 0; at < size;) {
        off_t start = ::lseek(in, at, SEEK_DATA);
        if (start < 0 && errno == ENXIO)
            break;   // nothing but a hole up to the end
        off_t end = start < 0 ? size : ::lseek(in, start, SEEK_HOLE);
        if (start < 0)
            start = at;   // a file system that tells no holes: all of it is data
        if (end < 0 || end > size)
            end = size;
        if (const CopyError error = CopyRange(in, out, start, end, buffer, steps); error.Failed())
            return error;
        at = end;
    }
    if (::ftruncate(out, size) != 0)
        return {errno, false};
    return {};
}

TWriteResult CopyByDescriptors(const QString& source, const QString& target, const TProgress& progress)
{
    const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return TWriteResult::Failed(WriteFailure::NotRead, source, SystemReason(errno));
    struct stat status {};
    if (::fstat(in.Get(), &status) != 0)
        return TWriteResult::Failed(WriteFailure::NotRead, source, SystemReason(errno));
    CopySteps steps(progress, std::int64_t(status.st_size));
    // Made new: an existing file or a link under the name (to a file elsewhere, or to nowhere) is
    // refused, never followed, emptied or written through.
    const QByteArray targetName = QFile::encodeName(target);
    Descriptor out(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out.Get() < 0)
        return TWriteResult::Failed(WriteFailure::NotWritten, target, SystemReason(errno));
    // A copy that fails takes the part it made with it.
    const auto failed = [&](WriteFailure failure, const QString& path, int error) {
        out.Close();
        ::unlink(targetName.constData());
        return TWriteResult::Failed(failure, path, error != 0 ? SystemReason(error) : QString());
    };

    // A copy-on-write file system shares the blocks: nearly free, whatever the size, holes kept.
    if (steps.At(0) && ::ioctl(out.Get(), FICLONE, in.Get()) != 0) {
        if (const CopyError error = CopyKeepingHoles(in.Get(), out.Get(), steps); error.Error != 0)
            return error.Reading ? failed(WriteFailure::NotRead, source, error.Error)
                                 : failed(WriteFailure::NotWritten, target, error.Error);
    }
    if (!steps.At(std::int64_t(status.st_size)))
        return failed(WriteFailure::Cancelled, target, 0);
    if (!out.Close()) {
        const int error = errno;
        ::unlink(targetName.constData());
        return TWriteResult::Failed(WriteFailure::NotWritten, target, SystemReason(error));
    }
    return TWriteResult::Written(target);
}

#else

TWriteResult CopyThroughBuffer(const QString& source, const QString& target, const TProgress& progress)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotRead, source, in.errorString());
    // Made new: an existing file or link under the name is refused.
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotWritten, target, out.errorString());
    // A copy that fails takes the part it made with it.
    const auto failed = [&](WriteFailure failure, const QString& path, const QString& reason) {
        out.close();
        out.remove();
        return TWriteResult::Failed(failure, path, reason);
    };
    CopySteps steps(progress, in.size());
    std::vector<char> buffer(static_cast<size_t>(kBufferBytes));
    for (qint64 copied = 0;;) {
        if (!steps.At(copied))
            return failed(WriteFailure::Cancelled, target, {});
        const qint64 got = in.read(buffer.data(), kBufferBytes);
        if (got < 0)
            return failed(WriteFailure::NotRead, source, in.errorString());
        if (got == 0)
            break;
        if (out.write(buffer.data(), got) != got)
            return failed(WriteFailure::NotWritten, target, out.errorString());
        copied += got;
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        return failed(WriteFailure::NotWritten, target, out.errorString());
    return TWriteResult::Written(target);
}

#endif

} // namespace

TWriteResult CopyFileBytes(const QString& source, const QString& target, const TProgress& progress)
{
#ifdef __linux__
    return CopyByDescriptors(source, target, progress);
#else
    return CopyThroughBuffer(source, target, progress);
#endif
}

} // namespace kadrix
