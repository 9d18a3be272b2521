// SPDX-License-Identifier: GPL-3.0-or-later
// Taking back deletes and edits: what DeleteFilm and UpdateFilm report having written, and the
// guarded write-back that restores it.
#include "store/history/undo_history.h"
#include "support/film_builders.h"
#include "support/test_files.h"
#include "support/unusual_files.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace kadrix {
namespace {

using test::CatalogueBytes;
using test::Film;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;
using test::WriteCatalogue;

// Another program puts a file of these bytes in the catalogue's place by renaming it onto its name,
// as sync tools and careful writers do: a new file, whatever bytes it holds.
void RenameOnto(const QString& path, const QByteArray& bytes)
{
    // The bytes go to a sibling file first, which is then renamed onto `path`. The catalogue's
    // name then points at a different file even when the bytes are equal, and the "same bytes
    // renamed" cases below still expect RecordChanged.
    WriteBytes(path + ".other", bytes);
    std::error_code error;
    // The error_code overload reports failure instead of throwing. ASSERT_FALSE in this void
    // helper returns from the helper only, not from the test.
    std::filesystem::rename((path + ".other").toStdU16String(), path.toStdU16String(), error);
    ASSERT_FALSE(error) << error.message();
}

// What happens to the catalogue between a step and its undo, and what the undo then does there.
using TMeanwhile = std::function<void(const QString& path, TUndoHistory& history)>;
// One case pairs what happens after the step with the outcome the single undo must give and the
// bytes the file must hold afterwards.
struct TMeanwhileCase {
    const char* What;
    TMeanwhile Then;
    UndoOutcome Outcome;
    QByteArray File;   // at the path after the undo
};

// Another program writes these bytes over the catalogue.
TMeanwhile WrittenOver(const QByteArray& file)
{
    // `file` is captured by value, so the bytes live on inside the case after the argument is
    // gone.
    return [file](const QString& path, TUndoHistory&) { WriteBytes(path, file); };
}

// Kadrix itself appends a film, and the history hears of it.
TMeanwhile AddedByKadrix(const TFilmRecord& film)
{
    // Unlike a bare AppendFilm, this change is recorded in the history, so it sits on top of the
    // step as a step of its own.
    return [film](const QString& path, TUndoHistory& history) {
        TRecordChange change;
        ASSERT_TRUE(AppendFilm(path, film, &change));
        history.Record(path, change);
    };
}

// For each case, in a fresh catalogue: `step` makes the step, the case's change follows, and one
// undo then gives the case's outcome and file, and leaves nothing more to take back.
void ExpectUndoAfterEach(const std::vector<TMeanwhileCase>& cases, const TMeanwhile& step)
{
    // Each case gets its own folder, catalogue and history, so nothing carries over from one case
    // to the next.
    for (const TMeanwhileCase& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File("Kadrix.dat");
        TUndoHistory history;
        step(path, history);
        c.Then(path, history);

        EXPECT_EQ(history.UndoLast(path).Outcome, c.Outcome);
        EXPECT_EQ(ReadBytes(path), c.File);
        EXPECT_TRUE(history.IsEmpty());   // taken back, or never to be taken back now
    }
}

// Turns a film into its stored record bytes, so TRecordChange's Before and After can be compared
// with it.
TFilmRecordBytes Bytes(const TFilmRecord& film)
{
    return EncodeFilmRecord(film);
}

// Writes the two films to `path`, deletes the second and remembers that delete in `history`.
void DeleteSecondOfTwo(const QString& path, const TFilmRecord& first, const TFilmRecord& second, TUndoHistory& history)
{
    // If the delete fails, the ASSERT returns from this helper with nothing recorded, and the
    // caller's checks then fail.
    WriteCatalogue(path, {first, second});
    TRecordChange change;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(second), &change));
    history.Record(path, change);
}

// Writes a catalogue of the one film to `path`, deletes it and remembers that delete in `history`.
TRecordChange DeleteOnlyFilm(const QString& path, const TFilmRecord& film, TUndoHistory& history)
{
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    WriteCatalogue(path, {film});
    TRecordChange change;
    EXPECT_TRUE(DeleteFilm(path, RecordToRow(film), &change));
    history.Record(path, change);
    return change;
}

