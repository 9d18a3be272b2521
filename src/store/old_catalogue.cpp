/*
 * Converts a catalogue of old records into a new file of full-size records. ConvertOldCatalogue
 * reads the input in blocks and decodes each old record. It widens each one with ConvertOldRecord,
 * encodes it at the new size and writes it. IsSameFile first refuses an output that is the input
 * itself, and a read failure is reported ahead of a write failure.
 */
#include "store/old_catalogue.h"

#include "store/record_file.h"
#include "store/record_layout.h"

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kadrix {

namespace {

// Old records read per block.
constexpr std::int64_t kBlockRecords = 4096;

std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

TOldFilmRecord DecodeOldFilmRecord(const char* bytes)
{
    TFilmRecord r;
    DecodeFields(bytes, kOldFieldCount, r);
    // Only the old field count was decoded into the record, and it is returned cut down to its old
    // part.
    return std::move(static_cast<TOldFilmRecord&>(r));
}

std::array<char, kOldFilmRecordSize> EncodeOldFilmRecord(const TOldFilmRecord& old)
{
    std::array<char, kOldFilmRecordSize> bytes{};
    EncodeFields(ConvertOldRecord(old), kOldFieldCount, bytes.data());
    return bytes;
}

TFilmRecord ConvertOldRecord(const TOldFilmRecord& old)
{
    // The nine newer fields stay empty.
    TFilmRecord record;
    static_cast<TOldFilmRecord&>(record) = old;
    return record;
}

bool IsSameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    std::error_code error;
    // equivalent needs both files to exist, so an output not yet created sets an error, and the
    // canonical forms below are compared instead.
    if (std::filesystem::equivalent(FileSystemPath(a), FileSystemPath(b), error) && !error)
        return true;
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path placeA = std::filesystem::weakly_canonical(FileSystemPath(a), errorA);
    const std::filesystem::path placeB = std::filesystem::weakly_canonical(FileSystemPath(b), errorB);
    return !errorA && !errorB && placeA == placeB;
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
    const std::int64_t blockRecords = input.BlockRecords(kBlockRecords);
    std::vector<char> block(size_t(blockRecords) * kOldFilmRecordSize);
    std::int64_t count = input.Read(block.data(), blockRecords);
    if (count < 0)
        return notRead();

    RecordFile output(kFilmRecordSize);
    bool written = output.Open(outputPath, RecordFile::Mode::Create);
    // A count of 0 ends the loop; a negative count is a read failure, reported only after the
    // output is closed.
    while (written && count > 0) {
        for (std::int64_t i = 0; written && i < count; ++i) {
            const char* old = block.data() + size_t(i) * kOldFilmRecordSize;
            written = output.Write(EncodeFilmRecord(ConvertOldRecord(DecodeOldFilmRecord(old))).data());
        }
        count = input.Read(block.data(), blockRecords);
    }
    input.Close();
    // Close runs even after a failed write, and a failed close also counts as not written.
    written = output.Close() && written;
    if (count < 0)
        return notRead();
    if (!written)
        return TWriteResult::Failed(WriteFailure::NotWritten, outputPath, output.ErrorString());
    return TWriteResult::Written(outputPath);
}

} // namespace kadrix
