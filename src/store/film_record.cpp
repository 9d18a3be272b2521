/*
 * Converts one film between its 451-byte stored form, the TFilmRecord value and the seventeen-text
 * display row. Decoding and encoding handle the first fields through DecodeLeadingFields and
 * EncodeLeadingFields and the other nine as short strings here. RecordToRow and RowToRecord move
 * texts between record fields and Column slots, whose order differs from the record's field order.
 * ColumnText reads a single column straight from the stored bytes without building a record. The
 * media value is the one number among the columns, so it is shown through a fixed table of decimal
 * texts that lives for the whole run.
 */
#include "store/film_record.h"

#include "store/cp1251.h"
#include "store/record_layout.h"

#include <QByteArray>

namespace kadrix {

namespace {

// "0" to "255": the media column's texts, kept so a column text is always a view.
const std::array<QByteArray, 256>& mediaTexts()
{
    // One QByteArray per possible byte value, so both RecordToRow and MediaText can hand out a
    // text for any media value without formatting it each time.
    static const std::array<QByteArray, 256> texts = [] {
        std::array<QByteArray, 256> t;
        for (int i = 0; i < 256; ++i)
            t[size_t(i)] = QByteArray::number(i);
        return t;
    }();
    return texts;
}

} // namespace

bool TFilmRecord::operator==(const TFilmRecord& o) const
{
    // All seventeen fields are compared, Media as a number and the rest as exact bytes, so
    // differing case counts as a difference.
    return Title == o.Title && OrigTitle == o.OrigTitle && Genre == o.Genre && Year == o.Year
        && Country == o.Country && Format == o.Format && Media == o.Media && Comment == o.Comment
        && Director == o.Director && Actors == o.Actors && SQuality == o.SQuality
        && VQuality == o.VQuality && Length == o.Length && Resolution == o.Resolution
        && SFormat == o.SFormat && TransQuality == o.TransQuality && Size == o.Size;
}

TFilmRecord DecodeFilmRecord(const char* bytes)
{
    TFilmRecord r;
    // The fields before Director come from DecodeLeadingFields. The nine below are read one by one
    // with their field descriptors.
    DecodeLeadingFields(bytes, r);
    r.Director = ReadShortStringBytes(bytes, kDirectorField);
    r.Actors = ReadShortStringBytes(bytes, kActorsField);
    r.SQuality = ReadShortStringBytes(bytes, kSQualityField);
    r.VQuality = ReadShortStringBytes(bytes, kVQualityField);
    r.Length = ReadShortStringBytes(bytes, kLengthField);
    r.Resolution = ReadShortStringBytes(bytes, kResolutionField);
    r.SFormat = ReadShortStringBytes(bytes, kSFormatField);
    r.TransQuality = ReadShortStringBytes(bytes, kTransQualityField);
    r.Size = ReadShortStringBytes(bytes, kSizeField);
    return r;
}

TFilmRecordBytes EncodeFilmRecord(const TFilmRecord& r)
{
    // The value-initialised array starts all 451 bytes at zero, so any byte the writers leave
    // untouched stays zero in the file.
    TFilmRecordBytes bytes{};
    char* out = bytes.data();
    EncodeLeadingFields(r, out);
    WriteShortString(out, kDirectorField, r.Director);
    WriteShortString(out, kActorsField, r.Actors);
    WriteShortString(out, kSQualityField, r.SQuality);
    WriteShortString(out, kVQualityField, r.VQuality);
    WriteShortString(out, kLengthField, r.Length);
    WriteShortString(out, kResolutionField, r.Resolution);
    WriteShortString(out, kSFormatField, r.SFormat);
    WriteShortString(out, kTransQualityField, r.TransQuality);
    WriteShortString(out, kSizeField, r.Size);
    return bytes;
}

bool IsDeletedRecord(const TFilmRecord& record)
{
    return record.Title.isEmpty() && record.OrigTitle.isEmpty();
}

bool IsDeletedRecord(const char* bytes)
{
    // Checks the first byte at each title field's offset, with no decoding, so the deleted state
    // can be tested on raw file bytes.
    return bytes[kTitleField.Offset] == 0 && bytes[kOrigTitleField.Offset] == 0;
}

TFilmRow RecordToRow(const TFilmRecord& r)
{
    TFilmRow row;
    row[ColTitle] = r.Title;
    row[ColOrigTitle] = r.OrigTitle;
    row[ColGenre] = r.Genre;
    row[ColCountry] = r.Country;
    row[ColYear] = r.Year;
    row[ColFormat] = r.Format;
    // Media is indexed directly by its byte value; 7 becomes the text "7".
    row[ColMedia] = mediaTexts()[r.Media];
    row[ColActors] = r.Actors;
    row[ColDirector] = r.Director;
    row[ColLength] = r.Length;
    row[ColVQuality] = r.VQuality;
    row[ColSQuality] = r.SQuality;
    row[ColTransQuality] = r.TransQuality;
    row[ColSize] = r.Size;
    row[ColResolution] = r.Resolution;
    row[ColSFormat] = r.SFormat;
    row[ColComment] = r.Comment;
    return row;
}

TFilmRecord RowToRecord(const TFilmRow& row)
{
    TFilmRecord r;
    r.Title = row[ColTitle];
    r.OrigTitle = row[ColOrigTitle];
    r.Genre = row[ColGenre];
    r.Country = row[ColCountry];
    r.Year = row[ColYear];
    r.Format = row[ColFormat];
    // A non-number becomes 0. A number beyond a byte keeps only its low byte through the uint8_t
    // cast, so "300" becomes 44.
    r.Media = std::uint8_t(MediaFromText(row[ColMedia]));
    r.Actors = row[ColActors];
    r.Director = row[ColDirector];
    r.Length = row[ColLength];
    r.VQuality = row[ColVQuality];
    r.SQuality = row[ColSQuality];
    r.TransQuality = row[ColTransQuality];
    r.Size = row[ColSize];
    r.Resolution = row[ColResolution];
    r.SFormat = row[ColSFormat];
    r.Comment = row[ColComment];
    return r;
}

std::string_view ColumnText(const char* bytes, int column)
{
    // The field is looked up by display column, so the column must lie in 0 to 16.
    const TextField field = kColumnFields[size_t(column)];
    // A field of capacity zero is read as a single value byte and shown through MediaText; every
    // other field is read as a short string in place.
    if (field.Capacity == 0)
        return MediaText(static_cast<unsigned char>(bytes[field.Offset]));
    return ReadShortString(bytes, field);
}

std::string_view MediaText(std::uint8_t media)
{
    const QByteArray& text = mediaTexts()[media];
    // The view points into the static table, so it stays valid after the caller's bytes are gone.
    return std::string_view(text.constData(), size_t(text.size()));
}

int MediaFromText(const QByteArray& text)
{
    bool ok = false;
    // Base 10 only, so "0x10" or "12a" fail and give 0.
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

const std::array<QByteArray, kColumnCount>& ColumnCaptions()
{
    // The captions are listed in Column order, so ColumnCaption(ColGenre) gives the genre caption.
    static const std::array<QByteArray, kColumnCount> captions = {
        Cp1251("Русское название"), Cp1251("Оригинальное название"), Cp1251("Жанр"),
        Cp1251("Страна"), Cp1251("Год"), Cp1251("Формат"), Cp1251("Носителей"),
        Cp1251("Актеры"), Cp1251("Режиссер"), Cp1251("Длина"), Cp1251("Качество видео"),
        Cp1251("Качество звука"), Cp1251("Качество перевода"), Cp1251("Размер"),
        Cp1251("Разрешение видео"), Cp1251("Формат звука"), Cp1251("Комментарий"),
    };
    return captions;
}

const QByteArray& ColumnCaption(int column)
{
    return ColumnCaptions()[size_t(column)];
}

} // namespace kadrix
