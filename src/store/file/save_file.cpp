// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/save_file.h"

#include "store/file/file_paths.h"

#include <QSaveFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kadrix {

namespace {

// The reason a buffered file's last bytes did not reach it, or empty when they did.
QString NotFlushed(QSaveFile& file)
{
    const bool flushed = file.flush();
    const int flushError = errno;
    if (flushed && file.error() == QFileDevice::NoError)
        return {};
    // A failed flush leaves no message of its own; the system's error says why.
    return flushed ? file.errorString() : qt_error_string(flushError);
}

} // namespace

TWriteResult SaveWholeFile(const QString& fileName, SaveBuffering buffering,
                           const std::function<TWriteResult(QIODevice&)>& write)
{
    const auto failed = [&](const QString& reason) {
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, reason);
    };
    if (!IsUsableFilePath(fileName))
        return failed(UnusableFilePathReason(fileName));

    // A link that leads nowhere a file can be (a loop of links) is no file to write: QSaveFile
    // would replace the link itself.
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(fileName.toStdU16String()), error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        return failed(QString::fromStdString(error.message()));

    QSaveFile file(fileName);
    const QIODevice::OpenMode mode =
        buffering == SaveBuffering::Buffered ? QIODevice::WriteOnly : QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (!file.open(mode))
        return failed(file.errorString());
    // A file not committed is discarded when `file` goes, leaving any earlier file of that name
    // as it was.
    const TWriteResult written = write(file);
    if (written.Failure() == WriteFailure::Cancelled)
        return TWriteResult::Failed(WriteFailure::Cancelled, fileName, {});
    if (!written)
        return failed(written.Reason().isEmpty() ? file.errorString() : written.Reason());
    // The last buffered bytes go out here, where a full disk shows: commit would put a file cut
    // short in place without a word, once its buffer failed to flush.
    if (buffering == SaveBuffering::Buffered) {
        if (const QString reason = NotFlushed(file); !reason.isEmpty())
            return failed(reason);
    }
    if (!file.commit())
        return failed(file.errorString());
    return TWriteResult::Written(fileName);
}

TWriteResult SaveWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write)
{
    return SaveWholeFile(fileName, SaveBuffering::Unbuffered, [&write](QIODevice& device) {
        return write(device) ? TWriteResult::Written({}) : TWriteResult::Failed(WriteFailure::NotWritten, {}, {});
    });
}

} // namespace kadrix