TEST(RecordChange, DeleteAndUpdateReportThePositionAndBothContents)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    // b and b2 share the title "Б" and differ only in the third field, so a search by key alone
    // would find record 1 first.
    const TFilmRecord a = Film("А"), b = Film("Б"), b2 = Film("Б", "", "DVD"), c = Film("В");
    WriteCatalogue(path, {a, b, b2});

    // The whole-row match wins over the first key match.
    TRecordChange deleted;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(b2), &deleted));
    EXPECT_EQ(deleted.Index, 2);
    EXPECT_EQ(deleted.Before, Bytes(b2));
    // A delete leaves a blank record in its slot instead of closing the gap. The file keeps its
    // length, as the final check shows with {a, c, blank, b}.
    EXPECT_EQ(deleted.After, Bytes(TFilmRecord{}));

    TRecordChange updated;
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(b), c, &updated));
    EXPECT_EQ(updated.Index, 1);
    EXPECT_EQ(updated.Before, Bytes(b));
    EXPECT_EQ(updated.After, Bytes(c));

    // An update that finds no record appends; taking it back leaves a deleted record there.
    TRecordChange appended;
    // The three existing records fill indexes 0–2, so the appended film lands at index 3, and its
    // Before is a blank record.
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(Film("нет такого")), b, &appended));
    EXPECT_EQ(appended.Index, 3);
    EXPECT_EQ(appended.Before, Bytes(TFilmRecord{}));
    EXPECT_EQ(appended.After, Bytes(b));

    // A delete that finds no record writes nothing and reports nothing.
    TRecordChange nothing;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(Film("нет такого")), &nothing));
    // An Index of -1 means no change, and the history ignores that change when it is recorded.
    EXPECT_EQ(nothing.Index, -1);

    // Traced: a is untouched, b was updated to c at 1, b2 was deleted to a blank at 2, and b was
    // appended at 3.
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a, c, TFilmRecord{}, b}));
}

TEST(UndoHistory, TakesBackDeletesAndEditsMostRecentFirst)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А"), b = Film("Б"), c = Film("В"), a2 = Film("А2");
    WriteCatalogue(path, {a, b, c});
    TUndoHistory history;

    TRecordChange change;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(b), &change));
    history.Record(path, change);
    const QByteArray afterDelete = ReadBytes(path);
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(a), a2, &change));
    history.Record(path, change);
    const QByteArray afterEdit = ReadBytes(path);
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(a2), Film("А3"), &change));
    history.Record(path, change);
    history.Record(path, TRecordChange{});   // wrote nothing: not remembered
    EXPECT_EQ(history.Count(), 3);

    // Undos run newest first. The first takes back the edit А2→А3 and writes a2 back, the second
    // writes a back over a2, and the third writes the deleted b back into its blank slot.
    const QByteArray stages[] = {afterEdit, afterDelete, CatalogueBytes({a, b, c})};
    const TFilmRecordBytes restored[] = {Bytes(a2), Bytes(a), Bytes(b)};
    for (int step = 0; step < 3; ++step) {
        const TUndoResult result = history.UndoLast(path);
        EXPECT_EQ(result.Outcome, UndoOutcome::Undone) << step;
        EXPECT_EQ(result.Restored, restored[step]) << step;
        EXPECT_EQ(ReadBytes(path), stages[step]) << step;
    }
    // With the history empty, a further undo reports NothingToUndo and leaves the file alone.
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::NothingToUndo);
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a, b, c}));
}

