// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/catalogue_file.h"

#include "store/file/file_lock.h"
#include "store/file/record_file.h"
#include "store/file/record_reader.h"
#include "store/file/record_rewrite.h"
#include "store/store_log.h"

#include "store/file/content_hash.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kadrix {

namespace {

// Records read per block: big blocks keep the load of a large catalogue to a few reads.
constexpr std::int64_t kBlockRecords = 4096;
// Records read at a time by the load: about 128 KiB, small enough to stay in the processor's
// cache while its records are packed.
constexpr std::int64_t kLoadBufferRecords = 290;
// Room reserved for rows up front, trusting the file's length only this far.
constexpr std::int64_t kMostRowsReserved = 1 << 20;

std::string_view View(const QByteArray& text)
{
    return std::string_view(text.constData(), size_t(text.size()));
}

// The row key as it is compared against stored records.
struct StoredKey {
    explicit StoredKey(const TFilmRow& row)
        : m_row(row)
        , m_media(QByteArray::number(MediaFromText(row[ColMedia])))
    {
    }

    bool IsKeyOf(const char* bytes) const
    {
        return ColumnText(bytes, ColTitle) == View(m_row[ColTitle])
            && ColumnText(bytes, ColOrigTitle) == View(m_row[ColOrigTitle])
            && ColumnText(bytes, ColFormat) == View(m_row[ColFormat])
            && ColumnText(bytes, ColMedia) == View(m_media);
    }

    bool IsWholeRowOf(const char* bytes) const
    {
        for (int column = 0; column < kColumnCount; ++column) {
            if (ColumnText(bytes, column) != View(m_row[size_t(column)]))
                return false;
        }
        return true;
    }

private:
    const TFilmRow& m_row;
    QByteArray m_media;   // the decimal text of the key's media value
};

struct FoundRecord {
    bool ReadWhole = true;    // false when a read failed before the search finished
    std::int64_t Index = -1;  // -1 when no record matches
    TFilmRecordBytes Bytes{}; // the matching record's bytes
};

// The record that stands for `keyRow`: the first whose seventeen texts all equal the row,
// otherwise the first that carries the row's key.
FoundRecord FindRecordOfRow(RecordFile& file, const TFilmRow& keyRow)
{
    const StoredKey key(keyRow);
    RecordReader reader(file, kFilmRecordSize, kBlockRecords);
    FoundRecord found;
    std::int64_t firstKeyMatch = -1;
    while (reader.Next()) {
        for (std::int64_t i = 0; i < reader.Count(); ++i) {
            const char* bytes = reader.Record(i);
            if (!key.IsKeyOf(bytes))
                continue;
            if (key.IsWholeRowOf(bytes)) {
                found.Index = reader.First() + i;
                std::copy(bytes, bytes + kFilmRecordSize, found.Bytes.begin());
                return found;
            }
            if (firstKeyMatch < 0) {
                firstKeyMatch = reader.First() + i;
                std::copy(bytes, bytes + kFilmRecordSize, found.Bytes.begin());
            }
        }
    }
    if (reader.Failed()) {
        found.ReadWhole = false;
        return found;
    }
    found.Index = firstKeyMatch;
    return found;
}

// Writes `record` over the record at `index`, or after the last whole record when index is -1.
bool WriteRecordAt(RecordFile& file, std::int64_t index, const TFilmRecordBytes& record)
{
    return file.Seek(index < 0 ? file.RecordCount() : index) && file.Write(record.data());
}

// A catalogue write that failed, logged with its path and reason.
TWriteResult NotWritten(const QString& path, const QString& reason)
{
    qCWarning(lcStore).noquote() << "could not write the catalogue" << path << ":" << reason;
    return TWriteResult::Failed(WriteFailure::NotWritten, path, reason);
}

// The result of a write to `file` at `path`: written when the record was written whole and the
// file closed, otherwise a failure with the file's reason.
TWriteResult Outcome(RecordFile& file, const QString& path, bool written)
{
    const TFileStatus closed = file.Close();
    if (written && closed)
        return TWriteResult::Written(path);
    return NotWritten(path, closed ? file.ErrorString() : closed.Reason());
}

TWriteResult NotOpened(const TFileStatus& opened, const QString& path)
{
    return NotWritten(path, opened.Reason());
}

// Opens the catalogue at `path` for reading and writing and runs `write` over it under the
// catalogue's lock, so that another copy of Kadrix writes before or after, never in between; the
// result names the path. `change`, when given, receives the file's identities around a
// successful write, both taken under the lock.
template <typename Write>
TWriteResult WriteToCatalogue(const QString& path, TRecordChange* change, Write write)
{
    TFileLock lock;   // let go only after the file is closed
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(path, RecordFile::Mode::ReadWrite);
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        return NotOpened(opened, path);
    }
    const TFileIdentity before = ReadFileIdentity(path);
    TWriteResult result = write(file, path);
    if (result && change) {
        change->FileBefore = before;
        change->FileAfter = ReadFileIdentity(path);
    }
    return result;
}

