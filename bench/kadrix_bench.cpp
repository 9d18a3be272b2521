// SPDX-License-Identifier: GPL-3.0-or-later
// Every command a user gives, timed over catalogues of 1,000 to 1,000,000 films, beside the two
// floors of reading the catalogue's bytes (into fresh memory, and through one reused buffer).
// Sizes run in ascending order, each size's benchmarks together.
//   kadrix_bench --data=DIR [benchmark flags]   catalogues films-N.dat made by kadrix-gen in DIR
//   kadrix_bench --smoke [benchmark flags]      1,000 films made in a temporary folder, each once
#include "catalogue_fixture.h"
#include "catalogue_generator.h"
#include "process_memory.h"
#include "ratio_reporter.h"
#include "settings_bench.h"

#include "export/csv_writer.h"
#include "export/html_writer.h"
#include "export/print_layout.h"
#include "export/xlsx_writer.h"
#include "import/list_import.h"
#include "store/history/catalogue_backups.h"
#include "store/file/catalogue_file.h"
#include "store/record/cp1251.h"
#include "store/file/record_rewrite.h"
#include "store/reports/film_filter.h"
#include "store/reports/film_replace.h"
#include "store/reports/film_statistics.h"
#include "store/reports/likely_duplicates.h"
#include "store/rows/collation_keys.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/main/print_preview_window.h"

#include <QApplication>
#include <QCollator>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace kadrix::bench {

namespace {

QString& DataFolder()
{
    static QString folder;
    return folder;
}

CatalogueFixture* ReadyFixture(benchmark::State& state)
{
    CatalogueFixture& fixture = CatalogueFixture::For(DataFolder(), state.range(0));
    if (!fixture.IsReady()) {
        state.SkipWithError(qPrintable(fixture.Error()));
        return nullptr;
    }
    return &fixture;
}

// The fixture with its work copy made and its middle film as generated; null after reporting why not.
CatalogueFixture* ReadyWorkCopy(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (fixture && (fixture->WorkCopy().isEmpty() || !fixture->RestoreMiddleFilm())) {
        state.SkipWithError("cannot copy the catalogue");
        return nullptr;
    }
    return fixture;
}

// The middle film of the work copy and a changed copy of it, written over each other in turns.
class MiddleFilmInTurns {
public:
    MiddleFilmInTurns(CatalogueFixture& fixture, const TFilmRecord& changed)
        : m_work(fixture.WorkCopy()), m_original(fixture.MiddleFilm()), m_changed(changed)
    {
    }

    // Writes the changed film over the original, or the original back; false when it failed.
    bool WriteNext()
    {
        const TFilmRecord& now = m_isChanged ? m_changed : m_original;
        const TFilmRecord& next = m_isChanged ? m_original : m_changed;
        m_isChanged = !m_isChanged;
        return UpdateFilm(m_work, RecordToRow(now), next).Ok();
    }

private:
    QString m_work;
    TFilmRecord m_original;
    TFilmRecord m_changed;
    bool m_isChanged = false;
};

// The first floor: the catalogue's bytes read into fresh memory in one request.
void BM_RawRead(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    for (auto _ : state) {
        QFile file(fixture->CataloguePath());
        const qint64 size = fixture->FileBytes();
        std::unique_ptr<char[]> bytes(new char[size_t(size)]);
        if (!file.open(QIODevice::ReadOnly) || file.read(bytes.get(), size) != size) {
            state.SkipWithError("cannot read the catalogue");
            break;
        }
        benchmark::DoNotOptimize(bytes.get());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * fixture->FileBytes());
}

// The floor that is the real limit: the catalogue's bytes read through one reused 1 MiB buffer,
// as `cat` does, so no fresh memory is touched.
void BM_StreamRead(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    constexpr qint64 kBufferBytes = qint64(1) << 20;
    std::vector<char> buffer(static_cast<size_t>(kBufferBytes));
    for (auto _ : state) {
        QFile file(fixture->CataloguePath());
        qint64 total = 0;
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            qint64 got = 0;
            while ((got = file.read(buffer.data(), kBufferBytes)) > 0)
                total += got;
        }
        if (total != fixture->FileBytes()) {
            state.SkipWithError("cannot read the catalogue");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * fixture->FileBytes());
}

// The backup before the first change of a run: the whole catalogue copied into a fresh
// generations folder (the file system's own copy where it has one), renamed into place.
void BM_Backup(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    QTemporaryDir folder;
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder.filePath(QStringLiteral("backups"))).removeRecursively();
        TCatalogueBackups backups(folder.filePath(QStringLiteral("backups")));
        state.ResumeTiming();
        if (backups.BackUpBeforeFirstChange(fixture->CataloguePath()).Outcome() != BackupOutcome::Made) {
            state.SkipWithError("cannot back the catalogue up");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * fixture->FileBytes());
}