TEST(UndoHistory, WritesBackOnlyWhereTheRecordAndItsFileAreAsKadrixLeftThem)
{
    const TFilmRecord a = Film("А"), b = Film("Б"), added = Film("Новый"), x = Film("Чужой");
    // After Kadrix deleted "Б" (record 1), another program or Kadrix itself changes the file.
    // Other catalogues whose record 1, where the deleted "Б" was, Kadrix once deleted too.
    const QByteArray otherOfEqualSize = CatalogueBytes({x, TFilmRecord{}});
    const QByteArray otherLarger = CatalogueBytes({x, TFilmRecord{}, x});
    // Only the two cases in which Kadrix itself wrote the later change may still undo. One added a
    // film; in the other an appended edit was already taken back and left a blank record at 2,
    // behind the restored b.
    const std::vector<TMeanwhileCase> cases = {
        {"a film added in the freed slot", WrittenOver(CatalogueBytes({a, x})), UndoOutcome::RecordChanged,
         CatalogueBytes({a, x})},
        {"one byte of the record changed",
         WrittenOver(CatalogueBytes({a, TFilmRecord{}}).replace(kFilmRecordSize + 300, 1, "x")),
         UndoOutcome::RecordChanged, CatalogueBytes({a, TFilmRecord{}}).replace(kFilmRecordSize + 300, 1, "x")},
        {"the file cut short", WrittenOver(CatalogueBytes({a})), UndoOutcome::RecordChanged, CatalogueBytes({a})},
        {"the file cut inside the record", WrittenOver(CatalogueBytes({a}) + QByteArray(100, '\0')),
         UndoOutcome::RecordChanged, CatalogueBytes({a}) + QByteArray(100, '\0')},
        {"another catalogue copied over it", WrittenOver(otherLarger), UndoOutcome::RecordChanged, otherLarger},
        {"another catalogue of equal size renamed onto its name",
         [&](const QString& path, TUndoHistory&) { RenameOnto(path, otherOfEqualSize); },
         UndoOutcome::RecordChanged, otherOfEqualSize},
        {"a film added by Kadrix since", AddedByKadrix(added), UndoOutcome::Undone, CatalogueBytes({a, b, added})},
        {"an edit since that found no record, appended, and was taken back",
         [&](const QString& path, TUndoHistory& history) {
             TRecordChange change;
             ASSERT_TRUE(UpdateFilm(path, RecordToRow(Film("нет такого")), added, &change));
             history.Record(path, change);
             ASSERT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
         },
         UndoOutcome::Undone, CatalogueBytes({a, b, TFilmRecord{}})},
    };
    // Every case starts from the catalogue {a, b} with b deleted and that delete remembered.
    ExpectUndoAfterEach(cases,
                        [&](const QString& path, TUndoHistory& history) { DeleteSecondOfTwo(path, a, b, history); });
}

TEST(UndoHistory, AnotherCatalogueIsNeverWrittenAndTheChangeWaits)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QString other = folder.File("Other.dat");
    const TFilmRecord a = Film("А");
    WriteCatalogue(path, {a});
    WriteCatalogue(other, {TFilmRecord{}});
    TUndoHistory history;
    TRecordChange change;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(a), &change));
    history.Record(path, change);

    // The undo asked for names a different catalogue. The result names the catalogue the step
    // belongs to, and the step stays in the history.
    const TUndoResult result = history.UndoLast(other);
    EXPECT_EQ(result.Outcome, UndoOutcome::OtherCatalogue);
    EXPECT_EQ(result.Path, path);
    EXPECT_EQ(ReadBytes(other), CatalogueBytes({TFilmRecord{}}));
    EXPECT_EQ(history.Count(), 1);
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a}));
}

TEST(UndoHistory, AFailedWriteIsReportedAndTheChangeKeptForAnotherTry)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А");
    TUndoHistory history;
    const TRecordChange change = DeleteOnlyFilm(path, a, history);

    // With the catalogue moved away the write-back must fail without creating the file. The step
    // is kept, so the same undo succeeds once the file is back.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::WriteFailed);
    EXPECT_FALSE(QFile::exists(path));   // never created
    EXPECT_EQ(history.Count(), 1);

    ASSERT_TRUE(QFile::rename(path + ".away", path));
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), CatalogueBytes({a}));

    // Files that cannot be opened for writing, for any user.
    for (const QString& unwritable : {test::RunningProgramPath(), test::PathUnderAFile(folder)})
        EXPECT_EQ(WriteBackRecord(unwritable, change).Outcome, UndoOutcome::WriteFailed) << unwritable.toStdString();
}

