// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/file/file_paths.h"
#include "store/file/old_catalogue.h"
#include "store/file/other_catalogue.h"
#include "support/film_builders.h"
#include "support/unusual_files.h"
#include "support/test_files.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kadrix {
namespace {

using test::EncodeOldFilmRecord;
using test::Exists;
using test::ReadBytes;
using test::TempFolder;
using test::W;
using test::WriteBytes;

// An old record's texts, in field order, and its media byte.
struct OldTexts {
    const char* title;
    const char* origTitle;
    const char* genre;
    const char* year;
    const char* country;
    const char* format;
    // Stored as a single byte at offset 190, so only 0 to 255 fit; kBrother uses 255.
    int media;
    const char* comment;
};

// Writes a length-prefixed text: one length byte at the offset, then the bytes W gives. The rest
// of the field is left untouched, so it keeps the record's filler.
void PutText(QByteArray& record, int offset, const char* utf8)
{
    const QByteArray text = W(utf8);
    record[offset] = char(text.size());
    record.replace(offset + 1, text.size(), text);
}

// A record built by hand from the old layout; the bytes after each text are `filler`.
QByteArray HandBuiltRecord(const OldTexts& t, int size, char filler)
{
    // Each field is a length byte plus room for its text, so the field widths are the gaps between
    // offsets. The title takes bytes 0 to 60, the genre 21 bytes and the year 5: "1999" fills 143
    // to 147, and the country starts at 148. The comment runs from 191 to the end of the record.
    QByteArray record(size, filler);
    PutText(record, 0, t.title);
    PutText(record, 61, t.origTitle);
    PutText(record, 122, t.genre);
    PutText(record, 143, t.year);
    PutText(record, 148, t.country);
    PutText(record, 169, t.format);
    record[190] = char(t.media);
    PutText(record, 191, t.comment);
    return record;
}

// What the conversion must write: the old texts at their offsets, every other byte zero,
// so the nine new fields are empty.
QByteArray ExpectedNewRecord(const OldTexts& t)
{
    // The new record keeps the old offsets for the first eight fields and only grows past them, so
    // the same builder serves both layouts.
    return HandBuiltRecord(t, kFilmRecordSize, '\0');
}

// The QByteArray is exactly kFilmRecordSize long, so the copy fills the whole zero-initialised
// array. The result compares directly with EncodeFilmRecord's output.
TFilmRecordBytes ExpectedRecordBytes(const OldTexts& t)
{
    const QByteArray bytes = ExpectedNewRecord(t);
    TFilmRecordBytes record{};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return record;
}

const OldTexts kMatrix = {"Матрица", "The Matrix", "Фантастика", "1999", "США", "DivX", 2, "две части"};
const OldTexts kBrother = {"Брат", "", "Драма", "1997", "Россия", "VHS", 255, ""};
const OldTexts kDeleted = {"", "", "Драма", "2000", "Россия", "DVD", 1, "удалён"};

// The 0x5A filler after each text is not zero, so a reader must honour the length bytes rather
// than stop at zeros.
QByteArray OldFile(const std::vector<OldTexts>& records)
{
    QByteArray bytes;
    for (const OldTexts& t : records)
        bytes += HandBuiltRecord(t, kOldFilmRecordSize, char(0x5A));
    return bytes;
}

QByteArray NewFile(const std::vector<OldTexts>& records)
{
    QByteArray bytes;
    for (const OldTexts& t : records)
        bytes += ExpectedNewRecord(t);
    return bytes;
}

// Encoding must match the zero-filled hand-built record, so the encoder clears unused bytes.
// Decoding and then converting must place every old text at its old offset in the new record.
TEST(OldFilmRecord, CodecUsesTheFirstEightFieldOffsetsOfTheFilmRecord)
{
    const QByteArray handBuilt = HandBuiltRecord(kMatrix, kOldFilmRecordSize, '\0');
    TOldFilmRecord old;
    old.Title = W(kMatrix.title);
    old.OrigTitle = W(kMatrix.origTitle);
    old.Genre = W(kMatrix.genre);
    old.Year = W(kMatrix.year);
    old.Country = W(kMatrix.country);
    old.Format = W(kMatrix.format);
    old.Media = std::uint8_t(kMatrix.media);
    old.Comment = W(kMatrix.comment);

    const auto encoded = EncodeOldFilmRecord(old);
    EXPECT_EQ(QByteArray(encoded.data(), kOldFilmRecordSize), handBuilt);
    const TOldFilmRecord decoded = DecodeOldFilmRecord(handBuilt.constData());
    EXPECT_EQ(decoded.Title, old.Title);
    EXPECT_EQ(decoded.Country, old.Country);
    EXPECT_EQ(decoded.Media, old.Media);
    EXPECT_EQ(decoded.Comment, old.Comment);

    const TFilmRecord converted = ConvertOldRecord(decoded);
    const auto newBytes = EncodeFilmRecord(converted);
    EXPECT_EQ(QByteArray(newBytes.data(), kFilmRecordSize), ExpectedNewRecord(kMatrix));
}

// The output is first filled with three records of 'o'. A correct result shows the file was
// replaced, not written over in place. The 100-byte trailing partial record is dropped, and a
// deleted record is copied where it stood. The input must come out byte for byte as it went in.
TEST(ConvertOldCatalogue, WritesOneNewRecordPerWholeOldRecordInOrder)
{
    struct Case {
        const char* what;
        QByteArray input;
        QByteArray output;
    };
    const Case cases[] = {
        {"empty old file", QByteArray(), QByteArray()},
        {"two records", OldFile({kMatrix, kBrother}), NewFile({kMatrix, kBrother})},
        {"a trailing partial record", OldFile({kMatrix, kBrother}) + QByteArray(100, 'z'),
         NewFile({kMatrix, kBrother})},
        {"a deleted record", OldFile({kMatrix, kDeleted, kBrother}), NewFile({kMatrix, kDeleted, kBrother})},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const QString input = folder.File("old.dat");
        const QString output = folder.File("new.dat");
        WriteBytes(input, c.input);
        WriteBytes(output, QByteArray(3 * kFilmRecordSize, 'o'));   // replaced, not kept

        EXPECT_EQ(ConvertOldCatalogue(input, output).Failure(), WriteFailure::None) << c.what;
        EXPECT_EQ(ReadBytes(output), c.output) << c.what;
        EXPECT_EQ(ReadBytes(input), c.input) << c.what;
    }
    // Two new records take 902 bytes, which pins kFilmRecordSize at 451.
    EXPECT_EQ(NewFile({kMatrix, kBrother}).size(), 902);
    EXPECT_TRUE(IsDeletedRecord(ExpectedNewRecord(kDeleted).constData()));
}

// Every spelling points at the input itself: a "." step, a ".." step through a real folder, a
// symbolic link, and a path relative to the current folder. Each must be refused as SameFile, and
// the input must stay unchanged.
TEST(ConvertOldCatalogue, RefusesOneFileUnderTwoSpellingsAndTouchesNeither)
{
    TempFolder folder;
    const QString input = folder.File("old.dat");
    const QByteArray oldBytes = OldFile({kMatrix});
    WriteBytes(input, oldBytes);
    ASSERT_TRUE(QDir(folder.Path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(input, folder.File("link.dat")));
    const QString relative = QDir::current().relativeFilePath(input);

    const QString spellings[] = {
        input,
        folder.Path() + "/./old.dat",
        folder.Path() + "/sub/../old.dat",
        folder.File("link.dat"),
        relative,
    };
    for (const QString& output : spellings) {
        EXPECT_TRUE(IsSameFile(input, output)) << output.toStdString();
        EXPECT_EQ(ConvertOldCatalogue(input, output).Failure(), WriteFailure::SameFile) << output.toStdString();
        EXPECT_EQ(ReadBytes(input), oldBytes) << output.toStdString();
    }
}

// Equal contents do not make two files the same. A missing path differs from any other path, but
// matches itself.
TEST(IsSameFile, TellsDifferentFilesApart)
{
    TempFolder folder;
    WriteBytes(folder.File("a.dat"), "same bytes");
    WriteBytes(folder.File("b.dat"), "same bytes");

    EXPECT_FALSE(IsSameFile(folder.File("a.dat"), folder.File("b.dat")));
    EXPECT_FALSE(IsSameFile(folder.File("a.dat"), folder.File("missing.dat")));
    EXPECT_FALSE(IsSameFile(folder.File("missing.dat"), folder.File("other.dat")));
    EXPECT_TRUE(IsSameFile(folder.File("missing.dat"), folder.File("missing.dat")));
}

// A missing file, a folder and a file that opens but fails to read all report NotRead, and none of
// them leaves an output file behind.
TEST(ConvertOldCatalogue, CreatesNoOutputForAnInputThatCannotBeRead)
{
    TempFolder folder;
    const QString output = folder.File("new.dat");
    const QString inputs[] = {folder.File("missing.dat"), folder.Path(), test::FileThatFailsToRead()};
    for (const QString& input : inputs) {
        EXPECT_EQ(ConvertOldCatalogue(input, output).Failure(), WriteFailure::NotRead) << input.toStdString();
        EXPECT_FALSE(Exists(output)) << input.toStdString();
    }
}

// The running program can be read but not written. The expected output size counts only whole old
// records, so any partial tail is dropped.
TEST(ConvertOldCatalogue, ConvertsAnInputThatOpensForReadingOnly)
{
    // The running program may be read but not written, by anyone.
    TempFolder folder;
    const QString input = test::RunningProgramPath();
    const QString output = folder.File("new.dat");
    const qint64 oldRecords = ReadBytes(input).size() / kOldFilmRecordSize;

    EXPECT_EQ(ConvertOldCatalogue(input, output).Failure(), WriteFailure::None);
    EXPECT_EQ(QFileInfo(output).size(), oldRecords * kFilmRecordSize);
}

// A path under a plain file, a folder, a 260-byte path just over the openable limit, and a device
// that is always full must each report NotWritten. None may change the input, and the long path
// must not be created.
TEST(ConvertOldCatalogue, ReportsAnOutputThatCannotBeWrittenWhole)
{
    TempFolder folder;
    const QString input = folder.File("old.dat");
    const QByteArray oldBytes = OldFile({kMatrix, kBrother});
    WriteBytes(input, oldBytes);
    const QString outputs[] = {
        test::PathUnderAFile(folder),
        folder.Path(),
        test::PathOfLength(folder, 260),
        "/dev/full",
    };
    for (const QString& output : outputs) {
        EXPECT_EQ(ConvertOldCatalogue(input, output).Failure(), WriteFailure::NotWritten) << output.toStdString();
        EXPECT_EQ(ReadBytes(input), oldBytes) << output.toStdString();
    }
    EXPECT_FALSE(Exists(outputs[2]));
}

// Cases are repeated 40 times so that the guess sees many records. A single record and an empty
// file are edge cases, and an empty file counts as the new format.
TEST(GuessRecordFormat, TellsOldRecordsFromFilmRecordsByWhichReadingMakesSense)
{
    const auto repeated = [](const QByteArray& bytes, int times) { return bytes.repeated(times); };
    QByteArray zeroFilledOld;
    for (const OldTexts& t : {kMatrix, kBrother, kMatrix})
        zeroFilledOld += HandBuiltRecord(t, kOldFilmRecordSize, '\0');
    const struct {
        const char* What;
        QByteArray Bytes;
        RecordFormat Expected;
    } cases[] = {
        {"old records with other bytes after their texts", repeated(OldFile({kMatrix, kBrother, kDeleted}), 40),
         RecordFormat::Old},
        {"old records with zeros after their texts", repeated(zeroFilledOld, 40), RecordFormat::Old},
        {"a single old record", OldFile({kMatrix}), RecordFormat::Old},
        {"converted records, their newer fields empty", repeated(NewFile({kMatrix, kBrother}), 40), RecordFormat::Film},
        {"films with every field", test::CatalogueBytes({test::Film("Асса"), test::Film("Брат", "Brother")}).repeated(40),
         RecordFormat::Film},
        {"a single film", NewFile({kBrother}), RecordFormat::Film},
        {"an empty file", QByteArray(), RecordFormat::Film},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GuessRecordFormat(c.Bytes), c.Expected) << c.What;
}

// The deleted middle record is skipped, so each format gives two rows. Rows are re-encoded and
// compared with whole expected records, so the fields the old layout lacks must be empty. Reading
// a missing path fails and does not create it.
TEST(ReadOtherCatalogue, ReadsTheLiveFilmsOfEitherFormatAndLeavesTheFileAsItWas)
{
    TempFolder folder;
    const struct {
        const char* What;
        QByteArray Bytes;
        RecordFormat Format;
    } cases[] = {
        {"old", OldFile({kMatrix, kDeleted, kBrother}), RecordFormat::Old},
        {"new", NewFile({kMatrix, kDeleted, kBrother}), RecordFormat::Film},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString path = folder.File(QString::fromUtf8(c.What) + ".dat");
        WriteBytes(path, c.Bytes);
        const TOtherCatalogue other = ReadOtherCatalogue(path);
        ASSERT_TRUE(other.Ok) << other.Reason.toStdString();
        EXPECT_EQ(other.Format, c.Format);
        ASSERT_EQ(other.Rows.Count(), 2);
        EXPECT_EQ(EncodeFilmRecord(RowToRecord(other.Rows.Row(0))), ExpectedRecordBytes(kMatrix));
        EXPECT_EQ(EncodeFilmRecord(RowToRecord(other.Rows.Row(1))), ExpectedRecordBytes(kBrother));
        EXPECT_EQ(ReadBytes(path), c.Bytes);
    }
    EXPECT_FALSE(ReadOtherCatalogue(folder.File("missing.dat")).Ok);
    EXPECT_FALSE(Exists(folder.File("missing.dat")));
}

#ifndef _WIN32
// 100 old records convert to 45100 bytes, but the limit is 10 × 451 + 17 = 4527 bytes, so the
// write fails part-way. The limit lives only in the inner block, so the checks afterwards run
// without it. A new output must not exist afterwards, an existing one must keep its bytes, and the
// folder must hold no extra files.
TEST(ConvertOldCatalogue, AnOutputThatFillsPartWayLeavesNoHalfWrittenFile)
{
    TempFolder folder;
    const QString input = folder.File("old.dat");
    QByteArray oldBytes;
    for (int i = 0; i < 50; ++i)
        oldBytes += OldFile({kMatrix, kBrother});
    WriteBytes(input, oldBytes);
    const QString earlier = folder.File("earlier.dat");
    const QByteArray earlierBytes = ExpectedNewRecord(kBrother);
    WriteBytes(earlier, earlierBytes);

    for (const QString& output : {folder.File("new.dat"), earlier}) {
        WriteFailure failure = WriteFailure::None;
        {
            const test::FileSizeLimit limit(rlim_t(10 * kFilmRecordSize + 17));
            failure = ConvertOldCatalogue(input, output).Failure();
        }
        EXPECT_EQ(failure, WriteFailure::NotWritten) << output.toStdString();
        EXPECT_EQ(ReadBytes(input), oldBytes) << output.toStdString();
    }
    EXPECT_FALSE(Exists(folder.File("new.dat")));
    EXPECT_EQ(ReadBytes(earlier), earlierBytes);
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files), QStringList({"earlier.dat", "old.dat"}));
}
#endif

} // namespace
} // namespace kadrix