void BM_LoadCatalogue(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    for (auto _ : state) {
        const LoadResult loaded = LoadCatalogue(fixture->CataloguePath());
        if (loaded.Status != LoadStatus::Loaded) {
            state.SkipWithError("cannot load the catalogue");
            break;
        }
        benchmark::DoNotOptimize(loaded.Rows.Count());
    }
    state.SetBytesProcessed(state.iterations() * fixture->FileBytes());
}

// The main window's reload: settings, catalogue file, sorted table, and the view catching up.
// The peak resident memory is measured from just before the window is made.
void BM_Reload(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    ResetPeakResidentMemory();
    TForm1& form = fixture->Form();
    for (auto _ : state) {
        form.FormCreate();
        CatalogueFixture::UpdateView();
    }
    state.counters["rows"] = form.Model().rowCount();
    state.counters["peak_MB"] = double(PeakResidentMemory()) / 1e6;
    state.counters["file_MB"] = double(fixture->FileBytes()) / 1e6;
}

// The reload that ends every add, change and delete, here after one film's title was changed:
// the rows that did not change keep their order and the changed one is placed among them.
void BM_ReloadAfterEdit(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyWorkCopy(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    fixture->NameCatalogue(fixture->WorkCopy());
    form.FormCreate();
    CatalogueFixture::UpdateView();
    TFilmRecord changed = fixture->MiddleFilm();
    changed.Title = Cp1251("Изменённое название");
    MiddleFilmInTurns film(*fixture, changed);
    for (auto _ : state) {
        state.PauseTiming();
        const bool updated = film.WriteNext();
        state.ResumeTiming();
        if (!updated) {
            state.SkipWithError("cannot update");
            break;
        }
        form.FormCreate();
        CatalogueFixture::UpdateView();
    }
    state.counters["rows"] = form.Model().rowCount();
    fixture->RestoreMiddleFilm();
    fixture->NameCatalogue(fixture->CataloguePath());
    form.FormCreate();
    CatalogueFixture::UpdateView();
}

// A header click on column range(1) while the table is sorted by another column.
void BM_Sort(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    const int column = int(state.range(1));
    const int other = column == 0 ? 16 : 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.ListView1ColumnClick(other);
        CatalogueFixture::UpdateView();
        state.ResumeTiming();
        form.ListView1ColumnClick(column);
        CatalogueFixture::UpdateView();
    }
}

// Every title of the catalogue given a sort key and the titles put in order by their keys, in
// Russian: range(1) 0, the byte keys learnt from the collator, as the sort makes them (the titles
// they cannot express, which the sort hands to the collator, are counted as "unmodelled" and left
// unkeyed); 1, the collator's (ICU's) own sort keys.
void BM_TitleKeys(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    const LoadResult loaded = LoadCatalogue(fixture->CataloguePath());
    const TCatalogueRows& rows = loaded.Rows;
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);   // as the catalogue sorts
    const std::shared_ptr<const TCollationKeys> learnt = TCollationKeys::For(collator);
    const bool byteKeys = state.range(1) == 0;
    std::vector<int> order(size_t(rows.Count()));
    int unmodelled = 0;
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        if (byteKeys) {
            std::vector<std::string> keys(order.size());
            std::vector<unsigned char> key;
            for (int row = 0; row < rows.Count(); ++row) {
                const std::string_view title = rows.Text(row, ColTitle);
                key.resize(TCollationKeys::KeyCapacity(title.size()));
                const int length = learnt->MakeKey(title, key.data());
                if (length >= 0)
                    keys[size_t(row)].assign(reinterpret_cast<const char*>(key.data()), size_t(length));
                else
                    ++unmodelled;
            }
            std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        } else {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(order.size());
            for (int row = 0; row < rows.Count(); ++row)
                keys.push_back(collator.sortKey(Cp1251ToQString(rows.Text(row, ColTitle))));
            std::sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        }
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["unmodelled"] = double(unmodelled) / double(std::max<std::int64_t>(state.iterations(), 1));
}