// Each reason must hold the system's own words, matched without regard to case, so a user can see
// why the write failed.
TEST(UndoHistory, AFailedWriteBackNamesThePathAndTheSystemsReason)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А");
    TUndoHistory unused;
    const TRecordChange change = DeleteOnlyFilm(path, a, unused);

    struct Case {
        const char* what;
        QString path;
        const char* reason;   // the system's words the reason holds
    };
    const Case cases[] = {
        {"the running program", test::RunningProgramPath(), "busy"},
        {"under a file", test::PathUnderAFile(folder), "No such file"},
    };
    for (const Case& c : cases) {
        const TUndoResult result = WriteBackRecord(c.path, change);
        EXPECT_EQ(result.Outcome, UndoOutcome::WriteFailed) << c.what;
        EXPECT_EQ(result.Path, c.path) << c.what;
        EXPECT_TRUE(result.Reason.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.what << ": " << result.Reason.toStdString();
    }
    // The failed attempts on other paths left the change usable, and a successful write-back
    // carries an empty reason.
    const TUndoResult undone = WriteBackRecord(path, change);
    EXPECT_EQ(undone.Outcome, UndoOutcome::Undone);
    EXPECT_TRUE(undone.Reason.isEmpty());
}

// The titles differ by their number, so no two imported films are equal.
std::vector<TFilmRecord> ImportedFilms(int count)
{
    std::vector<TFilmRecord> films;
    for (int i = 0; i < count; ++i)
        films.push_back(Film(("Из списка " + std::to_string(i)).c_str()));
    return films;
}

// Appends the films to `path` and remembers the import in `history`.
TAppendedFilms Import(const QString& path, const std::vector<TFilmRecord>& films, TUndoHistory& history)
{
    // Returns what was appended, so a test can take it back by hand with TakeBackAppend.
    TAppendedFilms appended;
    EXPECT_TRUE(AppendFilms(path, films, &appended));
    history.RecordImport(path, appended);
    return appended;
}

