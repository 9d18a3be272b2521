// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading and writing the stored fields of a film record, placed as kFilmFields says. The old
// 252-byte record is the first eight fields of the same layout.
#include "store/record/film_record.h"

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

constexpr TextField StoredText(const TFilmField& field)
{
    return TextField{field.Offset, field.Capacity};
}

// The text field behind each display column; the media column has none and is marked by a
// capacity of 0.
constexpr std::array<TextField, kColumnCount> kColumnFields = [] {
    std::array<TextField, kColumnCount> fields{};
    for (const TFilmField& field : kFilmFields)
        fields[size_t(field.Shown)] = StoredText(field);
    return fields;
}();

constexpr TextField kTitleField = kColumnFields[ColTitle];
constexpr TextField kOrigTitleField = kColumnFields[ColOrigTitle];
constexpr int kMediaOffset = kColumnFields[ColMedia].Offset;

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

// The first `count` fields of kFilmFields read into, or written from, a record (the old record
// is the first eight).
inline void DecodeFields(const char* bytes, int count, TFilmRecord& r)
{
    for (int i = 0; i < count; ++i) {
        const TFilmField& field = kFilmFields[size_t(i)];
        if (field.IsMedia())
            r.Media = static_cast<std::uint8_t>(bytes[field.Offset]);
        else
            r.*field.Text = ReadShortStringBytes(bytes, StoredText(field));
    }
}

inline void EncodeFields(const TFilmRecord& r, int count, char* out)
{
    for (int i = 0; i < count; ++i) {
        const TFilmField& field = kFilmFields[size_t(i)];
        if (field.IsMedia())
            out[field.Offset] = char(r.Media);
        else
            WriteShortString(out, StoredText(field), r.*field.Text);
    }
}

} // namespace kadrix
