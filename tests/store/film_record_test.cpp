// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rows/catalogue_rows.h"
#include "store/record/film_record.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// Where each text field lies in the stored record, written out independently of the codec.
struct StoredField {
    // Position of the field's length byte; the text follows it directly.
    int offset;
    // Most text bytes the field stores after its length byte, so the next field starts at offset +
    // 1 + capacity, e.g. Title 0 + 1 + 60 = 61.
    int capacity;
    // Pointer to member, so one table drives both filling and reading a TFilmRecord.
    QByteArray TFilmRecord::*member;
};

// Storage order, which differs from the display column order tested further down. The single byte
// at 190 between Format (169 + 21) and Comment is the media count, and the last field ends at 440
// + 1 + 10 = 451.
const StoredField kStoredFields[] = {
    {0, 60, &TFilmRecord::Title},         {61, 60, &TFilmRecord::OrigTitle},
    {122, 20, &TFilmRecord::Genre},       {143, 4, &TFilmRecord::Year},
    {148, 20, &TFilmRecord::Country},     {169, 20, &TFilmRecord::Format},
    {191, 60, &TFilmRecord::Comment},     {252, 20, &TFilmRecord::Director},
    {273, 60, &TFilmRecord::Actors},      {334, 20, &TFilmRecord::SQuality},
    {355, 20, &TFilmRecord::VQuality},    {376, 10, &TFilmRecord::Length},
    {387, 10, &TFilmRecord::Resolution},  {398, 20, &TFilmRecord::SFormat},
    {419, 20, &TFilmRecord::TransQuality}, {440, 10, &TFilmRecord::Size},
};
constexpr int kMediaOffset = 190;

// Copies exactly kFilmRecordSize bytes out of the encoded array, so the comparison covers the
// whole record, padding included.
QByteArray Bytes(const TFilmRecordBytes& record)
{
    return QByteArray(record.data(), kFilmRecordSize);
}

void PutText(QByteArray& record, int offset, const QByteArray& text)
{
    // The length byte is a char, so a text must be under 256 bytes. PutText does not check the
    // field's capacity, so callers keep texts within it.
    record[offset] = char(text.size());
    // Replacing as many bytes as are inserted overwrites in place and leaves the array's size
    // unchanged.
    record.replace(offset + 1, text.size(), text);
}

TEST(FilmRecord, EncodingPutsEachFieldAtItsOffset)
{
    const TFilmRecord film = Film("Матрица", "The Matrix", "DivX", 3);
    // The hand-built record starts zeroed and only the used bytes are written, so equality also
    // requires the encoder to leave unused capacity as zero bytes.
    QByteArray handBuilt(kFilmRecordSize, '\0');
    for (const StoredField& field : kStoredFields)
        PutText(handBuilt, field.offset, film.*field.member);
    handBuilt[kMediaOffset] = char(3);

    EXPECT_EQ(Bytes(EncodeFilmRecord(film)), handBuilt);
    // Decoding the hand-built bytes must give back the same film, which checks the layout in both
    // directions.
    EXPECT_EQ(DecodeFilmRecord(handBuilt.constData()), film);
}

TEST(FilmRecord, FieldsFilledToCapacitySurviveTheRoundTrip)
{
    TFilmRecord film;
    for (const StoredField& field : kStoredFields)
        film.*field.member = QByteArray(field.capacity, char(0xC0 + field.capacity % 32));
    // 255 is the largest media count a single byte holds.
    film.Media = 255;
    EXPECT_EQ(DecodeFilmRecord(EncodeFilmRecord(film).data()), film);
}

TEST(FilmRecord, EncodingKeepsATextOfCapacityWholeAndDropsFurtherCharacters)
{
    for (const StoredField& field : kStoredFields) {
        const QByteArray full(field.capacity, 'x');
        TFilmRecord film;
        film.*field.member = full;
        EXPECT_EQ(DecodeFilmRecord(EncodeFilmRecord(film).data()).*field.member, full)
            << "offset " << field.offset;
        // One byte past capacity must be dropped, leaving exactly the capacity bytes.
        film.*field.member = full + "y";
        EXPECT_EQ(DecodeFilmRecord(EncodeFilmRecord(film).data()).*field.member, full)
            << "offset " << field.offset;
    }
}

TEST(FilmRecord, LengthByteAboveCapacityReadsAsCapacity)
{
    TFilmRecord film = Film("", "The Matrix");
    film.Title = QByteArray(60, 'T');
    film.Year = "2001";
    QByteArray bytes = Bytes(EncodeFilmRecord(film));
    // A length byte larger than the capacity (200 against 60, 255 against 4) must be clamped
    // rather than read past the field.
    bytes[0] = char(200);
    bytes[143] = char(255);

    const TFilmRecord decoded = DecodeFilmRecord(bytes.constData());
    EXPECT_EQ(decoded.Title, QByteArray(60, 'T'));
    EXPECT_EQ(decoded.Year, QByteArray("2001"));
    // The field right after the title decoding intact shows the clamped read never spills into its
    // neighbour's bytes.
    EXPECT_EQ(decoded.OrigTitle, QByteArray("The Matrix"));
    // ColumnText reads a field straight from the raw bytes and must apply the same clamp as
    // DecodeFilmRecord.
    EXPECT_EQ(ColumnText(bytes.constData(), ColTitle), std::string_view(decoded.Title.constData(), 60));
    EXPECT_EQ(ColumnText(bytes.constData(), ColYear), "2001");
}