// Each starting state, including an empty file and one ending in 100 stray bytes, must come back
// byte for byte after one undo.
TEST(UndoHistory, AnImportIsOneStepTakenBackByteForByte)
{
    const QByteArray twoFilms = CatalogueBytes({Film("А"), TFilmRecord{}});
    const struct {
        const char* What;
        QByteArray Before;
    } cases[] = {
        {"an empty catalogue", {}},
        {"two records", twoFilms},
        {"two records and a partial one", twoFilms + QByteArray(100, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder folder;
        const QString path = folder.File("Kadrix.dat");
        WriteBytes(path, c.Before);
        TUndoHistory history;
        Import(path, ImportedFilms(300), history);
        // The empty import is offered to the history twice, once inside Import and once here, and
        // neither time is remembered, so the count stays 1.
        history.RecordImport(path, Import(path, {}, history));   // added nothing: not remembered

        ASSERT_EQ(history.Count(), 1);
        EXPECT_EQ(history.Last().Kind, ChangeKind::Import);
        EXPECT_EQ(history.Last().Films, 300);
        const TUndoResult result = history.UndoLast(path);
        EXPECT_EQ(result.Outcome, UndoOutcome::Undone);
        EXPECT_EQ(result.Path, path);
        EXPECT_EQ(ReadBytes(path), c.Before);
        EXPECT_TRUE(history.IsEmpty());
    }
}

TEST(UndoHistory, AnImportIsTakenBackOnlyWhileItsRecordsAndItsFileAreAsKadrixLeftThem)
{
    const TFilmRecord a = Film("А"), x = Film("Чужой"), added = Film("Новый");
    const std::vector<TFilmRecord> films = ImportedFilms(3);
    const QByteArray before = CatalogueBytes({a});
    const QByteArray imported = CatalogueBytes({a, films[0], films[1], films[2]});
    QByteArray oneByteChanged = imported;
    // The offset 3 * kFilmRecordSize + 5 falls inside record 3, the last of the three imported
    // films.
    oneByteChanged[3 * kFilmRecordSize + 5] = 'x';
    QByteArray firstFilmReplaced = imported;
    // Record 1 holds the first imported film, and x's single record is put in its place.
    firstFilmReplaced.replace(kFilmRecordSize, kFilmRecordSize, CatalogueBytes({x}));
    // A film appended behind the import blocks the undo unless the history recorded it. When
    // Kadrix added it, the imported slots turn into blank records and the file is not cut back.
    const std::vector<TMeanwhileCase> cases = {
        {"one byte of an appended record changed", WrittenOver(oneByteChanged), UndoOutcome::RecordChanged,
         oneByteChanged},
        {"an appended film written over", WrittenOver(firstFilmReplaced), UndoOutcome::RecordChanged,
         firstFilmReplaced},
        {"the file cut back by another program", WrittenOver(before), UndoOutcome::RecordChanged, before},
        {"the same bytes renamed onto its name",
         [&](const QString& path, TUndoHistory&) { RenameOnto(path, imported); },
         UndoOutcome::RecordChanged, imported},
        {"a film another copy of Kadrix appended since: refused, and both kept",
         [&](const QString& path, TUndoHistory&) { ASSERT_TRUE(AppendFilm(path, x)); }, UndoOutcome::RecordChanged,
         imported + CatalogueBytes({x})},
        {"a film added by Kadrix since: the imported films become deleted records", AddedByKadrix(added),
         UndoOutcome::Undone, CatalogueBytes({a, TFilmRecord{}, TFilmRecord{}, TFilmRecord{}, added})},
    };
    // Each case starts from {a} with three films imported and that import remembered.
    ExpectUndoAfterEach(cases, [&](const QString& path, TUndoHistory& history) {
        WriteBytes(path, before);
        Import(path, films, history);
        ASSERT_EQ(ReadBytes(path), imported);
    });
}

// --- A restore of a backup -------------------------------------------------------------------

// A restore as the backups window makes it: the state before kept in a generation beside the
// catalogue, then the generation restored put in the catalogue's place whole.
void Restore(const QString& path, const QByteArray& before, const QByteArray& restored, TUndoHistory& history)
{
    // The state before the restore is written both at the catalogue and beside it as `.before`.
    // The restored bytes then replace the catalogue by a rename, as a new file.
    WriteBytes(path, before);
    WriteBytes(path + ".before", before);
    RenameOnto(path, restored);
    // The time given here comes back later as Last().Restored.
    ASSERT_TRUE(history.RecordRestore(path, path + ".before", QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30))));
}

// Only the "nothing" case undoes, giving back `before`. A change to the catalogue, or to `.before`
// or its loss, leaves the restored bytes where they are.
TEST(UndoHistory, ARestoreIsOneStepTakenBackOnlyWhileTheCatalogueAndTheStateBeforeAreAsKadrixLeftThem)
{
    const QByteArray before = CatalogueBytes({Film("А"), TFilmRecord{}, Film("Новый")});
    const QByteArray restored = CatalogueBytes({Film("А"), Film("Б")});
    QByteArray oneByteChanged = restored;
    oneByteChanged[kFilmRecordSize + 3] = 'x';
    const std::vector<TMeanwhileCase> cases = {
        {"nothing", [](const QString&, TUndoHistory&) {}, UndoOutcome::Undone, before},
        {"one byte of the catalogue changed in place", WrittenOver(oneByteChanged), UndoOutcome::RecordChanged,
         oneByteChanged},
        {"the same bytes renamed onto its name",
         [&](const QString& path, TUndoHistory&) { RenameOnto(path, restored); }, UndoOutcome::RecordChanged,
         restored},
        {"the state before gone", [](const QString& path, TUndoHistory&) { QFile::remove(path + ".before"); },
         UndoOutcome::RecordChanged, restored},
        {"the state before changed",
         [&](const QString& path, TUndoHistory&) { WriteBytes(path + ".before", restored); },
         UndoOutcome::RecordChanged, restored},
    };
    // The delete made before the restore is dropped when the restore is recorded, so exactly one
    // step remains.
    ExpectUndoAfterEach(cases, [&](const QString& path, TUndoHistory& history) {
        // The steps before the restore were made in the file it replaced: they go.
        DeleteOnlyFilm(path, Film("Старый"), history);
        Restore(path, before, restored, history);
        ASSERT_EQ(history.Count(), 1);
        EXPECT_EQ(history.Last().Kind, ChangeKind::Restore);
        EXPECT_EQ(history.Last().Restored, QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30)));
    });

    // Kadrix's own delete after the restore is taken back first, then the restore.
    TempFolder folder;
    // Steps made after a restore are kept, and they are taken back ahead of it.
    const QString path = folder.File("Kadrix.dat");
    TUndoHistory history;
    Restore(path, before, restored, history);
    TRecordChange change;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(Film("Б")), &change));
    history.Record(path, change);
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), restored);
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_TRUE(history.IsEmpty());
}