// All seventeen columns in column order, coloured, with the table sorted by title as the reload
// sorts it.
TExportPage AllColumnsByTitle(TForm1& form)
{
    form.ListView1ColumnClick(0);
    TExportPage page;
    page.HeaderCaptions = form.HeaderCaptions();
    page.ExportColumns.resize(kColumnCount);
    std::iota(page.ExportColumns.begin(), page.ExportColumns.end(), 0);
    page.Colouring = true;
    return page;
}

// A list of all seventeen columns in column order, rows as the reload sorted them, written to
// `name` in the fixture's folder by `write`.
template <typename Write>
void WriteAllColumns(benchmark::State& state, const char* name, Write write)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    const TExportPage page = AllColumnsByTitle(form);
    const QString output = fixture->OutputPath(QString::fromLatin1(name));
    for (auto _ : state) {
        if (!write(output, page, form.Model().Rows(), form.Model().Order()).Ok()) {
            state.SkipWithError(qPrintable(QStringLiteral("cannot write ") + output));
            break;
        }
    }
    QFile::remove(output);
}

void BM_WriteHtml(benchmark::State& state)
{
    WriteAllColumns(state, "list.htm", [](const auto&... list) { return WriteHtmlList(list...); });
}

void BM_WriteCsv(benchmark::State& state)
{
    WriteAllColumns(state, "list.csv", [](const auto&... list) { return WriteCsvList(list...); });
}

// The catalogue printed to a PDF file: all seventeen columns of every film, A4 landscape. The peak
// resident memory is measured from just before the first write, the window and its rows loaded
// (base_MB), and what the writing added to it (write_MB).
void BM_WritePdf(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    fixture->Form();
    ResetPeakResidentMemory();
    const double base = double(PeakResidentMemory()) / 1e6;
    WriteAllColumns(state, "list.pdf", [](const auto&... list) {
        return WritePdf(list..., QStringLiteral("Kadrix"), QDate(2026, 12, 13));
    });
    const double peak = double(PeakResidentMemory()) / 1e6;
    state.counters["peak_MB"] = peak;
    state.counters["base_MB"] = base;
    state.counters["write_MB"] = peak - base;
}

// "Печать…" up to its first page on screen: the preview window made (the page breaks of every
// film found), shown, and its first page laid out and painted, all seventeen columns. The peak
// resident memory is measured from just before, the window and its rows loaded (base_MB), with
// what the preview added (preview_MB, the pages in view and the page breaks), and what it kept
// once closed (kept_MB).
void BM_PrintPreview(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    const TExportPage page = AllColumnsByTitle(form);
    CatalogueFixture::UpdateView();
    SilentUi ui;
    ResetPeakResidentMemory();
    const double base = double(PeakResidentMemory()) / 1e6;
    int pages = 0;
    int laidOut = 0;
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(DefaultPrintPageLayout());
        TPrintPreviewWindow preview(printer, page, form.ShownFilms(), TPrintHeading{QStringLiteral("Kadrix"), QDate(2026, 12, 13)},
                                    ui);
        preview.resize(1000, 720);
        preview.show();
        QElapsedTimer waited;
        waited.start();
        while (preview.Pages().PagesLaidOut() == 0 && waited.elapsed() < 10000) {
            preview.View()->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        if (preview.Pages().PagesLaidOut() == 0) {
            state.SkipWithError("the preview showed no page");
            break;
        }
        pages = preview.Pages().PageCount();
        laidOut = preview.Pages().PagesLaidOut();
        state.PauseTiming();
        preview.close();
        state.ResumeTiming();
    }
    CatalogueFixture::UpdateView();
    const double peak = double(PeakResidentMemory()) / 1e6;
    ResetPeakResidentMemory();
    state.counters["pages"] = pages;
    state.counters["laid_out"] = laidOut;
    state.counters["peak_MB"] = peak;
    state.counters["base_MB"] = base;
    state.counters["preview_MB"] = peak - base;
    state.counters["kept_MB"] = double(PeakResidentMemory()) / 1e6 - base;
}

// Importing a list written (untimed) by one of Kadrix's own writers with every film in all
// seventeen columns into an empty catalogue: the list opened, read, mapped and planned with the
// choices `choose` makes, and its films appended. The catalogue is emptied between imports, untimed.
using TListWriter = TWriteResult (*)(const QString&, const TExportPage&, const TCatalogueRows&, const std::vector<int>&,
                                     const TProgress&);
