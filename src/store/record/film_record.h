// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 451-byte film record of the catalogue file and its seventeen display columns.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <string_view>

namespace kadrix {

constexpr int kFilmRecordSize = 451;
constexpr int kColumnCount = 17;

// Display columns, in table order.
enum Column : int {
    ColTitle = 0,
    ColOrigTitle = 1,
    ColGenre = 2,
    ColCountry = 3,
    ColYear = 4,
    ColFormat = 5,
    ColMedia = 6,
    ColActors = 7,
    ColDirector = 8,
    ColLength = 9,
    ColVQuality = 10,
    ColSQuality = 11,
    ColTransQuality = 12,
    ColSize = 13,
    ColResolution = 14,
    ColSFormat = 15,
    ColComment = 16,
};

constexpr int kOldFilmRecordSize = 252;
constexpr int kOldFieldCount = 8;

// The eight fields the old 252-byte record held, which the film record stores first, in the same
// places (Windows-1251 texts).
struct TOldFilmRecord {
    QByteArray Title;
    QByteArray OrigTitle;
    QByteArray Genre;
    QByteArray Year;
    QByteArray Country;
    QByteArray Format;
    std::uint8_t Media = 1;
    QByteArray Comment;
};

// One film's field values: the old record's eight and nine more. Texts may be longer than their
// field's capacity here; encoding cuts them. kFilmFields below says where each is stored and
// which column shows it.
struct TFilmRecord : TOldFilmRecord {
    QByteArray Director;
    QByteArray Actors;
    QByteArray SQuality;
    QByteArray VQuality;
    QByteArray Length;
    QByteArray Resolution;
    QByteArray SFormat;
    QByteArray TransQuality;
    QByteArray Size;

    bool operator==(const TFilmRecord& other) const;
    bool operator!=(const TFilmRecord& other) const { return !(*this == other); }
};

// One stored field: the column that shows it, its member in the record, how many text bytes it
// holds, its caption (UTF-8) and where it lies. The media count is the one field that is a byte,
// not a text: it has no text member and a capacity of 0.
struct TFilmField {
    Column Shown;
    QByteArray TFilmRecord::*Text;
    int Capacity;
    const char* Caption;
    int Offset = 0; // filled in from the fields before it

    constexpr bool IsMedia() const { return Text == nullptr; }
    // Stored bytes: a length byte and the text, or the media byte.
    constexpr int StoredSize() const { return 1 + Capacity; }
};

// Every field in stored order, one line each: the record's comparison, its codec, the row a
// record shows, the column texts read from stored bytes and the captions all follow this table.
// Offsets follow from the order, so adding or moving a field is one line here (and the member).
constexpr std::array<TFilmField, kColumnCount> kFilmFields = [] {
    std::array<TFilmField, kColumnCount> fields = {{
        {ColTitle, &TFilmRecord::Title, 60, "Русское название"},
        {ColOrigTitle, &TFilmRecord::OrigTitle, 60, "Оригинальное название"},
        {ColGenre, &TFilmRecord::Genre, 20, "Жанр"},
        {ColYear, &TFilmRecord::Year, 4, "Год"},
        {ColCountry, &TFilmRecord::Country, 20, "Страна"},
        {ColFormat, &TFilmRecord::Format, 20, "Формат"},
        {ColMedia, nullptr, 0, "Носителей"},
        {ColComment, &TFilmRecord::Comment, 60, "Комментарий"},
        {ColDirector, &TFilmRecord::Director, 20, "Режиссер"},
        {ColActors, &TFilmRecord::Actors, 60, "Актеры"},
        {ColSQuality, &TFilmRecord::SQuality, 20, "Качество звука"},
        {ColVQuality, &TFilmRecord::VQuality, 20, "Качество видео"},
        {ColLength, &TFilmRecord::Length, 10, "Длина"},
        {ColResolution, &TFilmRecord::Resolution, 10, "Разрешение видео"},
        {ColSFormat, &TFilmRecord::SFormat, 20, "Формат звука"},
        {ColTransQuality, &TFilmRecord::TransQuality, 20, "Качество перевода"},
        {ColSize, &TFilmRecord::Size, 10, "Размер"},
    }};
    int offset = 0;
    for (TFilmField& field : fields) {
        field.Offset = offset;
        offset += field.StoredSize();
    }
    return fields;
}();

// Where a field ends: the size of a record made of the fields before it and itself.
constexpr int StoredEnd(int field)
{
    return kFilmFields[size_t(field)].Offset + kFilmFields[size_t(field)].StoredSize();
}

static_assert(StoredEnd(kColumnCount - 1) == kFilmRecordSize, "the fields fill the film record");
static_assert(StoredEnd(kOldFieldCount - 1) == kOldFilmRecordSize,
              "the old record is the first eight fields of the film record");

// One catalogue row: seventeen texts indexed by display column.
using TFilmRow = std::array<QByteArray, kColumnCount>;

// The 451 bytes of one record as stored in the file.
using TFilmRecordBytes = std::array<char, kFilmRecordSize>;

// Decodes 451 bytes (a length byte above its field's capacity reads as the capacity).
TFilmRecord DecodeFilmRecord(const char* bytes);
// Encodes a record: each text cut to its capacity, the bytes after it zero.
TFilmRecordBytes EncodeFilmRecord(const TFilmRecord& record);

// A deleted record has both titles empty.
bool IsDeletedRecord(const TFilmRecord& record);
bool IsDeletedRecord(const char* bytes);

// The record as a row of display-column texts; Media becomes its decimal text.
TFilmRow RecordToRow(const TFilmRecord& record);
// The record a row shows; column 6 read as an integer (see MediaFromText).
TFilmRecord RowToRecord(const TFilmRow& row);

// The display-column text of one column straight from the stored bytes, without decoding the
// rest of the record. Points into `bytes` or, for the media column, into a static table.
std::string_view ColumnText(const char* bytes, int column);

// The decimal text of a media value ("0" to "255"), kept for the whole run.
std::string_view MediaText(std::uint8_t media);

// The integer value of a row's media text as the row key uses it: a decimal number
// (0 when the text is not one).
int MediaFromText(const QByteArray& text);

// The column captions (Windows-1251), the table headers and export names.
const QByteArray& ColumnCaption(int column);
const std::array<QByteArray, kColumnCount>& ColumnCaptions();

} // namespace kadrix
