// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/old_catalogue.h"

#include "store/file/file_paths.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/record/record_layout.h"
#include "store/file/save_file.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kadrix {

namespace {

// Old records read per block.
constexpr std::int64_t kBlockRecords = 4096;

} // namespace

TOldFilmRecord DecodeOldFilmRecord(const char* bytes)
{
    TFilmRecord r;
    DecodeFields(bytes, kOldFieldCount, r);
    return std::move(static_cast<TOldFilmRecord&>(r));
}

TFilmRecord ConvertOldRecord(const TOldFilmRecord& old)
{
    // The nine newer fields stay empty.
    TFilmRecord record;
    static_cast<TOldFilmRecord&>(record) = old;
    return record;
}

TWriteResult ConvertOldCatalogue(const QString& inputPath, const QString& outputPath)
{
    if (IsSameFile(inputPath, outputPath))
        return TWriteResult::Failed(WriteFailure::SameFile, outputPath, QStringLiteral("Input and output are one file"));

    RecordFile input(kOldFilmRecordSize);
    const auto notRead = [&] { return TWriteResult::Failed(WriteFailure::NotRead, inputPath, input.ErrorString()); };
    if (!input.Open(inputPath, RecordFile::Mode::ReadOnly))
        return notRead();
    // The first block is read before the output exists, so an input that cannot be read at
    // all leaves no output behind.
    RecordReader reader(input, kOldFilmRecordSize, kBlockRecords);
    bool more = reader.Next();
    if (reader.Failed())
        return notRead();

    // The output is written whole or not at all: a conversion that fails part-way, reading or
    // writing, leaves no half-written file (and an earlier file of that name as it was).
    std::vector<char> converted;
    const TWriteResult written = SaveWholeFile(outputPath, [&](QIODevice& output) {
        for (; more; more = reader.Next()) {
            converted.resize(size_t(reader.Count()) * kFilmRecordSize);
            for (std::int64_t i = 0; i < reader.Count(); ++i) {
                const TFilmRecordBytes record = EncodeFilmRecord(ConvertOldRecord(DecodeOldFilmRecord(reader.Record(i))));
                std::copy(record.begin(), record.end(), converted.begin() + std::ptrdiff_t(i) * kFilmRecordSize);
            }
            if (output.write(converted.data(), qint64(converted.size())) != qint64(converted.size()))
                return false;
        }
        return !reader.Failed();
    });
    const bool readFailed = reader.Failed();
    input.Close();
    return readFailed ? notRead() : written;
}

} // namespace kadrix
