// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/other_catalogue.h"

#include "store/file/old_catalogue.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/record/record_layout.h"

#include <QFile>

#include <algorithm>

namespace kadrix {

namespace {

// The records of each reading looked at when guessing the format.
constexpr qsizetype kSampleRecords = 1000;
// Records read per block.
constexpr std::int64_t kBlockRecords = 4096;

// A record that reads as a film: every text field's length within its capacity and its text free
// of NUL and other control bytes (tab, CR and LF may stand in a comment), and a title.
bool LooksSound(const char* record, int fields)
{
    // Becomes true once a title or original-title field has text, so a record whose text fields
    // are all empty, or hold only other texts, is not sound.
    bool titled = false;
    for (int i = 0; i < fields; ++i) {
        const TFilmField& field = kFilmFields[size_t(i)];
        // The Media field is not checked, so any bytes there pass.
        if (field.IsMedia())
            continue;
        // A text field is a length byte at its offset with the text in the bytes after it; a
        // length above the field's capacity fails the record at once.
        const auto length = static_cast<unsigned char>(record[field.Offset]);
        if (length > field.Capacity)
            return false;
        for (int at = 1; at <= length; ++at) {
            const auto c = static_cast<unsigned char>(record[field.Offset + at]);
            // A tab, CR or LF passes, but a NUL or any other byte below 0x20 fails the record;
            // every byte from 0x20 up passes.
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
                return false;
        }
        titled = titled || ((field.Shown == ColTitle || field.Shown == ColOrigTitle) && length > 0);
    }
    return titled;
}

qsizetype SoundRecords(QByteArrayView bytes, int recordSize, int fields)
{
    // The integer division drops a trailing partial record, and the count is capped at
    // kSampleRecords. For example, 451,000 bytes give 1000 film records, or 1789 old ones capped
    // to 1000.
    const qsizetype records = std::min(bytes.size() / recordSize, kSampleRecords);
    qsizetype sound = 0;
    for (qsizetype i = 0; i < records; ++i)
        sound += LooksSound(bytes.data() + i * recordSize, fields) ? 1 : 0;
    return sound;
}

} // namespace

RecordFormat GuessRecordFormat(QByteArrayView bytes)
{
    const qsizetype film = SoundRecords(bytes, kFilmRecordSize, kColumnCount);
    const qsizetype old = SoundRecords(bytes, kOldFilmRecordSize, kOldFieldCount);
    // A tie goes to Film, and so does an empty sample, where both counts are zero.
    return old > film ? RecordFormat::Old : RecordFormat::Film;
}

TOtherCatalogue ReadOtherCatalogue(const QString& path, const TProgress& progress)
{
    TOtherCatalogue result;
    QFile sample(path);
    if (!sample.open(QIODevice::ReadOnly)) {
        result.Reason = sample.errorString();
        return result;
    }
    if (sample.size() > kMostOtherCatalogueBytes) {
        result.Reason = QStringLiteral("The file is larger than %1 MiB").arg(kMostOtherCatalogueBytes >> 20);
        return result;
    }
    // This asks for up to 1000 × 451 = 451,000 bytes, which also covers 1000 old records (252,000
    // bytes); a shorter file just gives fewer bytes.
    const QByteArray start = sample.read(qint64(kSampleRecords) * kFilmRecordSize);
    if (sample.error() != QFileDevice::NoError) {
        result.Reason = sample.errorString();
        return result;
    }
    sample.close();
    // The record size, and so how the RecordFile below is opened, depends on this guess, so the
    // sample is read by a separate QFile first.
    result.Format = GuessRecordFormat(start);

    const bool old = result.Format == RecordFormat::Old;
    const int recordSize = old ? kOldFilmRecordSize : kFilmRecordSize;
    RecordFile file(recordSize);
    if (const TFileStatus opened = file.Open(path, RecordFile::Mode::ReadOnly); !opened) {
        result.Reason = opened.Reason();
        return result;
    }
    // The records the file had when opened, within the size a catalogue may have: what another
    // program appends meanwhile is not followed.
    const std::int64_t records = std::min<std::int64_t>(file.RecordCount(), kMostOtherCatalogueBytes / recordSize);
    RecordReader reader(file, recordSize, kBlockRecords, records);
    // The reservation is capped at 2^24 before the int cast; with records at most 2^31 / 252 =
    // 8,521,760, the cap does not bind.
    result.Rows.Reserve(int(std::min<std::int64_t>(records, std::int64_t(1) << 24)));
    const int fields = old ? kOldFieldCount : kColumnCount;
    while (reader.Next()) {
        for (std::int64_t i = 0; i < reader.Count(); ++i) {
            const char* record = reader.Record(i);
            // The record's index in the file, deleted records included.
            const std::int64_t position = reader.First() + i;
            if (!old) {
                // Film records are tested and stored as raw bytes, while old records are decoded
                // and converted first and tested on the converted record.
                if (IsDeletedRecord(record))
                    continue;
                result.Rows.AppendStored(record, position);
            } else {
                const TFilmRecord film = ConvertOldRecord(DecodeOldFilmRecord(record));
                if (IsDeletedRecord(film))
                    continue;
                result.Rows.Append(film, position);
            }
            // Only live records are counted, checked on their raw bytes with the field count of
            // the format being read.
            result.Damaged += LooksSound(record, fields) ? 0 : 1;
        }
        // Progress receives the bytes read and the total bytes of the counted records, e.g. 4096 ×
        // 451 = 1,847,296 after the first film block. When it returns false, the rows are dropped
        // and Cancelled is set, with Ok false and Reason empty.
        if (progress && !progress(reader.End() * recordSize, records * recordSize)) {
            file.Close();
            result.Rows = TCatalogueRows();
            result.Cancelled = true;
            return result;
        }
    }
    // Next returns false both at the end and after a failed read; Failed tells the two apart, and
    // a failure drops the rows already read.
    if (reader.Failed()) {
        result.Reason = file.ErrorString();
        result.Rows = TCatalogueRows();
        file.Close();
        return result;
    }
    file.Close();
    result.Ok = true;
    return result;
}

} // namespace kadrix