// Runs `write` over the catalogue held in a caller's open device (under the lock, when it is a
// file); the result names the device's file when it is one.
template <typename Write>
TWriteResult WriteToDevice(QIODevice& device, Write write)
{
    const auto* fileDevice = qobject_cast<const QFileDevice*>(&device);
    const QString name = fileDevice != nullptr ? fileDevice->fileName() : QString();
    TFileLock lock;
    RecordFile file(kFilmRecordSize);
    TFileStatus opened = file.Open(device);
    if (opened)
        opened = file.Lock(lock);
    if (!opened) {
        file.Close();
        return NotOpened(opened, name);
    }
    return write(file, name);
}

TWriteResult Append(RecordFile& file, const QString& name, const TFilmRecord& record)
{
    const bool written = WriteRecordAt(file, -1, EncodeFilmRecord(record));
    return Outcome(file, name, written);
}

// Films written between two calls of an append's progress.
constexpr std::int64_t kProgressRecords = 256;

TCatalogueRows Packed(const std::vector<TFilmRecord>& records)
{
    TCatalogueRows packed;
    packed.Reserve(int(records.size()));
    for (const TFilmRecord& record : records)
        packed.Append(record);
    return packed;
}

TWriteResult AppendAll(RecordFile& file, const QString& name, const TCatalogueRows& records,
                       TAppendedFilms* appended, const TProgress& progress)
{
    TAppendedFilms wrote;
    wrote.FirstIndex = file.RecordCount();
    wrote.SizeBefore = file.ByteSize();
    wrote.TailBefore = file.ReadTail();
    bool written = !wrote.TailBefore.isNull() && file.Seek(wrote.FirstIndex);
    TContentHash hash;
    bool cancelled = false;
    // The films go out a block at a time, each block in one write.
    std::vector<char> block;
    const size_t films = size_t(records.Count());
    for (size_t first = 0; written && !cancelled && first < films; first += size_t(kProgressRecords)) {
        const size_t count = std::min(films - first, size_t(kProgressRecords));
        block.resize(count * kFilmRecordSize);
        for (size_t i = 0; i < count; ++i) {
            const TFilmRecordBytes bytes = records.Record(int(first + i));
            std::copy(bytes.begin(), bytes.end(), block.begin() + std::ptrdiff_t(i * kFilmRecordSize));
        }
        written = file.Write(block.data(), std::int64_t(count));
        hash.AddData(QByteArrayView(block.data(), qsizetype(block.size())));
        if (written && progress)
            cancelled = !progress(std::int64_t(first + count), std::int64_t(films));
    }
    if (cancelled) {
        file.Abandon();
        const TFileStatus closed = file.Close();
        if (!closed)
            return NotWritten(name, closed.Reason());
        qCInfo(lcStore).noquote() << "appending films to" << name << "was cancelled; the file was cut back";
        return TWriteResult::Failed(WriteFailure::Cancelled, name, {});
    }
    TWriteResult result = Outcome(file, name, written);
    if (result && appended) {
        wrote.Count = std::int64_t(films);
        wrote.SizeAfter = (wrote.FirstIndex + wrote.Count) * kFilmRecordSize;
        wrote.Hash = hash.Result();
        *appended = std::move(wrote);
    }
    return result;
}

TWriteResult Update(RecordFile& file, const QString& name, const TFilmRow& keyRow, const TFilmRecord& record,
                    TRecordChange* change)
{
    const FoundRecord found = FindRecordOfRow(file, keyRow);
    const std::int64_t index = found.Index < 0 ? file.RecordCount() : found.Index;
    const TFilmRecordBytes bytes = EncodeFilmRecord(record);
    const bool written = found.ReadWhole && WriteRecordAt(file, found.Index, bytes);
    TWriteResult result = Outcome(file, name, written);
    if (result && change) {
        change->Index = index;
        change->Before = found.Index < 0 ? EncodeFilmRecord(TFilmRecord{}) : found.Bytes;
        change->After = bytes;
    }
    return result;
}

TWriteResult Delete(RecordFile& file, const QString& name, const TFilmRow& keyRow, TRecordChange* change)
{
    const FoundRecord found = FindRecordOfRow(file, keyRow);
    const TFilmRecordBytes deleted = EncodeFilmRecord(TFilmRecord{});
    bool done = found.ReadWhole;
    if (done && found.Index >= 0)
        done = WriteRecordAt(file, found.Index, deleted);
    TWriteResult result = Outcome(file, name, done);
    if (result && found.Index >= 0 && change) {
        change->Index = found.Index;
        change->Before = found.Bytes;
        change->After = deleted;
    }
    return result;
}

// Packs each live record of `file` into `rows` with its position, from the file's position to its
// end; false when a read failed. The file is read through one small buffer, reused, and each
// record is packed as it arrives, so memory grows with the texts the films hold rather than with
// the file.
bool PackLiveRecords(RecordFile& file, TCatalogueRows& rows)
{
    RecordReader reader(file, kFilmRecordSize, kLoadBufferRecords);
    while (reader.Next()) {
        for (std::int64_t i = 0; i < reader.Count(); ++i) {
            const char* bytes = reader.Record(i);
            if (!IsDeletedRecord(bytes))
                rows.AppendStored(bytes, reader.First() + i);
        }
    }
    return !reader.Failed();
}

} // namespace

