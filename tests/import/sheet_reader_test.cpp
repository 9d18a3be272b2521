// SPDX-License-Identifier: GPL-3.0-or-later
// Workbooks as lists of films: the .xlsx, .xls and .ods files LibreOffice Calc saved from one sheet
// (tests/import/fixtures, made by make-fixtures.sh there) give the texts the sheet shows; number
// formats give their shown form; hostile and damaged workbooks are refused before they are read.
#include "import/list_import.h"
#include "import/sheet_reader.h"

#include "store/record/cp1251.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <zip.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kadrix {
namespace {

// Joins the fixture's file name to the folder the build passes in KADRIX_IMPORT_FIXTURES, with one
// slash between them.
QString Fixture(const char* name)
{
    return QStringLiteral(KADRIX_IMPORT_FIXTURES "/") + QString::fromUtf8(name);
}

// Short form that turns the UTF-8 literals of the expectations, most of them Cyrillic, into
// QStrings.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The fields of a film as the import would store them, by column, as UTF-8 texts.
std::vector<std::pair<int, std::string>> Fields(const TFilmRecord& film)
{
    // Columns are visited in ascending order and empty texts are skipped, so the result is sorted
    // by column and holds only what the film has. A film with only a title gives one pair.
    std::vector<std::pair<int, std::string>> fields;
    const TFilmRow row = RecordToRow(film);
    for (int column = 0; column < kColumnCount; ++column) {
        const QString text = Cp1251ToQString(row[size_t(column)]);
        if (!text.isEmpty())
            fields.emplace_back(column, text.toStdString());
    }
    return fields;
}

// The same sheet saved by Calc in its three formats. The first test runs its whole check once for
// each of them.
const char* const kFormats[] = {"calc-workbook.xlsx", "calc-workbook.xls", "calc-workbook.ods"};

TEST(Workbooks, CalcsWorkbookInEachFormatGivesTheTextsItsSheetShows)
{
    // Text as typed ("0700", "1 024", "=1+1", "1:36:00"), numbers as shown (1979, 2,5 under the
    // format "0.0"), a formula by its value, a date as the sheet shows it, the merged header as
    // its first cell's text (the cell it hides holds another), the coloured empty rows below the
    // films left out.
    const std::vector<std::vector<std::pair<int, std::string>>> expected = {
        {{ColTitle, "Сталкер"}, {ColOrigTitle, "Stalker"}, {ColYear, "1979"}, {ColMedia, "2"}, {ColLength, "163 мин"},
         {ColSize, "1,4 ГБ"}, {ColComment, "по «Пикнику на обочине»"}},
        {{ColTitle, "Брат"}, {ColYear, "1997"}, {ColMedia, "1"}, {ColLength, "1:36:00"}, {ColSize, "0700"},
         {ColComment, "=1+1"}},
        {{ColTitle, "Кин-дза-дза!"}, {ColYear, "1986"}, {ColMedia, "2"}, {ColLength, "135 мин"}, {ColSize, "1 024"},
         {ColComment, "14.03.1999"}},
        {{ColTitle, "Ирония судьбы, или С лёгким паром!"}, {ColYear, "1975"}, {ColMedia, "1"}, {ColLength, "184 мин"},
         {ColSize, "2,5"}, {ColComment, "смотреть 31 декабря"}},
    };
    for (const char* name : kFormats) {
        SCOPED_TRACE(name);
        // FreeXL reads neither merged ranges nor the values of formulas from .xls: there the cell
        // a merged range hides shows what it holds, and the formula cell is empty (one medium).
        const bool xls = QString::fromUtf8(name).endsWith(QLatin1String(".xls"));
        // Open reads the workbook from its path. When Ok is false, Reason is printed so that a
        // failing format shows its cause.
        TListImport::Opened opened = TListImport::Open(Fixture(name));
        ASSERT_TRUE(opened.Ok) << opened.Reason.toStdString();
        const TListImport& list = opened.List;
        ASSERT_TRUE(list.IsWorkbook());
        EXPECT_EQ(list.SheetNames(), QStringList({U("Обложка"), U("Фильмы"), U("Ещё")}));
        // The first sheet is empty: the second is the first with data.
        ASSERT_EQ(list.FirstSheetWithData(), 1);
        TListChoices choices;
        choices.Sheet = 1;
        // Preview reads sheet 1 into a plan of films. The Whole flag checked below says that this
        // short sheet was read to its end.
        const TListReading reading = list.Preview(choices, TCatalogueRows());
        ASSERT_EQ(reading.Problem, CsvProblem::None);
        EXPECT_TRUE(reading.Whole);
        QStringList header = reading.FirstRow;
        // Trailing empty cells are dropped, so the comparison holds however many empty columns the
        // reading keeps to the right of the header.
        while (!header.isEmpty() && header.last().isEmpty())
            header.removeLast();
        // In .xls the cell hidden by the merged header shows its own text, which becomes an eighth
        // name.
        EXPECT_EQ(header, QStringList({U("Русское название"), U("Оригинальное название"), U("Год"), U("Длина"), U("Размер"),
                                       U("Кол-во носителей"), U("Комментарий")})
                              + (xls ? QStringList({U("скрыто под объединением")}) : QStringList()));
        // The untrimmed first row is what the header test is given, trailing empty cells included.
        EXPECT_TRUE(LooksLikeHeader(reading.FirstRow));
        // Four films: the coloured empty rows below them give none.
        ASSERT_EQ(std::size_t(reading.Plan.Films.Count()), expected.size());
        EXPECT_EQ(reading.Plan.EmptyTitles, 0);
        // One sheet row number for each film, in the order the films appear in the plan.
        EXPECT_EQ(reading.Plan.FilmRows, QList<int>({2, 3, 4, 5}));
        for (size_t i = 0; i < expected.size(); ++i) {
            std::vector<std::pair<int, std::string>> want = expected[i];
            // Index 2 is ColMedia only in the order written above, so the .xls change must come
            // before the sort. For the third film "1" then replaces "2".
            if (xls && i == 2)
                want[2].second = "1";
            // Each column appears once, so sorting the pairs orders them by column, which is the
            // order Fields gives.
            std::sort(want.begin(), want.end());
            EXPECT_EQ(Fields(reading.Plan.Films.Film(i)), want) << i;
        }

        // The other sheet, chosen, is read as a list of its own.
        choices.Sheet = 2;
        // Unlike Preview above, this asks for the complete reading. Sheet 2's first row is its own
        // header, not the film sheet's.
        const TListReading other = list.Whole(choices, TCatalogueRows());
        ASSERT_EQ(other.Problem, CsvProblem::None);
        EXPECT_EQ(other.FirstRow, QStringList({U("Название"), U("Год")}));
        ASSERT_EQ(other.Plan.Films.Count(), 1);
        // The year goes through the stored CP1251 row and is decoded back, so "1972" checks that
        // round trip too.
        EXPECT_EQ(Cp1251ToQString(RecordToRow(other.Plan.Films.Film(0))[ColYear]), "1972");
        // The empty sheet chosen: nothing to import.
        choices.Sheet = 0;
        // The empty sheet 0 gives CsvProblem::Empty rather than a plan with no films.
        EXPECT_EQ(list.Preview(choices, TCatalogueRows()).Problem, CsvProblem::Empty);
    }
}

TEST(Workbooks, ANumberShowsAsItsFormatShowsItInRussian)
{
    // Each case gives a cell value, the number format applied to it, and the text expected.
    const struct {
        double value;
        const char* format;
        const char* shown;
    } cases[] = {
        {1979, "General", "1979"},
        {2.5, "General", "2,5"},
        {2.5, "[$-419]0.0", "2,5"},
        {2, "0.00", "2,00"},
        {1024, "#,##0", "1 024"},
        {1234.5, "#,##0.00", "1 234,50"},
        {0.25, "0%", "25%"},
        {-5, "0;(0)", "(5)"},
        {-5, "0", "-5"},
        {12345678, "0.00E+00", "1,23E+07"},
        {7, "000", "007"},
        {36233, "[$-419]dd/mm/yyyy", "14.03.1999"},
        {36233, "DD.MM.YYYY", "14.03.1999"},
        {36233, "d mmmm yyyy", "14 март 1999"},
        {36233.5, "DD.MM.YYYY hh:mm", "14.03.1999 12:00"},
        {96.0 / 1440, "h:mm:ss", "1:36:00"},
        {1.5, "[h]:mm", "36:00"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {5, "0\" мин\"", "5 мин"},
        {700, "0 \"МБ\"", "700 МБ"},
    };
    // Worked cases: 96.0/1440 is 96 minutes of a day, so 1:36:00. Under [h], 1.5 days shows 36
    // hours and does not wrap at 24. 0.75 of a day is 18:00, which is 6:00 PM. The second section
    // of "0;(0)" takes the negatives and prints no minus sign. With the third argument true, days
    // count from 1904: 34771 is 1462 less than 36233 and gives the same date.
    for (const auto& c : cases)
        EXPECT_EQ(ShownNumber(c.value, U(c.format)), U(c.shown)) << c.value << " " << c.format;
    // A workbook that counts its days from 1904.
    EXPECT_EQ(ShownNumber(34771, QStringLiteral("DD.MM.YYYY"), true), "14.03.1999");
}

// ---- Workbooks made here: hostile, damaged, and those with what Calc does not write -------------

// A ZIP archive of the entries, each deflated (or stored), and with `encrypted` one entry encrypted.
QByteArray Archive(const std::vector<std::pair<const char*, QByteArray>>& entries, bool encrypted = false)
{
    // The archive is written as a file in a temporary folder and read back into memory. The folder
    // and the file go when the function returns.
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("a.zip")));
    int error = 0;
    // On failure libzip returns null and puts its code in `error`. The EXPECT only records the
    // failure, so the calls that follow still run.
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // zip_source_buffer with 0 as its last argument neither copies nor frees the buffer, and
    // libzip reads it only when zip_close writes the archive. `kept` therefore holds each entry's
    // bytes until then.
    std::vector<QByteArray> kept;
    for (const auto& [name, bytes] : entries) {
        kept.push_back(bytes);
        zip_source_t* source = zip_source_buffer(archive, kept.back().constData(), zip_uint64_t(kept.back().size()), 0);
        // Entry names are marked as UTF-8. The returned index is what the encryption call needs.
        const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0);
        if (encrypted) {
            // Every entry is encrypted with AES-256 under a fixed password. The one-entry archive
            // used below therefore has its only entry encrypted.
            EXPECT_EQ(zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, "secret"), 0);
        }
    }
    // The archive reaches the disk only here, so the file can be read only after this call.
    EXPECT_EQ(zip_close(archive), 0);
    QFile file(QFile::decodeName(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// One sheet whose r:id "rId1" the relationships below map to worksheets/sheet1.xml. That target is
// taken relative to the xl folder, where the workbook lies.
const char* const kWorkbookXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Лист1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char* const kRelsXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)";

// The rows are given as raw XML and placed inside sheetData unchanged.
QByteArray SheetXml(const QByteArray& rows)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
        + rows + "</sheetData></worksheet>";
}

