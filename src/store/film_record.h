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

// One film's field values (Windows-1251 texts). Texts may be longer than their field's capacity
// here; encoding cuts them.
struct TFilmRecord {
    QByteArray Title;
    QByteArray OrigTitle;
    QByteArray Genre;
    QByteArray Year;
    QByteArray Country;
    QByteArray Format;
    std::uint8_t Media = 1;
    QByteArray Comment;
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