LoadResult LoadCatalogue(const QString& path)
{
    return LoadCatalogue(path, TCatalogueRows());
}

LoadResult LoadCatalogue(const QString& path, TCatalogueRows spare)
{
    LoadResult result;
    result.Path = path;
    RecordFile file(kFilmRecordSize);
    // A failed load keeps the system's reason and logs it with the path.
    const auto failed = [&](LoadStatus status, const QString& reason) {
        qCWarning(lcStore).noquote() << (status == LoadStatus::CannotCreate ? "could not create the catalogue"
                                                                           : "could not read the catalogue")
                                     << path << ":" << reason;
        result.Status = status;
        result.Reason = reason;
    };

    if (!FileExists(path)) {
        TFileStatus created = file.Open(path, RecordFile::Mode::Create);
        if (created)
            created = file.Close();
        if (created)
            result.Status = LoadStatus::Created;
        else
            failed(LoadStatus::CannotCreate, created.Reason());
        return result;
    }

    // A rewrite of records that was cut short (the program killed part way) is put back first, so
    // the catalogue is read as it was before it.
    FinishCutShortRewrite(path);
    if (!file.Open(path, RecordFile::Mode::ReadWrite)) {
        const TFileStatus opened = file.Open(path, RecordFile::Mode::ReadOnly);
        if (!opened) {
            failed(LoadStatus::Unreadable, opened.Reason());
            return result;
        }
        result.ReadOnly = true;
    }

    // The whole file is read through this one opening, so a catalogue replaced by another under
    // its name meanwhile is read as it was when opened, never part of each.
    result.Rows = std::move(spare);
    result.Rows.Clear();
    result.Rows.Reserve(int(std::min(file.RecordCount(), kMostRowsReserved)));
    if (!PackLiveRecords(file, result.Rows)) {
        result.Rows.Clear();
        failed(LoadStatus::Unreadable, file.ErrorString());
    }
    result.Rows.ReleaseSpare();
    file.Close();
    return result;
}

TWriteResult AppendFilm(const QString& path, const TFilmRecord& record, TRecordChange* change)
{
    return WriteToCatalogue(path, change,
                            [&](RecordFile& file, const QString& name) { return Append(file, name, record); });
}

TWriteResult AppendFilm(QIODevice& device, const TFilmRecord& record)
{
    return WriteToDevice(device, [&](RecordFile& file, const QString& name) { return Append(file, name, record); });
}

TWriteResult AppendFilms(const QString& path, const TCatalogueRows& records, TAppendedFilms* appended,
                         const TProgress& progress)
{
    TRecordChange identities;
    const TWriteResult result = WriteToCatalogue(path, &identities, [&](RecordFile& file, const QString& name) {
        return AppendAll(file, name, records, appended, progress);
    });
    if (result && appended) {
        appended->FileBefore = identities.FileBefore;
        appended->FileAfter = identities.FileAfter;
    }
    return result;
}

TWriteResult AppendFilms(QIODevice& device, const TCatalogueRows& records, TAppendedFilms* appended,
                         const TProgress& progress)
{
    return WriteToDevice(device, [&](RecordFile& file, const QString& name) {
        return AppendAll(file, name, records, appended, progress);
    });
}

TWriteResult AppendFilms(const QString& path, const std::vector<TFilmRecord>& records, TAppendedFilms* appended,
                         const TProgress& progress)
{
    return AppendFilms(path, Packed(records), appended, progress);
}

TWriteResult AppendFilms(QIODevice& device, const std::vector<TFilmRecord>& records, TAppendedFilms* appended,
                         const TProgress& progress)
{
    return AppendFilms(device, Packed(records), appended, progress);
}

TWriteResult UpdateFilm(const QString& path, const TFilmRow& keyRow, const TFilmRecord& record, TRecordChange* change)
{
    return WriteToCatalogue(path, change, [&](RecordFile& file, const QString& name) {
        return Update(file, name, keyRow, record, change);
    });
}

TWriteResult UpdateFilm(QIODevice& device, const TFilmRow& keyRow, const TFilmRecord& record, TRecordChange* change)
{
    return WriteToDevice(
        device, [&](RecordFile& file, const QString& name) { return Update(file, name, keyRow, record, change); });
}

TWriteResult DeleteFilm(const QString& path, const TFilmRow& keyRow, TRecordChange* change)
{
    return WriteToCatalogue(path, change,
                            [&](RecordFile& file, const QString& name) { return Delete(file, name, keyRow, change); });
}

TWriteResult DeleteFilm(QIODevice& device, const TFilmRow& keyRow, TRecordChange* change)
{
    return WriteToDevice(device,
                         [&](RecordFile& file, const QString& name) { return Delete(file, name, keyRow, change); });
}

bool MatchesRow(const TFilmRecord& record, const TFilmRow& row)
{
    return StoredKey(row).IsKeyOf(EncodeFilmRecord(record).data());
}

} // namespace kadrix
