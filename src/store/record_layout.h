#pragma once
// The one place that knows where each field of a stored film record lies. The old 252-byte
// record is the first eight fields of the same layout.
#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kadrix {

// A length-prefixed text field: one length byte, then `Capacity` character bytes.
struct TextField {
    int Offset;
    int Capacity;
};

constexpr TextField kTitleField{0, 60};
constexpr TextField kOrigTitleField{61, 60};
constexpr TextField kGenreField{122, 20};
constexpr TextField kYearField{143, 4};
constexpr TextField kCountryField{148, 20};
constexpr TextField kFormatField{169, 20};
constexpr int kMediaOffset = 190;
constexpr TextField kCommentField{191, 60};
constexpr TextField kDirectorField{252, 20};
constexpr TextField kActorsField{273, 60};
constexpr TextField kSQualityField{334, 20};
constexpr TextField kVQualityField{355, 20};
constexpr TextField kLengthField{376, 10};
constexpr TextField kResolutionField{387, 10};
constexpr TextField kSFormatField{398, 20};
constexpr TextField kTransQualityField{419, 20};
constexpr TextField kSizeField{440, 10};

// The text field behind each display column; the media column (6) has none and is marked by
// a capacity of 0.
constexpr std::array<TextField, 17> kColumnFields = {
    kTitleField, kOrigTitleField, kGenreField, kCountryField, kYearField, kFormatField,
    TextField{kMediaOffset, 0}, kActorsField, kDirectorField, kLengthField, kVQualityField,
    kSQualityField, kTransQualityField, kSizeField, kResolutionField, kSFormatField, kCommentField,
};

// The stored text; a length byte above the capacity reads as the capacity.
inline std::string_view ReadShortString(const char* record, TextField field)
{
    const int length = std::min<int>(static_cast<unsigned char>(record[field.Offset]), field.Capacity);
    return std::string_view(record + field.Offset + 1, size_t(length));
}

inline QByteArray ReadShortStringBytes(const char* record, TextField field)
{
    const std::string_view text = ReadShortString(record, field);
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Stores at most `Capacity` bytes of the text and zeros the rest of the field.
inline void WriteShortString(char* record, TextField field, const QByteArray& text)
{
    const int length = std::min<int>(int(text.size()), field.Capacity);
    record[field.Offset] = char(length);
    std::memcpy(record + field.Offset + 1, text.constData(), size_t(length));
    std::memset(record + field.Offset + 1 + length, 0, size_t(field.Capacity - length));
}

// The eight leading fields shared by the current and the old record (Title to Comment), read and
// written for either record type.
template <class Record>
void DecodeLeadingFields(const char* bytes, Record& r)
{
    r.Title = ReadShortStringBytes(bytes, kTitleField);
    r.OrigTitle = ReadShortStringBytes(bytes, kOrigTitleField);
    r.Genre = ReadShortStringBytes(bytes, kGenreField);
    r.Year = ReadShortStringBytes(bytes, kYearField);
    r.Country = ReadShortStringBytes(bytes, kCountryField);
    r.Format = ReadShortStringBytes(bytes, kFormatField);
    r.Media = static_cast<std::uint8_t>(bytes[kMediaOffset]);
    r.Comment = ReadShortStringBytes(bytes, kCommentField);
}

template <class Record>
void EncodeLeadingFields(const Record& r, char* out)
{
    WriteShortString(out, kTitleField, r.Title);
    WriteShortString(out, kOrigTitleField, r.OrigTitle);
    WriteShortString(out, kGenreField, r.Genre);
    WriteShortString(out, kYearField, r.Year);
    WriteShortString(out, kCountryField, r.Country);
    WriteShortString(out, kFormatField, r.Format);
    out[kMediaOffset] = char(r.Media);
    WriteShortString(out, kCommentField, r.Comment);
}

} // namespace kadrix