template <typename Choose>
void ImportWrittenList(benchmark::State& state, const QString& name, TListWriter write, Choose choose)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    const QString list = fixture->OutputPath(name);
    const QString target = fixture->OutputPath(QStringLiteral("import.dat"));
    if (!write(list, AllColumnsByTitle(form), form.Model().Rows(), form.Model().Order(), {}).Ok()) {
        state.SkipWithError("cannot write the list");
        return;
    }
    const TCatalogueRows empty;
    std::int64_t films = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile emptied(target);
        if (!emptied.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot empty the catalogue");
            break;
        }
        emptied.close();
        state.ResumeTiming();
        TListImport::Opened opened = TListImport::Open(list);
        const TListReading reading = opened.List.Whole(choose(opened.List), empty);
        if (!opened.Ok || reading.Problem != CsvProblem::None || !AppendFilms(target, reading.Plan.Films).Ok()) {
            state.SkipWithError("cannot import the list");
            break;
        }
        films = std::int64_t(reading.Plan.Films.Count());
    }
    state.counters["films"] = double(films);
    QFile::remove(list);
    QFile::remove(target);
}

// A CSV list, its encoding and separator as detected.
void BM_ImportCsv(benchmark::State& state)
{
    ImportWrittenList(state, QStringLiteral("import.csv"), WriteCsvList, [](const TListImport& list) {
        TListChoices choices;
        choices.Encoding = list.DetectedEncoding().Encoding;
        choices.Separator = list.DetectedSeparator(choices.Encoding);
        return choices;
    });
}

// The same films written by Kadrix's own workbook export, its first sheet with data read.
void BM_ImportXlsx(benchmark::State& state)
{
    ImportWrittenList(state, QStringLiteral("import.xlsx"), WriteXlsxList, [](const TListImport& list) {
        TListChoices choices;
        choices.Sheet = list.FirstSheetWithData();
        return choices;
    });
}

// Typing one word into the find window: the table shows the matching films and the view catches
// up. range(1) 0: a year, which about 1 % of the generated films hold; 1: a word none holds.
void BM_Filter(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    TForm1& form = fixture->Form();
    TCatalogueTableModel& model = form.Model();
    const TFilmFilter typed(state.range(1) == 0 ? QStringLiteral("1979") : QStringLiteral("zqxj"));
    for (auto _ : state) {
        state.PauseTiming();
        model.SetFilter(TFilmFilter());
        CatalogueFixture::UpdateView();
        state.ResumeTiming();
        model.SetFilter(typed);
        CatalogueFixture::UpdateView();
    }
    state.counters["shown"] = model.rowCount();
    model.SetFilter(TFilmFilter());
}

// The statistics of every film the table shows (all of them, sorted by title as the reload sorts).
void BM_Statistics(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    const TCatalogueTableModel& model = fixture->Form().Model();
    const TShownRows shown{model.Rows(), model.Order()};
    int genres = 0;
    for (auto _ : state) {
        const TCollectionStatistics statistics = CollectStatistics(shown);
        genres = int(statistics.Table(StatisticsTable::Genre).size());
        benchmark::DoNotOptimize(statistics.Films);
    }
    state.counters["films"] = double(shown.Order.size());
    state.counters["genres"] = genres;
}

// The statistics of a catalogue whose films share no value, so that every table has as many
// values as films (range(0) films, made in memory). The peak resident memory is measured from just
// before the first count, the films loaded (base_MB), and what counting added to it (count_MB).
void BM_StatisticsDistinct(benchmark::State& state)
{
    const auto films = int(state.range(0));
    TCatalogueRows rows;
    rows.Reserve(films);
    for (int film = 0; film < films; ++film)
        rows.Append(DistinctFilm(film), film);
    std::vector<int> order(size_t(rows.Count()));
    std::iota(order.begin(), order.end(), 0);
    const TShownRows shown{rows, order};
    ResetPeakResidentMemory();
    const double base = double(PeakResidentMemory()) / 1e6;
    size_t directors = 0;
    for (auto _ : state) {
        const TCollectionStatistics statistics = CollectStatistics(shown);
        directors = statistics.Table(StatisticsTable::Director).size();
        benchmark::DoNotOptimize(statistics.Films);
    }
    const double peak = double(PeakResidentMemory()) / 1e6;
    state.counters["films"] = films;
    state.counters["director_lines"] = double(directors);
    state.counters["base_MB"] = base;
    state.counters["count_MB"] = peak - base;
}