TEST(UndoHistory, StepsAroundAnImportAreTakenBackInOrder)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const TFilmRecord a = Film("А"), b = Film("Б");
    const std::vector<TFilmRecord> films = ImportedFilms(5);
    TUndoHistory history;
    DeleteSecondOfTwo(path, a, b, history);
    const QByteArray afterDelete = ReadBytes(path);
    Import(path, films, history);
    const QByteArray afterImport = ReadBytes(path);
    TFilmRecord edited = films[2];
    edited.Comment = "исправлен";
    TRecordChange change;
    ASSERT_TRUE(UpdateFilm(path, RecordToRow(films[2]), edited, &change));
    history.Record(path, change);
    // After the delete the file holds {a, blank}, so the five imported films occupy indexes 2–6.
    // films[2] is therefore at 2 + 2 = 4.
    ASSERT_EQ(change.Index, 4);
    ASSERT_EQ(history.Count(), 3);

    const struct {
        ChangeKind Kind;
        QByteArray File;   // after the step is taken back
    } steps[] = {
        {ChangeKind::Edit, afterImport},
        {ChangeKind::Import, afterDelete},
        {ChangeKind::Delete, CatalogueBytes({a, b})},
    };
    for (const auto& step : steps) {
        // Converts the kind to int so the trace prints it.
        SCOPED_TRACE(int(step.Kind));
        EXPECT_EQ(history.Last().Kind, step.Kind);
        EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
        EXPECT_EQ(ReadBytes(path), step.File);
    }
    EXPECT_TRUE(history.IsEmpty());
}

TEST(UndoHistory, AnImportThatCannotBeTakenBackNowWaitsAndNamesTheReason)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    WriteCatalogue(path, {Film("А")});
    const QByteArray before = ReadBytes(path);
    TUndoHistory history;
    const TAppendedFilms appended = Import(path, ImportedFilms(2), history);

    // With the catalogue away, the undo fails without creating the file and keeps the import for
    // another try.
    ASSERT_TRUE(QFile::rename(path, path + ".away"));
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::WriteFailed);
    EXPECT_FALSE(QFile::exists(path));   // never created
    EXPECT_EQ(history.Count(), 1);

    // Taking back the same appended films at a path under a file must fail, and the reason must
    // not be empty.
    const TUndoResult underAFile = TakeBackAppend(test::PathUnderAFile(folder), appended);
    EXPECT_EQ(underAFile.Outcome, UndoOutcome::WriteFailed);
    EXPECT_FALSE(underAFile.Reason.isEmpty());

    ASSERT_TRUE(QFile::rename(path + ".away", path));
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), before);
}

// --- A replace in many films -----------------------------------------------------------------