// A workbook, its relationships and one sheet are enough for the reader to open the file, as the
// later tests show. `workbook` can be replaced to damage the workbook part alone.
QByteArray Xlsx(const QByteArray& sheet, const QByteArray& workbook = kWorkbookXml)
{
    return Archive({{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", kRelsXml},
                    {"xl/worksheets/sheet1.xml", sheet}});
}

// Reading is filled only when Opened.Ok is true; otherwise it stays default-made.
struct TOpenedBytes {
    TListImport::Opened Opened;
    TListReading Reading;
};

// Open takes a path, so the bytes become a file in a temporary folder. `name` gives that file's
// name and extension: .xlsx unless a case gives another.
TOpenedBytes OpenBytes(const QByteArray& bytes, const char* name = "list.xlsx")
{
    QTemporaryDir folder;
    const QString path = folder.filePath(U(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    TOpenedBytes result;
    result.Opened = TListImport::Open(path);
    if (result.Opened.Ok) {
        TListChoices choices;
        // The max turns a negative FirstSheetWithData into sheet 0, so Whole is always given an
        // index of 0 or more.
        choices.Sheet = std::max(0, result.Opened.List.FirstSheetWithData());
        result.Reading = result.Opened.List.Whole(choices, TCatalogueRows());
    }
    return result;
}

// The archive with the sizes its entries declare changed to `size`, in their local headers and in
// the central directory alike.
QByteArray WithDeclaredSizes(QByteArray archive, quint32 size)
{
    // Writes `value` little-endian, as ZIP stores its numbers. For example, 0x7FFFFFFF becomes the
    // bytes FF FF FF 7F.
    const auto put = [&archive](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            archive[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // In a local header the uncompressed size lies 22 bytes after the signature. The search
    // resumes 4 bytes on, so the same signature is not found again.
    for (qsizetype at = archive.indexOf("PK\x03\x04"); at >= 0; at = archive.indexOf("PK\x03\x04", at + 4))
        put(at + 22, size);
    // In a central-directory record the uncompressed size lies at offset 24. Both places are
    // changed so that the two agree.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 4))
        put(at + 24, size);
    return archive;
}

TEST(Workbooks, HostileAndDamagedWorkbooksAreRefusedAsDamagedBeforeTheyAreRead)
{
    QFile fixture(Fixture("calc-workbook.xlsx"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // The first half of this real workbook is the "cut short" case. A ZIP's central directory lies
    // at its end, so that half has none.
    const QByteArray calc = fixture.readAll();
    // One valid inline-string cell, so each case is damaged only in the way it names.
    const QByteArray rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Название</t></is></c></row>)";
    // Each case gives a label, the bytes, the name they are written under, and text the reason
    // must contain. 8 << 20 is 8 MiB. 0x7FFFFFFF declared bytes is 2048 MiB less one byte, well
    // past the 1 GiB the case names.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* name;
        const char* reason;
    } cases[] = {
        // 8 MiB of spaces pack into a few kilobytes: far more than 200 times their size.
        {"expands past 200 times", Xlsx(SheetXml(rows + QByteArray(8 << 20, ' '))), "list.xlsx", "times"},
        {"declares more than 1 GiB", WithDeclaredSizes(Xlsx(SheetXml(rows)), 0x7FFFFFFF), "list.xlsx", "MiB"},
        {"a DTD with an external entity",
         Xlsx(SheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&xxe;</t></is></c></row>)")
                  .replace("<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE worksheet [<!ENTITY xxe SYSTEM "
                           "\"file:///etc/passwd\">]>")),
         "list.xlsx", "document type"},
        {"a DTD in the workbook", Xlsx(SheetXml(rows), QByteArray(kWorkbookXml).replace("<workbook ", "<!DOCTYPE workbook><workbook ")),
         "list.xlsx", "document type"},
        {"an entity never declared",
         Xlsx(SheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&xxe;</t></is></c></row>)")), "list.xlsx", ""},
        {"cut short", calc.first(calc.size() / 2), "list.xlsx", ""},
        {"an archive of no workbook", Archive({{"readme.txt", "text"}}), "list.xlsx", ""},
        {"damaged XML", Xlsx(SheetXml("<row><c><v>1</c></row>")), "list.xlsx", ""},
        {"a password: an encrypted entry", Archive({{"xl/workbook.xml", kWorkbookXml}}, true), "list.xlsx", "encrypted"},
        {"a password: Office's encrypted package",
         QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0'), "list.xlsx", ""},
        {"an .xls of other bytes", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, 'x'), "list.xls", ""},
        {"an .ods with encrypted content", Archive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                                    {"content.xml", QByteArray(600, '\x9C')}}),
         "list.ods", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TOpenedBytes opened = OpenBytes(c.bytes, c.name);
        EXPECT_FALSE(opened.Opened.Ok);
        // Every refusal here, the encrypted ones included, must be marked Damaged.
        EXPECT_TRUE(opened.Opened.Damaged);
        EXPECT_FALSE(opened.Opened.Reason.isEmpty());
        // An empty `reason` is contained in any text, so those cases check only that some reason
        // is given.
        EXPECT_TRUE(opened.Opened.Reason.contains(U(c.reason))) << opened.Opened.Reason.toStdString();
    }
}

TEST(Workbooks, ALargeSheetTellsItsProgressAndStoppingItCancelsTheOpeningWithNoReason)
{
    QByteArray rows;
    // 30000 rows with one inline-string cell each, a sheet large enough to report progress more
    // than once, as the second opening checks.
    for (int i = 1; i <= 30000; ++i) {
        const QByteArray n = QByteArray::number(i);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Фильм " + QByteArray::number(i * 7919)
            + "</t></is></c></row>";
    }
    const QByteArray bytes = Xlsx(SheetXml(rows));
    int calls = 0;
    // The callback gets the work done and its total, and returns whether to go on. Call 1 returns
    // true and call 2 returns false. `calls` ending at 2 shows that opening stops at the first
    // false and makes no further call.
    TWorkbook::Opened book = TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Xlsx,
                                             [&calls](std::int64_t, std::int64_t) { return ++calls < 2; });
    EXPECT_FALSE(book.Ok);
    EXPECT_TRUE(book.Cancelled);
    // Cancellation leaves Reason empty, unlike the refusals of damaged workbooks above.
    EXPECT_TRUE(book.Reason.isEmpty());
    EXPECT_EQ(calls, 2);

    calls = 0;
    // `calls` is reset, and this callback keeps going as long as `done` does not pass `total`. The
    // full reading is expected to report at least twice.
    book = TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Xlsx, [&calls](std::int64_t done, std::int64_t total) {
        ++calls;
        return done <= total;
    });
    ASSERT_TRUE(book.Ok) << book.Reason.toStdString();
    EXPECT_GE(calls, 2);
    // Every one of the 30000 rows is read, none lost to the progress handling.
    EXPECT_EQ(book.Book->ReadSheet(0).Rows->RowCount(), 30000);
}

TEST(Workbooks, CellsCalcDoesNotWriteReadAsAnotherSpreadsheetWroteThem)
{
    // The cellXfs are indexed from 0: style 1 takes format 164, "0.0"; style 2 the built-in date
    // format 14; style 3 the built-in text format 49. So 2.26 under style 1 shows "2,3", and
    // "0700" under style 3 stays as typed.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="0.0"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="164"/><xf numFmtId="14"/><xf numFmtId="49"/></cellXfs></styleSheet>)";
    // Entry 1 joins two rich-text runs and leaves out the phonetic rPh text, giving "Сталкер". In
    // entry 2, _x005F_ escapes an underscore, so "_x005F_x0041_" reads as the literal "_x0041_",
    // and _x0009_ is a tab.
    const QByteArray shared = R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Название</t></si><si><r><t>Ста</t></r><r><t>лкер</t></r><rPh><t>фонетика</t></rPh></si><si><t>a_x005F_x0041_b_x0009_c</t></si></sst>)";
    // Rows numbered with gaps, cells without references, a formula with no value yet, a boolean,
    // an error, a date cell, a number in a text cell, and empty rows to the end.
    const QByteArray sheet = SheetXml(
        R"(<row r="2"><c r="B2" t="s"><v>0</v></c><c t="inlineStr"><is><t>Год</t></is></c></row>)"
        R"(<row r="3"><c r="B3" t="s"><v>1</v></c><c s="1"><v>2.26</v></c><c><f>A1</f></c><c t="b"><v>1</v></c><c t="e"><v>#DIV/0!</v></c></row>)"
        R"(<row r="5"><c r="B5" t="s"><v>2</v></c><c r="C5" s="2"><v>36233</v></c><c r="F5" s="3"><v>0700</v></c><c r="G5" t="d" s="2"><v>1999-03-14T00:00:00</v></c></row>)"
        R"(<row r="6"><c r="B6" s="1"/></row><row r="900"/>)");
    // The same three entries as Xlsx, plus the styles and the shared strings that the cells refer
    // to.
    const QByteArray bytes = Archive({{"xl/workbook.xml", kWorkbookXml},
                                      {"xl/_rels/workbook.xml.rels", kRelsXml},
                                      {"xl/worksheets/sheet1.xml", sheet},
                                      {"xl/styles.xml", styles},
                                      {"xl/sharedStrings.xml", shared}});
    // The import must accept the workbook. The raw rows are then read through TWorkbook directly,
    // so the cells can be compared as texts.
    const TOpenedBytes opened = OpenBytes(bytes);
    ASSERT_TRUE(opened.Opened.Ok) << opened.Opened.Reason.toStdString();
    // The rows from the first that shows something (the sheet's second), the empty fourth kept.
    TWorkbook::Opened book = TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Xlsx);
    ASSERT_TRUE(book.Ok) << book.Reason.toStdString();
    const TSheetReading read = book.Book->ReadSheet(0);
    ASSERT_TRUE(read.Ok);
    // A cell with no reference follows the previous one, so "Год" lands in C2. The missing row 4
    // is kept as an empty row. The boolean 1 shows "ИСТИНА", and the formula with no value is
    // empty. The t="d" ISO date under style 2 shows 14.03.1999. B6, styled but with no value, and
    // row 900 are trailing empty rows and are dropped.
    EXPECT_EQ(read.Rows->Rows(), QList<QStringList>({
                                     {QString(), U("Название"), U("Год")},
                                     {QString(), U("Сталкер"), U("2,3"), QString(), U("ИСТИНА"), U("#DIV/0!")},
                                     {},
                                     {QString(), U("a_x0041_b\tc"), U("14.03.1999"), QString(), QString(), U("0700"),
                                      U("14.03.1999")},
                                 }));
}

