// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/save_file.h"

#include "store/file/file_paths.h"

#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace kadrix {

TWriteResult SaveWholeFile(const QString& fileName, const std::function<bool(QIODevice&)>& write)
{
    if (!IsUsableFilePath(fileName))
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, UnusableFilePathReason(fileName));

    // A link that leads nowhere a file can be (a loop of links) is no page: QSaveFile would
    // replace the link itself.
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(fileName.toStdU16String()), error);
    if (error && status.type() != std::filesystem::file_type::not_found)
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, QString::fromStdString(error.message()));

    QSaveFile file(fileName);
    // Unbuffered: the writers hand over large chunks of their own, which need no second copy.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return TWriteResult::Failed(WriteFailure::NotWritten, fileName, file.errorString());
    // A file not committed is discarded, leaving any earlier file of that name as it was.
    if (write(file) && file.commit())
        return TWriteResult::Written(fileName);
    return TWriteResult::Failed(WriteFailure::NotWritten, fileName, file.errorString());
}

} // namespace kadrix
