// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file_paths.h"

#include "store/cp1251.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kadrix {

namespace {

// Built from the path's UTF-16 text, so the name does not pass through the local 8-bit encoding on
// its way to std::filesystem.
std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

// The limit is counted in bytes of the path's CP1251 form, not in characters. An empty path is
// never openable.
bool IsOpenablePath(const QString& path)
{
    return !path.isEmpty() && QStringToCp1251(path).size() <= kMaxPathBytes;
}

// A directory of that name does not count as a file.
bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// std::filesystem::status follows links, so a link to a regular file is not special. Pipes,
// devices and sockets are.
bool IsSpecialFile(const QString& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(FileSystemPath(path), error);
    if (error)
        return false;   // missing, or unreachable: opening it fails on its own
    const std::filesystem::file_type type = status.type();
    return type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory
        && type != std::filesystem::file_type::not_found;
}

bool IsUsableFilePath(const QString& path)
{
    return IsOpenablePath(path) && !IsSpecialFile(path);
}

// Checks in the same order as IsUsableFilePath, so the reason names the first test that failed.
QString UnusableFilePathReason(const QString& path)
{
    if (!IsOpenablePath(path))
        return QStringLiteral("The path is empty or longer than %1 bytes").arg(kMaxPathBytes);
    return QStringLiteral("Not a regular file");
}

// Three tests in turn: the same text; std::filesystem::equivalent, which needs both paths to
// exist; then weakly_canonical forms, which also match paths not yet created. For example,
// "dir/../out.kdx" and "out.kdx" match even when neither exists.
bool IsSameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    std::error_code error;
    if (std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b), error) && !error)
        return true;
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path placeA = std::filesystem::weakly_canonical(FileSystemPath(a), errorA);
    const std::filesystem::path placeB = std::filesystem::weakly_canonical(FileSystemPath(b), errorB);
    return !errorA && !errorB && placeA == placeB;
}

// Known stays false whenever the file cannot be opened or asked about; the other fields then keep
// their defaults.
TFileIdentity ReadFileIdentity(const QString& path)
{
    TFileIdentity identity;
#ifdef _WIN32
    // Opened for no access at all, only to ask for the volume and file index.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!read)
        return identity;
    identity.Device = info.dwVolumeSerialNumber;
    // The 64-bit index is joined from its two halves: high 1 and low 2 give 0x100000002.
    identity.Number = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.Size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
#else
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.Device = std::uint64_t(status.st_dev);
    identity.Number = std::uint64_t(status.st_ino);
    identity.Size = std::int64_t(status.st_size);
#endif
    identity.Known = true;
    return identity;
}

// On Windows only Regular, Size and Modified are filled; Device and Number keep their defaults.
// Modified there is in the file clock's own ticks, not nanoseconds.
TFileStamp ReadFileStamp(const QString& path)
{
    TFileStamp stamp;
#ifdef _WIN32
    const std::filesystem::path file = FileSystemPath(path);
    std::error_code error;
    stamp.Regular = std::filesystem::status(file, error).type() == std::filesystem::file_type::regular;
    if (stamp.Regular) {
        stamp.Size = std::int64_t(std::filesystem::file_size(file, error));
        stamp.Modified = std::int64_t(std::filesystem::last_write_time(file, error).time_since_epoch().count());
    }
#else
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.Regular = S_ISREG(status.st_mode);
    stamp.Device = std::uint64_t(status.st_dev);
    stamp.Number = std::uint64_t(status.st_ino);
    stamp.Size = std::int64_t(status.st_size);
    // Nanoseconds since the epoch: 2 seconds and 5 nanoseconds give 2000000005.
    stamp.Modified = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
#endif
    return stamp;
}

// A new file is judged writable when its folder exists; the folder's own permissions are not
// looked at.
bool CanWriteFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isFile() && info.isWritable();
    return QFileInfo(info.absolutePath()).isDir();
}

} // namespace kadrix
