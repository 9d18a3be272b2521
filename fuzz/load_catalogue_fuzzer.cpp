// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes as a catalogue file: it loads whole, every row's texts are within their
// fields' capacities, and a delete, an update and an append then act on the right records.
#include "fuzz_support.h"

#include "store/file/catalogue_file.h"
#include "store/record/record_layout.h"

#include <vector>

using namespace kadrix;
using kadrix::fuzz::Check;

namespace {

std::vector<TFilmRow> AllRows(const TCatalogueRows& rows)
{
    std::vector<TFilmRow> all;
    for (int i = 0; i < rows.Count(); ++i)
        all.push_back(rows.Row(i));
    return all;
}

std::vector<TFilmRow> LoadRows(const QString& path)
{
    const LoadResult loaded = LoadCatalogue(path);
    Check(loaded.Status == LoadStatus::Loaded && !loaded.ReadOnly, "a written catalogue reloads");
    return AllRows(loaded.Rows);
}

// Checks a loaded row against the record at its position in the file's bytes `input`.
void CheckRow(const TCatalogueRows& rows, int index, const QByteArray& input)
{
    const TFilmRow row = rows.Row(index);
    const std::int64_t position = rows.Position(index);
    Check(position >= 0 && (position + 1) * kFilmRecordSize <= input.size(), "a row's record lies in the file");
    Check(index == 0 || rows.Position(index - 1) < position, "rows keep their records' file order");
    const char* bytes = input.constData() + position * kFilmRecordSize;
    Check(RecordToRow(DecodeFilmRecord(bytes)) == row, "a row shows the record at its position");
    for (int column = 0; column < kColumnCount; ++column) {
        const QByteArray& text = row[size_t(column)];
        const int capacity = kColumnFields[size_t(column)].Capacity;
        if (capacity == 0)
            Check(text == QByteArray::number(static_cast<unsigned char>(bytes[kMediaOffset])),
                  "the media column is the decimal value of its byte");
        else
            Check(text.size() <= capacity, "a text fits its field");
        const std::string_view view = rows.Text(index, column);
        Check(text == QByteArray(view.data(), qsizetype(view.size())), "Row and Text agree");
    }
    Check(!row[ColTitle].isEmpty() || !row[ColOrigTitle].isEmpty(), "no deleted record is shown");
    Check(RecordToRow(DecodeFilmRecord(EncodeFilmRecord(RowToRecord(row)).data())) == row,
          "a row survives encoding");
}

// The record an update or delete of `key` acts on, as an index into the live rows: the first
// row equal to the key, else the first carrying its key, else -1.
int RecordOfKey(const std::vector<TFilmRow>& rows, const TFilmRow& key)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == key)
            return int(i);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (MatchesRow(RowToRecord(rows[i]), key))
            return int(i);
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz::ScratchFile("Kadrix.dat");
    const QByteArray input = fuzz::Bytes(data, size);
    fuzz::WriteFileBytes(path, input);
    const qint64 wholeRecords = input.size() / kFilmRecordSize;
    int liveRecords = 0;
    for (qint64 i = 0; i < wholeRecords; ++i)
        liveRecords += IsDeletedRecord(input.constData() + i * kFilmRecordSize) ? 0 : 1;

    const LoadResult loaded = LoadCatalogue(path);
    Check(loaded.Status == LoadStatus::Loaded && !loaded.ReadOnly, "an existing file loads");
    Check(loaded.Rows.Count() == liveRecords, "one row per live whole record");
    for (int i = 0; i < loaded.Rows.Count(); ++i)
        CheckRow(loaded.Rows, i, input);
    std::vector<TFilmRow> expected = AllRows(loaded.Rows);

    // Delete the first film, update the last one's record by its key with a changed comment
    // (a match by key only, unless some film happens to hold that comment), append a film; then
    // the file holds exactly the films expected.
    if (!expected.empty()) {
        Check(DeleteFilm(path, expected.front()).Ok(), "a delete succeeds");
        Check(fuzz::ReadFileBytes(path).size() == input.size(), "a delete keeps the length");
        expected.erase(expected.begin());
    }
    TFilmRow key = expected.empty() ? RecordToRow(RowToRecord(TFilmRow{"key"})) : expected.back();
    key[ColComment] = "\x01 changed";
    TFilmRecord edited = RowToRecord(key);
    edited.Genre = "edited";
    Check(UpdateFilm(path, key, edited).Ok(), "an update succeeds");
    const int target = RecordOfKey(expected, key);
    if (target < 0)
        expected.push_back(RecordToRow(edited));
    else
        expected[size_t(target)] = RecordToRow(edited);

    const qint64 before = fuzz::ReadFileBytes(path).size() / kFilmRecordSize;
    Check(AppendFilm(path, edited).Ok(), "an append succeeds");
    Check(fuzz::ReadFileBytes(path).size() == (before + 1) * kFilmRecordSize,
          "an append ends the file on a whole record");
    expected.push_back(RecordToRow(edited));
    Check(LoadRows(path) == expected, "the file holds exactly the films expected");
    return 0;
}
