// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/file_paths.h"

#include "store/record/cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include "store/file/windows_api.h"
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kadrix {

namespace {

std::filesystem::path FileSystemPath(const QString& path)
{
    // Built from UTF-16, so the standard library makes the native form itself and non-ASCII names
    // survive on both systems.
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

bool IsOpenablePath(const QString& path)
{
    // The limit counts the bytes of the converted Windows-1251 text, not the QString's characters.
    return !path.isEmpty() && QStringToCp1251(path).size() <= kMaxPathBytes;
}

bool FileExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links: a link to a file counts, a link that leads nowhere does not.
    return info.exists() && !info.isDir();
}

bool IsSpecialFile(const QString& path)
{
    std::error_code error;
    // status() follows links, so a link to a pipe or a device counts as special too.
    const std::filesystem::file_status status = std::filesystem::status(FileSystemPath(path), error);
    if (error)
        return false;   // missing, or unreachable: opening it fails on its own
    const std::filesystem::file_type type = status.type();
    // not_found is listed as well, so a missing path is never special however the library reports
    // it; any other type, an unknown one included, is.
    return type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory
        && type != std::filesystem::file_type::not_found;
}

bool IsUsableFilePath(const QString& path)
{
    return IsOpenablePath(path) && !IsSpecialFile(path);
}

QString UnusableFilePathReason(const QString& path)
{
    // Checked in the same order as IsUsableFilePath, so the reason matches the test that refused.
    if (!IsOpenablePath(path))
        return QStringLiteral("The path is empty or longer than %1 bytes").arg(kMaxPathBytes);
    return QStringLiteral("Not a regular file");
}

bool IsSameFile(const QString& a, const QString& b)
{
    // Equal texts need no disk access.
    if (a == b)
        return true;
    std::error_code error;
    // equivalent() reports an error when either path is missing, so a file not yet made falls
    // through to the comparison below.
    if (std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b), error) && !error)
        return true;
    std::error_code errorA;
    std::error_code errorB;
    // Resolves links in the part that exists and tidies the rest by text: "a/./x" and "a/x" meet
    // even when x does not exist yet.
    const std::filesystem::path placeA = std::filesystem::weakly_canonical(FileSystemPath(a), errorA);
    const std::filesystem::path placeB = std::filesystem::weakly_canonical(FileSystemPath(b), errorB);
    return !errorA && !errorB && placeA == placeB;
}