TEST(Workbooks, OdsRepeatsAreReadWithoutTakingMemoryForEmptyCells)
{
    // A million empty rows and sixteen thousand empty columns, as Calc writes the rest of a sheet,
    // take nothing; a text repeated over columns and rows is every one of them.
    const QByteArray content = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet><table:table table:name="Лист1">
<table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="string" table:number-columns-repeated="2"><office:annotation><text:p>заметка</text:p></office:annotation><text:p>А<text:s text:c="2"/>б</text:p></table:table-cell><table:table-cell table:number-columns-repeated="16000"/></table:table-row>
<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>
</table:table></office:spreadsheet></office:body></office:document-content>)";
    // A mimetype entry and content.xml are all that this reader is given.
    const QByteArray bytes = Archive({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    TWorkbook::Opened book = TWorkbook::Open(QString(), bytes, nullptr, WorkbookFormat::Ods);
    ASSERT_TRUE(book.Ok) << book.Reason.toStdString();
    const TSheetReading read = book.Book->ReadSheet(0);
    ASSERT_TRUE(read.Ok);
    // Two repeated rows by two repeated columns give four copies. text:s with c="2" stands for two
    // spaces. The annotation's "заметка" is not part of the cell text. The 16000 and 1048000 empty
    // repeats add nothing.
    EXPECT_EQ(read.Rows->Rows(), QList<QStringList>({{U("А  б"), U("А  б")}, {U("А  б"), U("А  б")}}));
}

} // namespace
} // namespace kadrix