// The likely duplicates among every film the table shows.
void BM_Duplicates(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    const TCatalogueTableModel& model = fixture->Form().Model();
    const TShownRows shown{model.Rows(), model.Order()};
    size_t groups = 0;
    for (auto _ : state) {
        groups = FindLikelyDuplicates(shown).size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = double(groups);
}

// Deleting the film in the middle of the file; the film is put back between deletes, untimed.
void BM_DeleteFilm(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyWorkCopy(state);
    if (!fixture)
        return;
    const QString work = fixture->WorkCopy();
    const TFilmRow row = RecordToRow(fixture->MiddleFilm());
    for (auto _ : state) {
        if (!DeleteFilm(work, row)) {
            state.SkipWithError("cannot delete");
            break;
        }
        state.PauseTiming();
        fixture->RestoreMiddleFilm();
        state.ResumeTiming();
    }
}

// Changing the comment of the film in the middle of the file, and back, in turns.
void BM_UpdateFilm(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyWorkCopy(state);
    if (!fixture)
        return;
    TFilmRecord changed = fixture->MiddleFilm();
    changed.Comment = Cp1251("изменено");
    MiddleFilmInTurns film(*fixture, changed);
    for (auto _ : state) {
        if (!film.WriteNext()) {
            state.SkipWithError("cannot update");
            break;
        }
    }
    fixture->RestoreMiddleFilm();
}

// A replace that changes every film of the catalogue, shown whole: each film's comment is first
// made one text (untimed), then replaced by another and back in turns. The preview (the plan) and
// the write (the records rewritten in place, as the main window writes them) are timed apart as
// counters; the time per iteration is both.
void BM_ReplaceAll(benchmark::State& state)
{
    CatalogueFixture* fixture = ReadyFixture(state);
    if (!fixture)
        return;
    const QString path = fixture->OutputPath(QStringLiteral("replace-all.dat"));
    QFile::remove(path);
    QFile::remove(RewriteJournalPath(path));
    if (!QFile::copy(fixture->CataloguePath(), path)) {
        state.SkipWithError("cannot copy the catalogue");
        return;
    }
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray texts[] = {Cp1251("отметка"), Cp1251("пометка")};
    // Every record holds a film (the generator deletes none), so the record index is the row.
    const auto loadRows = [&] { return LoadCatalogue(path).Rows; };
    {
        TCatalogueRows rows = loadRows();
        std::vector<std::int64_t> indexes;
        for (int row = 0; row < rows.Count(); ++row)
            indexes.push_back(rows.Position(row));
        const TRewriteResult marked = RewriteRecords(path, indexes, [&](size_t, const char* current, TFilmRecordBytes& next) {
            TFilmRecord film = DecodeFilmRecord(current);
            film.Comment = texts[0];
            next = EncodeFilmRecord(film);
            return true;
        });
        if (!marked) {
            state.SkipWithError("cannot prepare the catalogue");
            return;
        }
    }
    double previewMs = 0;
    double writeMs = 0;
    std::int64_t films = 0;
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const TCatalogueRows rows = loadRows();
        std::vector<int> order(size_t(rows.Count()));
        std::iota(order.begin(), order.end(), 0);
        TReplaceQuery query;
        query.Column = ColComment;
        query.Find = Cp1251ToQString(texts[turn % 2]);
        query.ReplaceWith = Cp1251ToQString(texts[(turn + 1) % 2]);
        ++turn;
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        const TReplacePlan plan = PlanReplace({rows, order}, query);
        previewMs += double(timer.nsecsElapsed()) / 1e6;

        timer.restart();
        const TReplaceWrites writes = ReplaceWrites(rows, plan, false);
        TRewrittenRecords rewritten;
        const TRewriteResult written = RewriteRecords(path, writes.Positions,
            [&writes](size_t i, const char* current, TFilmRecordBytes& next) { return writes.Rewrite(i, current, next); },
            &rewritten);
        writeMs += double(timer.nsecsElapsed()) / 1e6;
        if (!written || int(plan.Films.size()) != rows.Count()) {
            state.SkipWithError("the replace did not change every film");
            break;
        }
        films = std::int64_t(plan.Films.size());
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["films"] = double(films);
    state.counters["preview_ms"] = previewMs / iterations;
    state.counters["write_ms"] = writeMs / iterations;
    QFile::remove(path);
}

void RegisterBenchmarks(const std::vector<std::int64_t>& sizes, bool once)
{
    for (const std::int64_t films : sizes) {
        std::vector<benchmark::internal::Benchmark*> registered{
            benchmark::RegisterBenchmark("BM_RawRead", BM_RawRead)->Arg(films),
            benchmark::RegisterBenchmark("BM_StreamRead", BM_StreamRead)->Arg(films),
            benchmark::RegisterBenchmark("BM_LoadCatalogue", BM_LoadCatalogue)->Arg(films),
            benchmark::RegisterBenchmark("BM_Backup", BM_Backup)->Arg(films),
            benchmark::RegisterBenchmark("BM_Reload", BM_Reload)->Arg(films),
            benchmark::RegisterBenchmark("BM_ReloadAfterEdit", BM_ReloadAfterEdit)->Arg(films),
            benchmark::RegisterBenchmark("BM_Sort", BM_Sort)->Args({films, 0})->Args({films, 4})->Args({films, 16}),
            benchmark::RegisterBenchmark("BM_TitleKeys", BM_TitleKeys)->Args({films, 0})->Args({films, 1}),
            benchmark::RegisterBenchmark("BM_WriteHtml", BM_WriteHtml)->Arg(films),
            benchmark::RegisterBenchmark("BM_WriteCsv", BM_WriteCsv)->Arg(films),
            benchmark::RegisterBenchmark("BM_ImportCsv", BM_ImportCsv)->Arg(films),
            benchmark::RegisterBenchmark("BM_ImportXlsx", BM_ImportXlsx)->Arg(films),
            benchmark::RegisterBenchmark("BM_Filter", BM_Filter)->Args({films, 0})->Args({films, 1}),
            benchmark::RegisterBenchmark("BM_Statistics", BM_Statistics)->Arg(films),
            benchmark::RegisterBenchmark("BM_StatisticsDistinct", BM_StatisticsDistinct)->Arg(films),
            benchmark::RegisterBenchmark("BM_Duplicates", BM_Duplicates)->Arg(films),
            benchmark::RegisterBenchmark("BM_DeleteFilm", BM_DeleteFilm)->Arg(films),
            benchmark::RegisterBenchmark("BM_UpdateFilm", BM_UpdateFilm)->Arg(films),
            benchmark::RegisterBenchmark("BM_ReplaceAll", BM_ReplaceAll)->Arg(films),
        };
        // A PDF of a million films takes minutes; the sizes up to 100,000 show how it grows.
        if (films <= 100000)
            registered.push_back(benchmark::RegisterBenchmark("BM_WritePdf", BM_WritePdf)->Arg(films));
        registered.push_back(benchmark::RegisterBenchmark("BM_PrintPreview", BM_PrintPreview)->Arg(films));
        for (benchmark::internal::Benchmark* benchmark : registered) {
            benchmark->Unit(benchmark::kMillisecond);
            if (once)
                benchmark->Iterations(1);
        }
    }
}

} // namespace

} // namespace kadrix::bench