TFileIdentity ReadFileIdentity(const QString& path)
{
    // Left with Known false on any failure, so IsSameAs never matches it.
    TFileIdentity identity;
#ifdef _WIN32
    // Opened for no access at all, only to ask for the volume and file index.
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return identity;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool read = GetFileInformationByHandle(handle, &info) != 0;
    // Closed before the result is checked, so neither path keeps the handle.
    CloseHandle(handle);
    if (!read)
        return identity;
    identity.Device = info.dwVolumeSerialNumber;
    identity.Number = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.Size = std::int64_t((std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
#else
    struct stat status {};
    // stat follows links, so the identity is that of the file a link leads to.
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return identity;
    identity.Device = std::uint64_t(status.st_dev);
    identity.Number = std::uint64_t(status.st_ino);
    identity.Size = std::int64_t(status.st_size);
#endif
    // Set only once every field is filled.
    identity.Known = true;
    return identity;
}

TFileStamp ReadFileStamp(const QString& path)
{
    // Everything stays zero when nothing is there, so two looks at a missing path compare equal.
    TFileStamp stamp;
#ifdef _WIN32
    const std::filesystem::path file = FileSystemPath(path);
    std::error_code error;
    // On an error the type is none, so Regular stays false and no size or time is asked for;
    // Device and Number stay zero here.
    stamp.Regular = std::filesystem::status(file, error).type() == std::filesystem::file_type::regular;
    if (stamp.Regular) {
        // On an error file_size gives its all-ones value, which reads here as -1.
        stamp.Size = std::int64_t(std::filesystem::file_size(file, error));
        // Ticks of the library's file clock: only good for comparing two stamps.
        stamp.Modified = std::int64_t(std::filesystem::last_write_time(file, error).time_since_epoch().count());
    }
#else
    struct stat status {};
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    // Device, number, size and time are filled even for a folder or a special file.
    stamp.Regular = S_ISREG(status.st_mode);
    stamp.Device = std::uint64_t(status.st_dev);
    stamp.Number = std::uint64_t(status.st_ino);
    stamp.Size = std::int64_t(status.st_size);
    stamp.Modified = std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
#endif
    return stamp;
}

bool CanWriteFile(const QString& path)
{
    const QFileInfo info(path);
    // For an existing path only its kind and permission bits matter; whether the folder allows a
    // new file is not asked.
    if (info.exists())
        return info.isFile() && info.isWritable();
    // A missing file is judged only by whether its folder exists.
    return QFileInfo(info.absolutePath()).isDir();
}

namespace {

#ifdef _WIN32

// The attributes of the entry itself; a link or junction carries the reparse-point mark.
DWORD Attributes(const QString& path)
{
    // Reports the entry itself, so a link or junction shows its reparse mark rather than its
    // target's attributes.
    return GetFileAttributesW(WidePath(path).c_str());
}

bool IsReparsePoint(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// `sub` in `folder` when it is a real folder there; empty otherwise.
QString RealSubfolder(const QString& folder, const QString& sub)
{
    // An empty `sub` means `folder` itself, which is not checked.
    if (sub.isEmpty())
        return folder;
    const QString path = folder + QLatin1Char('/') + sub;
    const DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || IsReparsePoint(attributes)
        || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return {};
    return path;
}

#else

// A descriptor of the folder `sub` in `folder`, opened without following a link at `sub`; -1
// with errno set when it cannot be.
int OpenRealFolder(const QString& folder, const QString& sub)
{
    // `folder` itself may be reached through links; only `sub` is opened with O_NOFOLLOW.
    const int root = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0 || sub.isEmpty())
        return root;
    const int inner =
        ::openat(root, QFile::encodeName(sub).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Kept across close(), which may change errno, because callers read errno after a -1.
    const int error = errno;
    ::close(root);
    errno = error;
    return inner;
}

std::int64_t DiskBytesOf(const struct stat& status)
{
    // st_blocks counts 512-byte units and rounds up to whole blocks: a 100-byte file in one
    // 4096-byte block reports 8 blocks, 4096 bytes, and the result is 100.
    return std::min<std::int64_t>(std::int64_t(status.st_size), std::int64_t(status.st_blocks) * 512);
}

#endif

} // namespace

std::vector<TFolderEntry> RealFolderEntries(const QString& folder, const QString& sub)
{
    std::vector<TFolderEntry> entries;
#ifdef _WIN32
    const QString place = RealSubfolder(folder, sub);
    if (place.isEmpty())
        return entries;
    const QFileInfoList infos =
        QDir(place).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : infos) {
        // Here links and reparse points are left out of the list, whereas the other branch lists
        // them as neither folder nor regular file.
        if (info.isSymLink() || info.isJunction() || IsReparsePoint(Attributes(info.filePath())))
            continue;
        TFolderEntry entry;
        entry.Name = info.fileName();
        entry.Folder = info.isDir();
        entry.Regular = info.isFile();
        entry.Size = info.size();
        // A size that cannot be read (-1) counts as 0.
        entry.DiskBytes = entry.Regular ? std::max<std::int64_t>(0, FileDiskBytes(info.filePath())) : 0;
        entry.ModifiedMs = info.lastModified().toMSecsSinceEpoch();
        entries.push_back(entry);
    }
#else
    const int descriptor = OpenRealFolder(folder, sub);
    if (descriptor < 0)
        return entries;
    // On success the listing owns the descriptor; only on failure is it closed here.
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return entries;
    }
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // Asked relative to the opened folder without following links, so the entry itself is
        // described; an entry gone since readdir is skipped.
        if (::fstatat(descriptor, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        TFolderEntry entry;
        entry.Name = QFile::decodeName(item->d_name);
        entry.Folder = S_ISDIR(status.st_mode);
        entry.Regular = S_ISREG(status.st_mode);
        entry.Size = std::int64_t(status.st_size);
        entry.DiskBytes = entry.Regular ? DiskBytesOf(status) : 0;
        // Seconds and nanoseconds are both brought to milliseconds before they are added.
        entry.ModifiedMs = std::int64_t(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
        entries.push_back(entry);
    }
    ::closedir(listing);   // closes the descriptor too
#endif
    return entries;
}

QString RemoveRegularFile(const QString& folder, const QString& sub, const QString& name)
{
#ifdef _WIN32
    const QString place = RealSubfolder(folder, sub);
    if (place.isEmpty())
        return QStringLiteral("Not a folder of its own");
    const QString path = place + QLatin1Char('/') + name;
    const DWORD attributes = Attributes(path);
    // A missing entry, a link, a junction or a folder is refused before any removal.
    if (attributes == INVALID_FILE_ATTRIBUTES || IsReparsePoint(attributes) || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("Not a regular file");
    QFile file(path);
    return file.remove() ? QString() : file.errorString();
#else
    const int descriptor = OpenRealFolder(folder, sub);
    if (descriptor < 0)
        return qt_error_string(errno);
    const QByteArray encoded = QFile::encodeName(name);
    struct stat status {};
    QString reason;
    // The check and the removal both go through the one folder descriptor, so no link swapped in
    // for `sub` between them is followed; the reason stays empty on success.
    if (::fstatat(descriptor, encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        reason = qt_error_string(errno);
    else if (!S_ISREG(status.st_mode))
        reason = QStringLiteral("Not a regular file");
    else if (::unlinkat(descriptor, encoded.constData(), 0) != 0)
        reason = qt_error_string(errno);
    ::close(descriptor);
    return reason;
#endif
}

bool IsRealFolder(const QString& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a link to a folder is not a real folder.
    return std::filesystem::symlink_status(FileSystemPath(path), error).type() == std::filesystem::file_type::directory
        && !error;
}

bool AnythingAt(const QString& path)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(FileSystemPath(path), error).type();
    // An error gives type none and so false; a link that leads nowhere is a symlink and so true.
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::int64_t FileDiskBytes(const QString& path)
{
#ifdef _WIN32
    // The compressed size is the bytes a sparse or compressed file takes.
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(WidePath(path).c_str(), &high);
    // INVALID_FILE_SIZE can also be a real low half of a large size, so only a set last error
    // marks a failure.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return -1;
    const std::int64_t taken = std::int64_t((std::uint64_t(high) << 32) | low);
    // Capped at the length, as on the other systems.
    return std::min<std::int64_t>(taken, QFileInfo(path).size());
#else
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return DiskBytesOf(status);
#endif
}

std::int64_t FreeDiskBytes(const QString& folder)
{
    const QStorageInfo storage(folder);
    // bytesAvailable is what this user may still write, which a quota can make less than the free
    // space.
    return storage.isValid() ? std::int64_t(storage.bytesAvailable()) : -1;
}

} // namespace kadrix
