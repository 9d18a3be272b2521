// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the store asks of a path before it opens or writes anything there: whether the path may be
// opened at all, whether it names a regular file, and whether two paths, or one path at two
// moments, name the same file.
#include <QString>

#include <cstdint>
#include <vector>

namespace kadrix {

constexpr int kMaxPathBytes = 259;

// True when the path may be opened at all: not empty and at most 259 bytes in Windows-1251.
bool IsOpenablePath(const QString& path);
// True when a file exists at the path; a folder is not a file.
bool FileExists(const QString& path);
// True when the path names something that exists but is neither a regular file (or a link to
// one) nor a folder: a named pipe, a socket, a character or block device. A pipe waits for
// another program when opened and a device such as /dev/zero takes every write and keeps
// nothing, so none of them is ever opened as a catalogue, an old catalogue or a page.
bool IsSpecialFile(const QString& path);

// True when the path may be opened as a file at all: openable and not a special file.
bool IsUsableFilePath(const QString& path);
// Why IsUsableFilePath refuses a path, in words like the system's.
QString UnusableFilePathReason(const QString& path);

// True when the two paths name the same file: equal texts, one existing file on disk, or one
// place once links in the existing part and "." and ".." are resolved (a file not yet made).
bool IsSameFile(const QString& a, const QString& b);

// What tells a file on disk from another that later takes its name: the device and file number
// where the system has them (a file copied over another in place keeps them, one renamed onto
// its name does not), and the size.
struct TFileIdentity {
    bool Known = false;          // false when the file could not be looked at
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;    // the inode, or the file index on Windows
    std::int64_t Size = -1;

    // True when both are known and equal: an unknown identity is never the same file.
    bool IsSameAs(const TFileIdentity& other) const
    {
        return Known && other.Known && Device == other.Device && Number == other.Number && Size == other.Size;
    }
};
// The identity of the file at the path as it is now; following links.
TFileIdentity ReadFileIdentity(const QString& path);

// One look at a path, as a reader that keeps what it read asks whether to read again: whether a
// regular file is there, which file it is (where the system tells), its size and when it was last
// written; all zero when nothing is there.
struct TFileStamp {
    bool Regular = false;
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;
    std::int64_t Size = 0;
    std::int64_t Modified = 0;   // in the system's own units

    bool operator==(const TFileStamp& other) const
    {
        return Regular == other.Regular && Device == other.Device && Number == other.Number && Size == other.Size
            && Modified == other.Modified;
    }
};
// One status request (three where only the standard library serves), following links.
TFileStamp ReadFileStamp(const QString& path);

// False where the system would refuse a write before any byte is written: the path is a folder or
// some other non-file, an existing file is read-only, or the folder the file would go in is missing.
bool CanWriteFile(const QString& path);

// One entry of a folder as the entry itself is: a link is neither a folder nor a regular file,
// whatever it leads to.
struct TFolderEntry {
    QString Name;
    bool Folder = false;           // a real folder
    bool Regular = false;          // a regular file
    std::int64_t Size = 0;         // its length in bytes
    std::int64_t DiskBytes = 0;    // the bytes it takes on disk, at most its length (holes take none)
    std::int64_t ModifiedMs = 0;   // when it was last written, in milliseconds since 1970 (UTC)
};

// The entries of the folder `sub` in `folder` (of `folder` itself when `sub` is empty), with no
// link followed below `folder`: empty when `sub` is a link or either cannot be read.
std::vector<TFolderEntry> RealFolderEntries(const QString& folder, const QString& sub = {});
// Removes the regular file `name` in the folder `sub` of `folder`, with no link followed below
// `folder` (a link there is left alone); the system's reason when it could not, else empty.
QString RemoveRegularFile(const QString& folder, const QString& sub, const QString& name);
// True when the path names a folder itself, not a link to one.
bool IsRealFolder(const QString& path);
// True when anything is at the path, a link that leads nowhere included.
bool AnythingAt(const QString& path);
// The bytes the file at the path takes on disk, at most its length (holes take none); -1 when it
// cannot be looked at.
std::int64_t FileDiskBytes(const QString& path);
// The bytes this user may still write on the disk holding `folder`; -1 when unknown.
std::int64_t FreeDiskBytes(const QString& folder);

} // namespace kadrix