// A replace as the main window makes it: the comment of the films at `indexes` set to `comment`.
void Replace(const QString& path, const QList<TFilmRecord>& films, const std::vector<std::int64_t>& indexes,
             const char* comment, TUndoHistory& history)
{
    // The rewriter decodes each current record and refuses it unless it equals the film expected
    // at that index. Otherwise it sets the comment and encodes the film again.
    TRewrittenRecords rewritten;
    const TRewriteResult written = RewriteRecords(path, indexes,
        [&](size_t i, const char* current, TFilmRecordBytes& next) {
            TFilmRecord film = DecodeFilmRecord(current);
            if (film != films[int(indexes[i])])
                return false;
            film.Comment = comment;
            next = EncodeFilmRecord(film);
            return true;
        },
        &rewritten);
    ASSERT_TRUE(written);
    history.RecordRewrite(path, rewritten);
}

TEST(UndoHistory, AReplaceIsOneStepTakenBackOnlyWhileEveryRecordAndItsFileAreAsKadrixLeftThem)
{
    const QList<TFilmRecord> films{Film("А"), Film("Б"), Film("В"), Film("Г")};
    const TFilmRecord added = Film("Новый");
    QList<TFilmRecord> replacedFilms = films;
    // Films 0, 2 and 3 take the comment "new", matching the indexes handed to Replace below.
    for (const int i : {0, 2, 3})
        replacedFilms[i].Comment = "new";
    const QByteArray before = CatalogueBytes(films);
    const QByteArray replaced = CatalogueBytes(replacedFilms);
    QByteArray oneByteChanged = replaced;
    // The changed byte lies inside record 3, the last of the three rewritten records.
    oneByteChanged[3 * kFilmRecordSize + 5] = 'x';
    const std::vector<TMeanwhileCase> cases = {
        {"nothing since: every record back", [](const QString&, TUndoHistory&) {}, UndoOutcome::Undone, before},
        {"one byte of the last record changed", WrittenOver(oneByteChanged), UndoOutcome::RecordChanged,
         oneByteChanged},
        {"the same bytes renamed onto its name",
         [&](const QString& path, TUndoHistory&) { RenameOnto(path, replaced); }, UndoOutcome::RecordChanged, replaced},
        {"a film another copy of Kadrix appended since",
         [&](const QString& path, TUndoHistory&) { ASSERT_TRUE(AppendFilm(path, added)); }, UndoOutcome::RecordChanged,
         replaced + CatalogueBytes({added})},
        {"a film added by Kadrix since: the replace is still taken back", AddedByKadrix(added), UndoOutcome::Undone,
         before + CatalogueBytes({added})},
    };
    // Films counts the records the replace rewrote, here 3.
    ExpectUndoAfterEach(cases, [&](const QString& path, TUndoHistory& history) {
        WriteBytes(path, before);
        Replace(path, films, {0, 2, 3}, "new", history);
        ASSERT_EQ(ReadBytes(path), replaced);
        ASSERT_EQ(history.Last().Kind, ChangeKind::Replace);
        ASSERT_EQ(history.Last().Films, 3);
    });
}

TEST(UndoHistory, AReplaceTakenBackSelectsItsFirstRecordAndTheStepsBeforeItFollow)
{
    TempFolder folder;
    const QString path = folder.File("Kadrix.dat");
    const QList<TFilmRecord> films{Film("А"), Film("Б"), Film("В")};
    WriteCatalogue(path, films);
    TUndoHistory history;
    TRecordChange deleted;
    ASSERT_TRUE(DeleteFilm(path, RecordToRow(films[0]), &deleted));
    history.Record(path, deleted);
    QList<TFilmRecord> afterDelete = films;
    afterDelete[0] = TFilmRecord{};
    // afterDelete mirrors the file with record 0 blank, so the rewriter's check against each
    // current record matches.
    Replace(path, afterDelete, {1, 2}, "new", history);

    const TUndoResult undone = history.UndoLast(path);
    EXPECT_EQ(undone.Outcome, UndoOutcome::Undone);
    // RestoredIndex is 1, the first index the replace rewrote. The delete before it is taken back
    // next.
    EXPECT_EQ(undone.RestoredIndex, 1);
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(afterDelete));
    EXPECT_EQ(history.UndoLast(path).Outcome, UndoOutcome::Undone);
    EXPECT_EQ(ReadBytes(path), CatalogueBytes(films));
}

} // namespace
} // namespace kadrix
