// SPDX-License-Identifier: GPL-3.0-or-later
// Lists LibreOffice Calc itself saved from a sheet with Russian headers (tests/import/fixtures,
// made by make-fixtures.sh there): read in the encoding detected, mapped by their headers, and
// planned as the films they hold.
#include "import/list_import.h"

#include "store/record/cp1251.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace kadrix {
namespace {

// Builds the record one sheet row should become: every text passes through Cp1251 into stored
// bytes, and the country is picked by title rather than passed in, "Россия" for "Брат" and "СССР"
// for the other films.
TFilmRecord Expected(const char* title, const char* origTitle, const char* genre, const char* year, const char* director,
                     std::uint8_t media, const char* length, const char* size, const char* comment)
{
    TFilmRecord film;
    film.Title = Cp1251(title);
    film.OrigTitle = Cp1251(origTitle);
    film.Genre = Cp1251(genre);
    film.Year = Cp1251(year);
    film.Country = Cp1251(std::string_view(title) == "Брат" ? "Россия" : "СССР");
    film.Director = Cp1251(director);
    film.Media = media;
    film.Length = Cp1251(length);
    film.Size = Cp1251(size);
    film.Comment = Cp1251(comment);
    return film;
}

TEST(CalcLists, ASheetSavedByLibreOfficeInEitherEncodingGivesTheFilmsItHolds)
{
    // Kept in the sheets' row order, because the loop below compares the planned records to these
    // by index; both files must give the same four.
    const std::vector<TFilmRecord> films = {
        Expected("Сталкер", "Stalker", "драма", "1979", "Андрей Тарковский", 2, "163 мин", "1,4 ГБ",
                 "по «Пикнику на обочине»"),
        Expected("Ирония судьбы, или С лёгким паром!", "", "комедия", "1975", "Эльдар Рязанов", 1, "184 мин", "700 МБ",
                 "смотреть 31 декабря; каждый год"),
        Expected("Брат", "", "криминал", "1997", "Алексей Балабанов", 1, "1:36:00", "0700", "цитата: \"Сила в правде\""),
        Expected("Кин-дза-дза!", "", "фантастика", "1986", "Георгий Данелия", 1, "135 мин", "2,5", "две строки: Ку!"),   // its line break as one space
    };
    // Each file is paired with the encoding detection must report for it, while the detected
    // value, not this one, drives the reading.
    const struct {
        const char* file;
        TextEncoding encoding;
    } lists[] = {{"calc-utf8.csv", TextEncoding::Utf8}, {"calc-windows-1251.csv", TextEncoding::Windows1251}};
    for (const auto& list : lists) {
        SCOPED_TRACE(list.file);
        TListImport::Opened opened = TListImport::Open(QStringLiteral(KADRIX_IMPORT_FIXTURES "/") + list.file);
        ASSERT_TRUE(opened.Ok) << opened.Reason.toStdString();
        TListChoices choices;
        // The encoding is set first because DetectSeparator takes it as an argument.
        choices.Encoding = opened.List.DetectedEncoding().Encoding;
        EXPECT_EQ(choices.Encoding, list.encoding);
        choices.Separator = opened.List.DetectedSeparator(choices.Encoding);
        EXPECT_EQ(choices.Separator, QLatin1Char(';'));
        // An empty catalogue, so no row is left out as a film already there.
        const TListReading reading = opened.List.Whole(choices, TCatalogueRows());
        ASSERT_EQ(reading.Problem, CsvProblem::None);
        EXPECT_TRUE(LooksLikeHeader(reading.FirstRow));
        ASSERT_EQ(size_t(reading.Plan.Films.Count()), films.size());
        // Comparing encoded records catches a difference in any stored byte of any field, and the
        // index names the film that differs.
        for (size_t i = 0; i < films.size(); ++i)
            EXPECT_EQ(reading.Plan.Films.Record(int(i)), EncodeFilmRecord(films[i])) << i;
        // Zero here means every text fits its field and every character, «» and ё among them, is
        // one the code page holds.
        EXPECT_EQ(reading.Plan.CutFields, 0);
        EXPECT_EQ(reading.Plan.UnstorableCharacters, 0);
    }
}

} // namespace
} // namespace kadrix
