// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a file writer did, in one shape for every writer: the file written whole, or a failure
// naming the file and the system's reason, so the windows decide what to show in one way.
#include <QString>

#include <utility>

namespace kadrix {

enum class WriteFailure {
    None,         // the file was written whole and closed
    NotWritten,   // the file could not be opened, written whole or closed
    NotRead,      // a file the writer reads first (a conversion's input) could not be read
    SameFile,     // a conversion's input and output are one file; nothing was opened
    Cancelled,    // the person stopped the write; the file was left as it was before it
};

class TWriteResult {
public:
    static TWriteResult Written(QString path) { return TWriteResult(WriteFailure::None, std::move(path), {}); }
    static TWriteResult Failed(WriteFailure failure, QString path, QString reason)
    {
        return TWriteResult(failure, std::move(path), std::move(reason));
    }

    bool Ok() const { return m_failure == WriteFailure::None; }
    explicit operator bool() const { return Ok(); }
    WriteFailure Failure() const { return m_failure; }
    // The file written or, on failure, the file that failed.
    const QString& Path() const { return m_path; }
    // The system's reason for the failure (empty on success).
    const QString& Reason() const { return m_reason; }

private:
    TWriteResult(WriteFailure failure, QString path, QString reason)
        : m_failure(failure)
        , m_path(std::move(path))
        , m_reason(std::move(reason))
    {
    }

    WriteFailure m_failure;
    QString m_path;
    QString m_reason;
};

} // namespace kadrix
