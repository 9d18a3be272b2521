// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of a list mapped onto the fields by their headers, the header row told from a film,
// and the plan of an import: texts cut to their fields in Windows-1251 bytes, characters the code
// page cannot hold, films already in the catalogue, media counts and rows that are no films.
#include "import/film_import.h"

#include "store/record/cp1251.h"
#include "support/film_builders.h"

#include <gtest/gtest.h>

#include <string>

namespace kadrix {
namespace {

using test::Film;
using test::W;

// The source literals are UTF-8, so every test text goes through here to become a QString.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QStringList Cells(std::initializer_list<const char*> utf8)
{
    QStringList cells;
    for (const char* cell : utf8)
        cells.append(U(cell));
    return cells;
}

// Films are appended in the order given, so the catalogue's rows follow the list.
TCatalogueRows Catalogue(const QList<TFilmRecord>& films)
{
    TCatalogueRows rows;
    for (const TFilmRecord& film : films)
        rows.Append(film);
    return rows;
}

// The list's cells for a film, one column per display column, texts as the person would see them.
QStringList CellsOf(const TFilmRecord& film)
{
    // Going through the same conversion the table shows lets a test row be built from a record
    // and, once imported, be compared with it byte for byte.
    QStringList cells;
    for (const QByteArray& text : RecordToRow(film))
        cells.append(Cp1251ToQString(text));
    return cells;
}

// A mapping of the seventeen display columns onto their own fields.
QList<int> EveryColumn()
{
    // Column i maps to field i; this works because display column numbers are the field numbers
    // MapColumns returns, as the check of the program's own captions shows.
    QList<int> mapping;
    for (int column = 0; column < kColumnCount; ++column)
        mapping.append(column);
    return mapping;
}

// Without a header the first row is numbered 1 and read as a film.
TImportOptions Options(QList<int> mapping, bool header = false)
{
    TImportOptions options;
    options.Mapping = std::move(mapping);
    options.FirstRowIsHeader = header;
    return options;
}

std::string Utf8(const QString& text)
{
    return text.toStdString();
}

// Every field must be named by its caption, by that caption in upper case, and by the caption the
// table shows.
TEST(FieldNamedBy, KadrixsCaptionsInAnyLetterCaseAndCommonNamesNameTheirFields)
{
    for (const TFilmField& field : kFilmFields) {
        const QString caption = U(field.Caption);
        EXPECT_EQ(FieldNamedBy(caption), field.Shown) << field.Caption;
        EXPECT_EQ(FieldNamedBy(caption.toUpper()), field.Shown) << field.Caption;
        EXPECT_EQ(FieldNamedBy(Cp1251ToQString(ColumnCaption(field.Shown))), field.Shown) << field.Caption;
    }
    const struct {
        const char* Header;
        int Field;
    } cases[] = {
        {"  русское   НАЗВАНИЕ\t", ColTitle},
        {"\xEF\xBB\xBFРусское название", ColTitle},   // a byte-order mark left before it
        {"Режиссёр", ColDirector},
        {"РЕЖИССЁР", ColDirector},
        {"Актёры", ColActors},
        {"Название", ColTitle},
        {"В ролях", ColActors},
        {"Продолжительность", ColLength},
        {"Длительность", ColLength},
        {"Кол-во носителей", ColMedia},
        {"Кол-во дисков", ColMedia},
        {"КОЛ-ВО ДИСКОВ", ColMedia},
        {"Количество дисков", ColMedia},
        {"Дисков", ColMedia},
        {"Title", ColTitle},
        {"name", ColTitle},
        {"Russian title", ColTitle},
        {"ORIGINAL TITLE", ColOrigTitle},
        {"original_title", ColOrigTitle},
        {"Genre", ColGenre},
        {"Country", ColCountry},
        {"Year", ColYear},
        {"Format", ColFormat},
        {"Media", ColMedia},
        {"Discs", ColMedia},
        {"Disks", ColMedia},
        {"Comment", ColComment},
        {"Notes", ColComment},
        {"Director", ColDirector},
        {"Actors", ColActors},
        {"Cast", ColActors},
        {"Starring", ColActors},
        {"Audio quality", ColSQuality},
        {"Sound Quality", ColSQuality},
        {"Video quality", ColVQuality},
        {"Length", ColLength},
        {"Runtime", ColLength},
        {"Duration", ColLength},
        {"Resolution", ColResolution},
        {"Audio format", ColSFormat},
        {"Sound format", ColSFormat},
        {"Translation quality", ColTransQuality},
        {"Size", ColSize},
        {"File size", ColSize},
        {"", kNotLoaded},
        {"ID", kNotLoaded},
        {"Rating", kNotLoaded},
        {"Русское", kNotLoaded},
        {"Titles of films", kNotLoaded},
        {"Год выпуска фильма", kNotLoaded},
    };
    // Headers match after trimming, collapsing inner runs of white space, dropping a leading UTF-8
    // mark and ignoring case; a word missing or added, as in "Русское" or "Год выпуска фильма",
    // names nothing.
    for (const auto& c : cases)
        EXPECT_EQ(FieldNamedBy(U(c.Header)), c.Field) << c.Header;
}

// A later column naming a field already taken is not loaded, even in another spelling: "режиссёр"
// after "Режиссер", "Year" after "Год".
TEST(MapColumns, GivesEachFieldToTheFirstColumnNamingIt)
{
    const struct {
        QStringList Header;
        QList<int> Mapping;
    } cases[] = {
        {Cells({"Title", "ID", "Название", "Год", "Year", "Комментарий", "Notes"}),
         {ColTitle, kNotLoaded, kNotLoaded, ColYear, kNotLoaded, ColComment, kNotLoaded}},
        {Cells({"Режиссер", "режиссёр", "Director"}), {ColDirector, kNotLoaded, kNotLoaded}},
        {Cells({"", "Rating"}), {kNotLoaded, kNotLoaded}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MapColumns(c.Header), c.Mapping) << Utf8(c.Header.join(';'));

    QStringList captions;
    for (const QByteArray& caption : ColumnCaptions())
        captions.append(Cp1251ToQString(caption));
    // The program's own export captions must map every column back to its own field.
    EXPECT_EQ(MapColumns(captions), EveryColumn()) << "Kadrix's own export maps every column back";
}

// A row is a header when some cell names a field and no cell holds what looks like data: a year, a
// resolution such as 720x576, a size, a length or a media count, even beside a caption. Cells
// naming nothing, such as "ID" or "IMDb", do not stop it, and an empty row is no header.
TEST(LooksLikeHeader, ARowNamingAFieldWithoutDataIsAHeader)
{
    QStringList captions;
    for (const QByteArray& caption : ColumnCaptions())
        captions.append(Cp1251ToQString(caption));
    const struct {
        const char* What;
        QStringList Row;
        bool Header;
    } cases[] = {
        {"Kadrix's own export", captions, true},
        {"a spreadsheet's English header", Cells({"Title", "Year", "Genre", "Director", "Rating"}), true},
        {"unknown columns beside a known one", Cells({"ID", "Название", "IMDb", ""}), true},
        {"a film with its year", Cells({"Матрица", "The Matrix", "Фантастика", "1999"}), false},
        {"a film without numbers", Cells({"Брат", "", "Драма", "", "Россия"}), false},
        {"a film titled like a caption, with its year", Cells({"Жанр", "", "Драма", "2005"}), false},
        {"a caption beside a resolution", Cells({"Разрешение видео", "720x576"}), false},
        {"a caption beside a size", Cells({"Size", "700 MB"}), false},
        {"a caption beside a length", Cells({"Длина", "1:45"}), false},
        {"a caption beside a size in Russian", Cells({"Размер", "1,4 ГБ"}), false},
        {"a caption beside a media count", Cells({"Title", " 2 "}), false},
        {"a film whose title begins with a number", Cells({"9 рота", "", "Драма"}), false},
        {"an empty row", Cells({"", ""}), false},
        {"no cells", {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeHeader(c.Row), c.Header) << c.What;
}

// Without a header columns are mapped by what they hold: only the first text column is loaded, as
// the title or the original title by its alphabet; a column of years from 1880 to 2100 fills Year
// and a second such column is not loaded; whole numbers up to 20 are the media count; lengths and
// sizes are read in several spellings, and one odd cell among five does not stop a column.
TEST(GuessColumns, AListWithoutAHeaderRowIsMappedByWhatItsColumnsHold)
{
    const struct {
        const char* What;
        const char* List;
        QList<int> Mapping;
    } cases[] = {
        {"a Russian title, a year and a director", "Кин-дза-дза!;1986;Георгий Данелия\nБрат;1997;Алексей Балабанов",
         {ColTitle, ColYear, kNotLoaded}},
        {"a Latin title, media, a length and a size", "The Matrix;1999;2;2:16;4,7 ГБ\nAlien;1979;1;1:57:00;700 MB",
         {ColOrigTitle, ColYear, ColMedia, ColLength, ColSize}},
        {"lengths in words and sizes without a space", "96 мин;Брат;1997;1.4GB\n1 ч 36 мин;Сталкер;1979;700mb\n"
                                                       "100 min;Зеркало;1975;2 Гб",
         {ColLength, ColTitle, ColYear, ColSize}},
        {"the first text column is the title, by its alphabet", "1;Сталкер;Stalker\n2;Солярис;Solaris",
         {ColMedia, ColTitle, kNotLoaded}},
        {"a Latin title column with a few Russian titles", "Stalker;1979\nThe Mirror;1975\nБрат;1997\nSolaris;1972",
         {ColOrigTitle, ColYear}},
        {"a stray note among years", "Асса;1987\nБрат;1997\nИгла;н/д\nСталкер;1979\nЗеркало;1975",
         {ColTitle, ColYear}},
        {"a second column of years, and numbers that are no count", "Асса;1987;1988;120\nБрат;1997;1997;96",
         {ColTitle, ColYear, kNotLoaded, kNotLoaded}},
        {"a resolution, an empty column and a column of marks", "Асса;720x576;;+\nБрат;640x480;;-",
         {ColTitle, kNotLoaded, kNotLoaded, kNotLoaded}},
        {"years outside 1880 to 2100", "Асса;1879\nБрат;2101", {ColTitle, kNotLoaded}},
        {"counts over 20", "Асса;21\nБрат;3", {ColTitle, kNotLoaded}},
        {"one column of titles", "Сталкер\nЗеркало", {ColTitle}},
    };
    for (const auto& c : cases) {
        const TCsvTable table = ParseCsv(U(c.List), QLatin1Char(';'));
        EXPECT_EQ(GuessColumns(table, table.MostCells()), c.Mapping) << c.What;
    }
}

// One leading apostrophe is taken off only when what follows it, past any further apostrophes,
// starts with =, +, -, @, tab or CR; "'x", a lone "'" or "''", and an apostrophe after a space
// stay as they are.
TEST(UnguardedCell, TakesOffExactlyTheApostropheTheCsvWriterPutBeforeAFormula)
{
    const struct {
        const char* Cell;
        const char* Text;
    } cases[] = {
        {"'=1+1", "=1+1"},    {"'+1", "+1"},   {"'-1", "-1"},       {"'@SUM(A1)", "@SUM(A1)"},
        {"'\tx", "\tx"},      {"'\rx", "\rx"}, {"''=x", "'=x"},     {"'''-x", "''-x"},
        {"=1+1", "=1+1"},     {"'x", "'x"},    {"'", "'"},          {"''", "''"},
        {"x'=1", "x'=1"},     {" '=1", " '=1"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnguardedCell(U(c.Cell)), U(c.Text)) << c.Cell;
}

// Cells are measured in Windows-1251 bytes, one per Cyrillic letter, so a title holds 60 letters
// whose UTF-8 would take 120 bytes. The cases give the other capacities: genre 20, year 4, length
// 10 ("1 час 45 м").
TEST(PlanImport, CutsEachTextToItsFieldInWindows1251Bytes)
{
    const QString sixty = QString(60, QChar(0x0416));   // Ж, one byte in Windows-1251 and two in UTF-8
    const struct {
        const char* What;
        int Field;
        QString Cell;
        QByteArray Stored;
        bool Cut;
    } cases[] = {
        {"a title at its capacity", ColTitle, sixty, QByteArray(60, '\xC6'), false},
        {"a title one letter over", ColTitle, sixty + U("Я"), QByteArray(60, '\xC6'), true},
        {"a genre at its capacity", ColGenre, QString(20, QChar(0x0451)), QByteArray(20, '\xB8'), false},
        {"a genre over", ColGenre, U("Фантастика, приключения"), W("Фантастика, приключе"), true},
        {"a year of five digits", ColYear, U("19999"), "1999", true},
        {"a length", ColLength, U("1 час 45 минут"), W("1 час 45 м"), true},
        {"a size", ColSize, U("700"), "700", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The first cell fills the original title so the row is a film, and with no header that
        // row is number 1.
        QList<int> mapping{ColOrigTitle, c.Field};
        const TImportPlan plan = PlanImport({Cells({"Original"}) + QStringList{c.Cell}}, Options(mapping), {});
        ASSERT_EQ(plan.Films.Count(), 1);
        const TFilmRecord film = plan.Films.Film(0);
        // Finds the member holding the field under test by matching its display column.
        const QByteArray TFilmRecord::*text = nullptr;
        for (const TFilmField& field : kFilmFields) {
            if (field.Shown == c.Field)
                text = field.Text;
        }
        EXPECT_EQ(film.*text, c.Stored);
        EXPECT_EQ(plan.CutFields, c.Cut ? 1 : 0);
        EXPECT_EQ(plan.CutRows, c.Cut ? QList<int>{1} : QList<int>{});
    }
}

// Three cut fields over two rows: row 2 is cut twice but listed once, and rows are numbered with
// the header as row 1.
TEST(PlanImport, CountsEachCutFieldAndListsTheRowsWithCuts)
{
    const QString over = QString(70, QChar(0x0416));
    const QList<QStringList> rows = {
        Cells({"Русское название", "Оригинальное название", "Комментарий"}),
        {over, U("fits"), over},
        {U("Короткое"), U("short"), U("")},
        {U("Ещё"), over, U("")},
    };
    const TImportPlan plan = PlanImport(rows, Options({ColTitle, ColOrigTitle, ColComment}, true), {});
    EXPECT_EQ(plan.Films.Count(), 3);
    EXPECT_EQ(plan.FilmRows, (QList<int>{2, 3, 4}));
    EXPECT_EQ(plan.CutFields, 3);
    EXPECT_EQ(plan.CutRows, (QList<int>{2, 4}));
}

TEST(PlanImport, CharactersWindows1251CannotHoldAreReplacedOrTheirFilmsLeftOut)
{
    const QList<QStringList> rows = {
        Cells({"Ζορμπάς", "Zorba 😀"}),     // Greek, and an emoji that is one character
        Cells({"Брат", "Brother"}),
        Cells({"Амели", "Le Fabuleux Destin d’Amélie 😀"}),
        Cells({"Ёжик", "Ёжик в тумане"}),
    };
    const struct {
        UnstorableChoice Choice;
        std::vector<QByteArray> Titles;   // of the films planned, with their original titles
        std::vector<QByteArray> OrigTitles;
        int Skipped;
    } cases[] = {
        {UnstorableChoice::Replace,
         {"???????", W("Брат"), W("Амели"), W("Ёжик")},
         {"Zorba ?", "Brother", W("Le Fabuleux Destin d’Am?lie ?"), W("Ёжик в тумане")},
         0},
        {UnstorableChoice::SkipFilm, {W("Брат"), W("Ёжик")}, {"Brother", W("Ёжик в тумане")}, 2},
    };
    // Replace puts one "?" for each character, the emoji too although it is two UTF-16 units;
    // SkipFilm leaves out rows 1 and 3 whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Choice));
        TImportOptions options = Options({ColTitle, ColOrigTitle});
        options.Unstorable = c.Choice;
        const TImportPlan plan = PlanImport(rows, options, {});
        ASSERT_EQ(size_t(plan.Films.Count()), c.Titles.size());
        for (size_t i = 0; i < c.Titles.size(); ++i) {
            EXPECT_EQ(plan.Films.Film(int(i)).Title, c.Titles[i]) << i;
            EXPECT_EQ(plan.Films.Film(int(i)).OrigTitle, c.OrigTitles[i]) << i;
        }
        // The counts are the same for both choices: seven Greek letters and the emoji in row 1, é
        // and the emoji in row 3, ten in all; the emoji, met twice, is listed once, and ’ is not
        // counted because the code page holds it.
        EXPECT_EQ(plan.UnstorableCharacters, 7 + 1 + 2);
        EXPECT_EQ(plan.UnstorableList, U("Ζορμπάς😀é"));
        EXPECT_EQ(plan.UnstorableRows, (QList<int>{1, 3}));
        EXPECT_EQ(plan.SkippedForCharacters, c.Skipped);
    }
}

// The title fills its 60 bytes with Ж, so the emoji and α lie past the cut: they are neither
// counted nor replaced, and even SkipFilm keeps the film.
TEST(PlanImport, CharactersBeyondAFieldsCapacityAreCutNotCounted)
{
    const QString title = QString(60, QChar(0x0416)) + U("😀α");
    for (const UnstorableChoice choice : {UnstorableChoice::Replace, UnstorableChoice::SkipFilm}) {
        TImportOptions options = Options({ColTitle});
        options.Unstorable = choice;
        const TImportPlan plan = PlanImport({{title}}, options, {});
        ASSERT_EQ(plan.Films.Count(), 1);
        EXPECT_EQ(plan.Films.Film(0).Title, QByteArray(60, '\xC6'));
        EXPECT_EQ(plan.UnstorableCharacters, 0);
        EXPECT_EQ(plan.CutRows, QList<int>{1});
    }
}

TEST(PlanImport, FilmsAlreadyInTheCatalogueAreLeftOutUnlessAskedFor)
{
    TFilmRecord kept = Film("Матрица", "The Matrix", "DVD", 2);
    // A title at full capacity, so a longer title from the list can equal it only after the cut.
    kept.Title = QByteArray(60, '\xC6');   // at its capacity
    const TFilmRecord other = Film("Брат");
    const TCatalogueRows catalogue = Catalogue({Film("Асса"), kept, other});

    TFilmRecord sameAfterTheCut = kept;
    QStringList longer = CellsOf(sameAfterTheCut);
    longer[ColTitle] += U("ЖЖЖ");
    TFilmRecord otherComment = kept;
    otherComment.Comment = W("другой");
    TFilmRecord otherMedia = kept;
    otherMedia.Media = 3;
    // Rows 1, 2 and 5 match catalogue films; row 3 differs in its comment, row 4 in its media
    // count, and row 6 is new.
    const QList<QStringList> rows = {
        CellsOf(kept),
        longer,                    // equal once its title is cut
        CellsOf(otherComment),
        CellsOf(otherMedia),
        CellsOf(other),
        CellsOf(Film("Новый")),
    };
    for (const bool addExisting : {false, true}) {
        SCOPED_TRACE(addExisting);
        TImportOptions options = Options(EveryColumn());
        options.AddExisting = addExisting;
        const TImportPlan plan = PlanImport(rows, options, catalogue);
        EXPECT_EQ(plan.Existing, 3);
        EXPECT_EQ(plan.ExistingRows, (QList<int>{1, 2, 5}));
        // AddExisting changes only which rows are planned: the existing ones are counted and
        // listed either way.
        EXPECT_EQ(plan.FilmRows, addExisting ? (QList<int>{1, 2, 3, 4, 5, 6}) : (QList<int>{3, 4, 6}));
        // A film left out has no cut to report.
        EXPECT_EQ(plan.CutRows, addExisting ? QList<int>{2} : QList<int>{});
    }
}

// Only mapped columns are compared, each with the catalogue's stored field after trimming,
// non-breaking spaces included, ignoring case and taking е and ё alike; white space inside a text
// counts. An empty mapped cell must match an empty field, and a line break, stored as one space,
// equals the catalogue's CR LF.
TEST(PlanImport, AFilmIsAlreadyThereWhenEveryFieldTheListFillsAgreesCaseYoAndSpacesAside)
{
    TFilmRecord kinDzaDza = Film("Кин-дза-дза!", "Kin-dza-dza!", "DVD", 2);
    kinDzaDza.Year = "1986";
    kinDzaDza.Director = W("Георгий Данелия");
    kinDzaDza.Genre = W("Комедия");
    kinDzaDza.Comment = W("две серии");
    TFilmRecord yolki = Film("Ёлки");
    yolki.Year = "2010";
    yolki.Director = W("Тимур Бекмамбетов");
    yolki.Genre = W("комедия");
    yolki.Comment = W("первая\r\nчасть");
    const TCatalogueRows catalogue = Catalogue({kinDzaDza, yolki});
    // A list of four columns: title, year, director, genre.
    const QList<int> fourColumns{ColTitle, ColYear, ColDirector, ColGenre};
    const struct {
        const char* What;
        QList<int> Mapping;
        QStringList Row;
        bool There;
    } cases[] = {
        {"the same texts", fourColumns, Cells({"Кин-дза-дза!", "1986", "Георгий Данелия", "Комедия"}), true},
        {"in other letter case", fourColumns, Cells({"КИН-ДЗА-ДЗА!", "1986", "георгий данелия", "комедия"}), true},
        {"with spaces around", fourColumns, Cells({"  Кин-дза-дза! ", "1986 ", "\tГеоргий Данелия", "Комедия\u00a0"}), true},
        {"with е for ё", fourColumns, Cells({"Елки", "2010", "Тимур Бекмамбетов", "Комедия"}), true},
        {"with ё for е", fourColumns, Cells({"Ёлки", "2010", "Тимур Бёкмамбетов", "КОМЕДИЯ"}), true},
        {"another year", fourColumns, Cells({"Кин-дза-дза!", "1987", "Георгий Данелия", "Комедия"}), false},
        {"a director the catalogue has and the list leaves empty", fourColumns, Cells({"Кин-дза-дза!", "1986", "", "Комедия"}), false},
        {"spaces inside a title", fourColumns, Cells({"Кин-дза- дза!", "1986", "Георгий Данелия", "Комедия"}), false},
        {"a title alone", {ColTitle}, Cells({"кин-дза-дза!"}), true},
        {"the original title alone", {ColOrigTitle}, Cells({"KIN-DZA-DZA!"}), true},
        {"the media count the list has", {ColTitle, ColMedia}, Cells({"Кин-дза-дза!", "2"}), true},
        {"another media count", {ColTitle, ColMedia}, Cells({"Кин-дза-дза!", "1"}), false},
        {"a line break for the catalogue's", {ColTitle, ColComment}, Cells({"Ёлки", "первая\nчасть"}), true},
        {"a line break where the catalogue has a space", {ColTitle, ColComment}, Cells({"Ёлки", "первая часть"}), true},
        {"a film the catalogue has not", fourColumns, Cells({"Брат", "1997", "Алексей Балабанов", "Драма"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TImportPlan plan = PlanImport({c.Row}, Options(c.Mapping), catalogue);
        EXPECT_EQ(plan.Existing, c.There ? 1 : 0);
        // A film found is counted as existing and not planned, so here exactly one of the two
        // counts is 1.
        EXPECT_EQ(plan.Films.Count(), c.There ? 0 : 1);
    }
}

// Adding the first plan's films to the catalogue and planning again must find all three, the genre
// whose line break was stored as a space among them.
TEST(PlanImport, APartialListImportedTwiceAddsNothingTheSecondTime)
{
    const QList<QStringList> rows = {
        Cells({"Название", "Год", "Режиссёр", "Жанр"}),
        Cells({"Кин-дза-дза!", "1986", "Георгий Данелия", "комедия"}),
        Cells({"Ёжик в тумане", "1975", "Юрий Норштейн", "мультфильм"}),
        Cells({"Сталкер", "1979", "Андрей Тарковский", "\"фантастика\"\r\nдрама"}),
    };
    // The header row maps the four columns through MapColumns and is not itself a film.
    const TImportOptions options = Options(MapColumns(rows.front()), true);
    TCatalogueRows catalogue = Catalogue({Film("Асса")});
    const TImportPlan first = PlanImport(rows, options, catalogue);
    ASSERT_EQ(first.Films.Count(), 3);
    for (int film = 0; film < first.Films.Count(); ++film)
        catalogue.Append(first.Films.Film(film));
    const TImportPlan second = PlanImport(rows, options, catalogue);
    EXPECT_TRUE(second.Films.IsEmpty());
    EXPECT_EQ(second.Existing, 3);
}

// Each CR, LF or CR LF becomes one space before the text is measured; "\n\r" is two breaks, LF
// then CR, so it gives two spaces.
TEST(PlanImport, ALineBreakInACellIsStoredAsOneSpace)
{
    const struct {
        const char* Cell;
        QByteArray Stored;
        bool Cut;
    } cases[] = {
        {"две\r\nсерии", W("две серии"), false},
        {"две\nсерии", W("две серии"), false},
        {"две\rсерии", W("две серии"), false},
        {"две\r\n\r\nсерии", W("две  серии"), false},
        {"\n", " ", false},
        {"\n\r", "  ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cell);
        const TImportPlan plan = PlanImport({Cells({"Фильм", c.Cell})}, Options({ColTitle, ColComment}), {});
        ASSERT_EQ(plan.Films.Count(), 1);
        EXPECT_EQ(plan.Films.Film(0).Comment, c.Stored);
        EXPECT_EQ(plan.CutFields, c.Cut ? 1 : 0);
    }
    // A line break at a field's end takes one byte of it.
    const QString title = QString(59, QChar(0x0416)) + U("\r\n");
    const TImportPlan full = PlanImport({{title}}, Options({ColTitle}), {});
    ASSERT_EQ(full.Films.Count(), 1);
    EXPECT_EQ(full.Films.Film(0).Title, QByteArray(59, '\xC6') + ' ');
    EXPECT_EQ(full.CutFields, 0);
}

// Rows take every fifth of the 20,000 catalogue films, 4,000 in all; odd rows change only the
// media count, to at most 6 + 1 = 7, so they are new. Matching must go by the stored bytes of all
// fields across a catalogue this size.
TEST(PlanImport, FindsTheExistingFilmsAmongManyByTheirStoredBytes)
{
    QList<TFilmRecord> films;
    for (int i = 0; i < 20000; ++i) {
        TFilmRecord film = Film(("Фильм " + std::to_string(i)).c_str(), "", "DVD", std::uint8_t(i % 7));
        film.Year = QByteArray::number(1900 + i % 120);
        films.append(film);
    }
    const TCatalogueRows catalogue = Catalogue(films);
    QList<QStringList> rows;
    for (int i = 0; i < 4000; ++i) {
        TFilmRecord film = films[i * 5];
        if (i % 2 == 1)
            film.Media = std::uint8_t(film.Media + 1);   // differs in its media count alone
        rows.append(CellsOf(film));
    }
    const TImportPlan plan = PlanImport(rows, Options(EveryColumn()), catalogue);
    EXPECT_EQ(plan.Existing, 2000);
    EXPECT_EQ(plan.Films.Count(), 2000);
    // Row i + 1 holds film 5i and only even i match, so the existing rows are 1, 3, 5 and on, in
    // order.
    for (int i = 0; i < plan.ExistingRows.size(); ++i)
        ASSERT_EQ(plan.ExistingRows[i], 2 * i + 1);
}

// The import takes off the apostrophe a formula guard adds, in the title as well as the comment,
// by UnguardedCell's rule.
TEST(PlanImport, ACellGuardedAgainstFormulasReadsBackAsTheTextStored)
{
    const QList<QStringList> rows = {Cells({"Фильм", "'=1+1"}), Cells({"Фильм", "''-x"}), Cells({"Фильм", "'x"}),
                                     Cells({"'@кто", "'+1"})};
    const TImportPlan plan = PlanImport(rows, Options({ColTitle, ColComment}), {});
    ASSERT_EQ(plan.Films.Count(), 4);
    EXPECT_EQ(plan.Films.Film(0).Comment, "=1+1");
    EXPECT_EQ(plan.Films.Film(1).Comment, "'-x");
    EXPECT_EQ(plan.Films.Film(2).Comment, "'x");
    EXPECT_EQ(plan.Films.Film(3).Title, W("@кто"));
    EXPECT_EQ(plan.Films.Film(3).Comment, "+1");
}

// Media is read as a decimal: spaces and a leading plus are allowed, an empty cell gives 1, values
// out of range become 0 or 255 with a cut counted, and text that is no number gives 0, also
// counted as a cut.
TEST(PlanImport, TheMediaColumnIsADecimalNumberKeptWithin0To255)
{
    const struct {
        const char* Cell;
        int Media;
        bool Cut;
    } cases[] = {
        {"0", 0, false},     {"3", 3, false},    {" 12 ", 12, false}, {"255", 255, false}, {"+4", 4, false},
        {"", 1, false},      {"256", 255, true}, {"-1", 0, true},     {"два", 0, true},    {"2 DVD", 0, true},
        {"99999999999999999999", 255, true},     {"'-1", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cell);
        const TImportPlan plan = PlanImport({Cells({"Фильм", c.Cell})}, Options({ColTitle, ColMedia}), {});
        ASSERT_EQ(plan.Films.Count(), 1);
        EXPECT_EQ(plan.Films.Film(0).Media, c.Media);
        EXPECT_EQ(plan.CutFields, c.Cut ? 1 : 0);
    }
    // The 7 sits in a column that is not loaded, so it is never read.
    const TImportPlan unmapped = PlanImport({Cells({"Фильм", "7"})}, Options({ColTitle, kNotLoaded}), {});
    ASSERT_EQ(unmapped.Films.Count(), 1);
    EXPECT_EQ(unmapped.Films.Film(0).Media, 1) << "a list without media counts gives each film one";
}

// Rows 2, 5 and 7 have no title in either title column and are counted, not planned; row 6 keeps a
// title because its emoji becomes "?".
TEST(PlanImport, RowsWithBothTitlesEmptyAreNoFilms)
{
    const QList<QStringList> rows = {
        Cells({"Название", "Original title", "Год"}),
        Cells({"", "", "1999"}),
        Cells({"Фильм", "", ""}),
        Cells({"", "Film", ""}),
        Cells({"", ""}),          // shorter than the header: the missing cells are empty
        Cells({"😀", "", ""}),     // replaced by "?", so not empty
        {},
    };
    const TImportPlan plan = PlanImport(rows, Options({ColTitle, ColOrigTitle, ColYear}, true), {});
    EXPECT_EQ(plan.EmptyTitles, 3);
    EXPECT_EQ(plan.EmptyTitleRows, (QList<int>{2, 5, 7}));
    EXPECT_EQ(plan.FilmRows, (QList<int>{3, 4, 6}));
}

// A header row is numbered 1 but not planned; without one it becomes a film too, so the last two
// films are always the data rows: the extra third cell is ignored, and row 3's missing Year and
// Comment are empty.
TEST(PlanImport, RowsAreNumberedAsTheListShowsThemAndExtraCellsIgnored)
{
    const QList<QStringList> rows = {Cells({"Title", "Year"}), Cells({"А", "2001", "лишнее"}), Cells({"Б"})};
    const struct {
        bool Header;
        QList<int> FilmRows;
    } cases[] = {{true, {2, 3}}, {false, {1, 2, 3}}};
    for (const auto& c : cases) {
        const TImportPlan plan = PlanImport(rows, Options({ColTitle, ColYear}, c.Header), {});
        EXPECT_EQ(plan.FilmRows, c.FilmRows) << c.Header;
        ASSERT_EQ(plan.Films.Count(), int(c.FilmRows.size()));
        EXPECT_EQ(plan.Films.Film(plan.Films.Count() - 2).Year, "2001");
        EXPECT_EQ(plan.Films.Film(plan.Films.Count() - 1).Year, "");
        EXPECT_EQ(plan.Films.Film(plan.Films.Count() - 1).Comment, "");
    }
}

// A film filling every field with Cyrillic and every other byte the code page has (but the line
// ends, which become spaces), shown as the table's texts and read back through the plan, is stored
// as the same bytes.
TEST(PlanImport, AFilmAtFullCapacityComesBackAsTheSameStoredBytes)
{
    TFilmRecord film;
    int next = 0;
    for (const TFilmField& field : kFilmFields) {
        if (field.IsMedia())
            continue;
        QByteArray text;
        // Two of every three bytes are Cyrillic, 0xC0 + (i * 7 + next) % 64, always within 0xC0 to
        // 0xFF; the third steps through byte values in turn by next.
        for (int i = 0; i < field.Capacity; ++i) {
            // Mostly Cyrillic letters (0xC0 to 0xFF, Ё and ё), and every byte in turn.
            int byte = i % 3 == 2 ? next++ % 256 : 0xC0 + (i * 7 + next) % 64;
            // CR or LF would come back as a space, so such a byte is swapped for the next value,
            // 13 becoming 14 and 10 becoming 11.
            if (byte == '\r' || byte == '\n')
                byte = next++ % 256;
            text.append(char(byte));
        }
        // Writes the text into the member this field entry points to.
        film.*field.Text = text;
    }
    // The top of the media range.
    film.Media = 255;
    const TFilmRecordBytes stored = EncodeFilmRecord(film);

    const TImportPlan plan = PlanImport({CellsOf(film)}, Options(EveryColumn()), {});
    ASSERT_EQ(plan.Films.Count(), 1);
    // The record read back must equal the encoded original byte for byte, so the path from stored
    // bytes to shown text and back loses nothing at full capacity.
    EXPECT_EQ(plan.Films.Record(0), stored);
    EXPECT_EQ(plan.CutFields, 0);
    EXPECT_EQ(plan.UnstorableCharacters, 0);

    // The same film in the catalogue is found there.
    const TImportPlan again = PlanImport({CellsOf(film)}, Options(EveryColumn()), Catalogue({film}));
    EXPECT_EQ(again.Existing, 1);
    EXPECT_TRUE(again.Films.IsEmpty());
}

} // namespace
} // namespace kadrix