int main(int argc, char** argv)
{
    using namespace kadrix::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Our own flags come out before Google Benchmark reads the rest.
    bool smoke = false;
    bool console = true;
    QString data = QStringLiteral("bench-data");
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--smoke") {
            smoke = true;
        } else if (arg.rfind("--data=", 0) == 0) {
            data = QString::fromLocal8Bit(argv[i] + 7);
        } else {
            if (arg.rfind("--benchmark_format=", 0) == 0 && arg != "--benchmark_format=console")
                console = false;
            rest.push_back(argv[i]);
        }
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    QTemporaryDir smokeFolder;
    std::vector<std::int64_t> sizes{1000, 10000, 100000, 1000000};
    if (smoke) {
        data = smokeFolder.path();
        sizes = {1000};
        if (!WriteGeneratedCatalogue(smokeFolder.filePath(CatalogueFixture::CatalogueName(1000)), 1000, 1)) {
            std::cerr << "kadrix_bench: cannot write the smoke catalogue\n";
            return 1;
        }
    }
    DataFolder() = data;
    RegisterBenchmarks(sizes, smoke);

    int benchmarkArgc = int(rest.size());
    benchmark::Initialize(&benchmarkArgc, rest.data());
    if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, rest.data()))
        return 2;
    RatioReporter reporter(benchmark::CreateDefaultDisplayReporter());
    RegisterSettingsBenchmarks(reporter, smoke);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (console && !smoke) {
        reporter.PrintSummary(std::cout);
        PrintSettingsTargets(reporter, std::cout);
    }
    CatalogueFixture::Release();
    ReleaseSettingsBenchmarks();
    benchmark::Shutdown();
    return reporter.AnyError() ? 1 : 0;
}
