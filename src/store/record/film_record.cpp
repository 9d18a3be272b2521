// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/record/film_record.h"

#include "store/record/cp1251.h"
#include "store/record/record_layout.h"

#include <QByteArray>

namespace kadrix {

namespace {

// "0" to "255": the media column's texts, kept so a column text is always a view.
const std::array<QByteArray, 256>& mediaTexts()
{
    // Built once. Each QByteArray lives for the whole run, so the views MediaText hands out stay
    // valid.
    static const std::array<QByteArray, 256> texts = [] {
        std::array<QByteArray, 256> t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = QByteArray::number(i);
        return t;
    }();
    return texts;
}

} // namespace

// Compares field by field in kFilmFields order: Media as a number, texts through their member
// pointers. Texts longer than their capacity are compared in full, not as encoding would cut them.
bool TFilmRecord::operator==(const TFilmRecord& o) const
{
    for (const TFilmField& field : kFilmFields) {
        if (field.IsMedia() ? Media != o.Media : this->*field.Text != o.*field.Text)
            return false;
    }
    return true;
}

TFilmRecord DecodeFilmRecord(const char* bytes)
{
    TFilmRecord r;
    // `bytes` must hold all kFilmRecordSize bytes; every one of the seventeen fields is read.
    DecodeFields(bytes, kColumnCount, r);
    return r;
}

TFilmRecordBytes EncodeFilmRecord(const TFilmRecord& r)
{
    // Zero-initialised first, then every field is written. A shorter text leaves zeros after it.
    TFilmRecordBytes bytes{};
    EncodeFields(r, kColumnCount, bytes.data());
    return bytes;
}

bool IsDeletedRecord(const TFilmRecord& record)
{
    return record.Title.isEmpty() && record.OrigTitle.isEmpty();
}

bool IsDeletedRecord(const char* bytes)
{
    // Only the two length bytes are checked. A zero length byte decodes to an empty text, so this
    // agrees with the decoded overload.
    return bytes[kTitleField.Offset] == 0 && bytes[kOrigTitleField.Offset] == 0;
}

TFilmRow RecordToRow(const TFilmRecord& r)
{
    TFilmRow row;
    for (const TFilmField& field : kFilmFields)
        row[size_t(field.Shown)] = field.IsMedia() ? mediaTexts()[r.Media] : r.*field.Text;
    return row;
}

TFilmRecord RowToRecord(const TFilmRow& row)
{
    TFilmRecord r;
    for (const TFilmField& field : kFilmFields) {
        const QByteArray& text = row[size_t(field.Shown)];
        if (field.IsMedia())
            r.Media = std::uint8_t(MediaFromText(text));
        else
            r.*field.Text = text;
    }
    return r;
}

std::string_view ColumnText(const char* bytes, int column)
{
    // `column` must be 0 to 16; nothing checks it. A capacity of 0 marks the media column.
    const TextField field = kColumnFields[size_t(column)];
    if (field.Capacity == 0)
        return MediaText(static_cast<unsigned char>(bytes[field.Offset]));
    return ReadShortString(bytes, field);
}

std::string_view MediaText(std::uint8_t media)
{
    const QByteArray& text = mediaTexts()[media];
    return std::string_view(text.constData(), size_t(text.size()));
}

int MediaFromText(const QByteArray& text)
{
    bool ok = false;
    // The whole text must be a base-10 number: "12a" and an empty text both give 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

const std::array<QByteArray, kColumnCount>& ColumnCaptions()
{
    // Captions are converted once from their UTF-8 literals to Windows-1251 and indexed by display
    // column.
    static const std::array<QByteArray, kColumnCount> captions = [] {
        std::array<QByteArray, kColumnCount> texts;
        for (const TFilmField& field : kFilmFields)
            texts[size_t(field.Shown)] = Cp1251(field.Caption);
        return texts;
    }();
    return captions;
}

const QByteArray& ColumnCaption(int column)
{
    return ColumnCaptions()[size_t(column)];
}

} // namespace kadrix