TEST(FilmRecord, MediaShowsAsDecimalText)
{
    // The bounds 0 and 255 and a two-digit value check the text has no padding or sign.
    const std::pair<int, const char*> cases[] = {{0, "0"}, {1, "1"}, {12, "12"}, {255, "255"}};
    for (const auto& [media, text] : cases) {
        const TFilmRecord film = Film("Фильм", "", "DVD", std::uint8_t(media));
        EXPECT_EQ(RecordToRow(film)[ColMedia], QByteArray(text));
        // The raw-byte reader and the row conversion must spell media the same way.
        EXPECT_EQ(ColumnText(EncodeFilmRecord(film).data(), ColMedia), text);
    }
}

TEST(FilmRecord, RecordIsDeletedOnlyWhenBothTitlesAreEmpty)
{
    struct Case {
        const char* title;
        const char* origTitle;
        bool deleted;
    };
    const Case cases[] = {
        {"", "", true},
        {"Матрица", "", false},
        {"", "The Matrix", false},
        {"Матрица", "The Matrix", false},
    };
    for (const Case& c : cases) {
        // The other fields stay filled: a deleted record is known by its titles alone.
        const TFilmRecord film = Film(c.title, c.origTitle);
        EXPECT_EQ(IsDeletedRecord(film), c.deleted) << c.title << "|" << c.origTitle;
        // Both overloads, on a record and on raw bytes, must agree.
        EXPECT_EQ(IsDeletedRecord(EncodeFilmRecord(film).data()), c.deleted) << c.title << "|" << c.origTitle;
    }
}

TEST(FilmRecord, RowShowsTheFieldsInDisplayColumnOrder)
{
    // The display order differs from storage: for example, Country comes before Year here but is
    // stored after it, and Media is checked apart as text.
    const std::pair<int, QByteArray TFilmRecord::*> columns[] = {
        {ColTitle, &TFilmRecord::Title},           {ColOrigTitle, &TFilmRecord::OrigTitle},
        {ColGenre, &TFilmRecord::Genre},           {ColCountry, &TFilmRecord::Country},
        {ColYear, &TFilmRecord::Year},             {ColFormat, &TFilmRecord::Format},
        {ColActors, &TFilmRecord::Actors},         {ColDirector, &TFilmRecord::Director},
        {ColLength, &TFilmRecord::Length},         {ColVQuality, &TFilmRecord::VQuality},
        {ColSQuality, &TFilmRecord::SQuality},     {ColTransQuality, &TFilmRecord::TransQuality},
        {ColSize, &TFilmRecord::Size},             {ColResolution, &TFilmRecord::Resolution},
        {ColSFormat, &TFilmRecord::SFormat},       {ColComment, &TFilmRecord::Comment},
    };
    const TFilmRecord film = Film("Матрица", "The Matrix", "DivX", 2);
    const TFilmRow row = RecordToRow(film);
    for (const auto& [column, member] : columns)
        EXPECT_EQ(row[size_t(column)], film.*member) << "column " << column;
    EXPECT_EQ(row[ColMedia], QByteArray("2"));

    TCatalogueRows rows;
    rows.Append(film);
    // A row read back from TCatalogueRows must equal the direct conversion, and RowToRecord must
    // invert RecordToRow.
    EXPECT_EQ(rows.Row(0), row);
    EXPECT_EQ(RowToRecord(row), film);
}

TEST(FilmRecord, ColumnCaptionsAreTheTableHeaders)
{
    // Indexed by column number, so this array fixes the order of the headers as well as their
    // texts.
    const char* captions[kColumnCount] = {
        "Русское название", "Оригинальное название", "Жанр", "Страна", "Год", "Формат",
        "Носителей", "Актеры", "Режиссер", "Длина", "Качество видео", "Качество звука",
        "Качество перевода", "Размер", "Разрешение видео", "Формат звука", "Комментарий",
    };
    for (int column = 0; column < kColumnCount; ++column)
        EXPECT_EQ(ColumnCaption(column), W(captions[column])) << "column " << column;
}

TEST(FilmRecord, MediaTextReadsAsItsDecimalValue)
{
    // Empty or non-digit text reads as 0 rather than failing.
    const std::pair<const char*, int> cases[] = {{"0", 0}, {"7", 7}, {"255", 255}, {"", 0}, {"abc", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MediaFromText(text), value) << text;
}

} // namespace
} // namespace kadrix
