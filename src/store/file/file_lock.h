// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The advisory lock every write of Kadrix's to a catalogue is made under, so that two copies of
// the program on one catalogue write one after the other: each append lands at the file's end as
// it is once the other's write is whole. The lock is held for one write only (an append, an edit,
// a delete, an undo), never between operations, so a copy waits at most for the other's write.
//
// It covers one byte far past the end of any catalogue, taken through a handle of its own: on
// Windows, where a locked range is closed to every other handle, the file's own reads and writes
// never meet it, and on Linux (an open-file-description lock) it outlives the closing of the
// file's own descriptor, so a failed write is cut back before the next copy may write.
#include "store/file/record_file.h"

#include <QFileDevice>

#include <chrono>
#include <cstdint>

namespace kadrix {

class TFileLock {
public:
    // How long a writer waits for another copy's write before it gives up with a reason.
    static constexpr std::chrono::milliseconds kLongestWait{30000};

    TFileLock() = default;
    ~TFileLock() { Release(); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Takes the lock of the file open in `file`, waiting while another program holds it. On a file
    // system that keeps no locks the write goes ahead without one (done, not held). Fails, with the
    // system's reason, when the lock stayed taken past `wait` or could not be asked for.
    TFileStatus Acquire(const QFileDevice& file, std::chrono::milliseconds wait = kLongestWait);
    // Lets the lock go; nothing when none is held.
    void Release();
    bool IsHeld() const;

private:
#ifdef Q_OS_WIN
    void* m_handle = nullptr;   // a HANDLE of its own on the file
#else
    int m_descriptor = -1;      // a duplicate of the file's descriptor, sharing its open file
#endif
};

} // namespace kadrix
