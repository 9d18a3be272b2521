// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_bench.h"

#include "catalogue_fixture.h"
#include "catalogue_generator.h"

#include "settings/ini_file.h"
#include "settings/program_paths.h"
#include "windows/main/catalogue_table_model.h"
#include "windows/program_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace kadrix::bench {

namespace {

const char* const kListSections[] = {"Formats", "Genres", "VQuality", "SQuality", "TransQuality"};
constexpr int kListKeys = 8000;              // five lists of 8,000 entries: about 469 KB
constexpr qint64 kLargeBytes = 50'000'000;   // the large settings file
constexpr qint64 kSmokeLargeBytes = 1'000'000;

// Five choice lists of `keys` entries each, as a hand-edited or long-used file holds them.
QByteArray LongLists(int keys)
{
    QByteArray text;
    for (const char* section : kListSections) {
        text += QByteArray("[") + section + "]\r\ndefault=" + section + "\r\n";
        for (int i = 0; i < keys; ++i)
            text += QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    }
    return text;
}

// About `bytes` of long lists in many sections first, then the keys a reload reads, so that
// every one of them is found past the bulk of the file.
QByteArray LargeSettings(qint64 bytes, const QString& catalogue)
{
    QByteArray text;
    text.reserve(bytes + 4096);
    for (int section = 0; text.size() < bytes; ++section) {
        text += "[Notes" + QByteArray::number(section) + "]\r\n";
        for (int i = 0; i < kListKeys && text.size() < bytes; ++i)
            text += QByteArray::number(i) + "=v" + QByteArray::number(i) + "\r\n";
    }
    text += "[Prefs]\r\nconfirm=1\r\nDBPath=" + QFile::encodeName(catalogue) + "\r\n[ColWidth]\r\n";
    for (int column = 0; column < 17; ++column)
        text += QByteArray::number(column) + "=" + QByteArray::number(60 + column) + "\r\n";
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A program folder holding one settings file and a catalogue of 1,000 films, with the windows
// made over it on first use.
class SettingsFixture {
public:
    explicit SettingsFixture(const QByteArray& (*settings)(const QString& catalogue))
    {
        m_state.ProgramFolder = QDir::toNativeSeparators(m_folder.path()) + QDir::separator();
        const QString catalogue = m_folder.filePath(QStringLiteral("films.dat"));
        m_bytes = settings(catalogue);
        m_ready = m_folder.isValid() && WriteGeneratedCatalogue(catalogue, 1000, 1) && Restore();
    }

    bool IsReady() const { return m_ready; }
    QString IniPath() const { return IniPathFor(m_state.ProgramFolder); }
    qint64 Bytes() const { return m_bytes.size(); }
    // Puts the settings file back as it was made.
    bool Restore() const { return WriteFile(IniPath(), m_bytes); }

    TProgramWindows& Windows()
    {
        if (!m_windows)
            m_windows = CreateProgramWindows(m_state, m_ui);
        return *m_windows;
    }
    TProgramState& State() { return m_state; }

private:
    QTemporaryDir m_folder;
    TProgramState m_state;
    SilentUi m_ui;
    QByteArray m_bytes;
    bool m_ready = false;
    std::unique_ptr<TProgramWindows> m_windows;
};

bool& Smoke()
{
    static bool smoke = false;
    return smoke;
}

const QByteArray& ListsFile(const QString&)
{
    static const QByteArray bytes = LongLists(kListKeys);
    return bytes;
}

const QByteArray& LargeFile(const QString& catalogue)
{
    static QByteArray bytes;
    bytes = LargeSettings(Smoke() ? kSmokeLargeBytes : kLargeBytes, catalogue);
    return bytes;
}

std::unique_ptr<SettingsFixture>& CurrentFixture()
{
    static std::unique_ptr<SettingsFixture> fixture;
    return fixture;
}

// One fixture at a time, kept over the benchmarks that share its settings file.
SettingsFixture& Fixture(const QByteArray& (*settings)(const QString&))
{
    static const QByteArray& (*kind)(const QString&) = nullptr;
    std::unique_ptr<SettingsFixture>& fixture = CurrentFixture();
    if (!fixture || kind != settings) {
        fixture.reset();
        fixture = std::make_unique<SettingsFixture>(settings);
        kind = settings;
    }
    return *fixture;
}

SettingsFixture* ReadyFixture(benchmark::State& state, const QByteArray& (*settings)(const QString&))
{
    SettingsFixture& fixture = Fixture(settings);
    if (!fixture.IsReady()) {
        state.SkipWithError("cannot write the settings fixture");
        return nullptr;
    }
    return &fixture;
}

// The floor: a fresh settings object answering its first read, which reads and parses the file.
void ParseSettings(benchmark::State& state, const QByteArray& (*settings)(const QString&))
{
    SettingsFixture* fixture = ReadyFixture(state, settings);
    if (!fixture)
        return;
    for (auto _ : state) {
        const TIniFile ini(fixture->IniPath());
        benchmark::DoNotOptimize(ini.ValueExists("Prefs", "confirm"));
    }
    state.SetBytesProcessed(state.iterations() * fixture->Bytes());
    state.counters["file_KB"] = double(fixture->Bytes()) / 1e3;
}

void BM_ParseSettingsLists(benchmark::State& state)
{
    ParseSettings(state, ListsFile);
}

void BM_ParseSettingsLarge(benchmark::State& state)
{
    ParseSettings(state, LargeFile);
}

// The record editor opened to add and closed again over five lists of 8,000 entries: its
// opening reads the presets and the five lists, its closing writes them back. The file is put
// back between iterations, untimed, since a closing keeps only what the lists showed.
void BM_EditorWithLongLists(benchmark::State& state)
{
    SettingsFixture* fixture = ReadyFixture(state, ListsFile);
    if (!fixture)
        return;
    TForm2& editor = *fixture->Windows().Form2;
    editor.SetMode(TForm2::EditMode::Add);
    for (auto _ : state) {
        state.PauseTiming();
        const bool restored = fixture->Restore();
        state.ResumeTiming();
        if (!restored) {
            state.SkipWithError("cannot restore the settings file");
            break;
        }
        editor.FormShow();
        editor.FormCloseQuery();
    }
    state.counters["entries"] = double(editor.ComboBox1->count());
}

// The main window's reload when the settings file is 50 MB.
void BM_ReloadWithLargeSettings(benchmark::State& state)
{
    SettingsFixture* fixture = ReadyFixture(state, LargeFile);
    if (!fixture)
        return;
    TForm1& form = *fixture->Windows().Form1;
    for (auto _ : state) {
        form.FormCreate();
        QApplication::processEvents();
    }
    state.counters["rows"] = form.Model().rowCount();
}

struct Target {
    const char* name;
    const char* floor;
    double most;
};

const Target kTargets[] = {
    {"BM_EditorWithLongLists", "BM_ParseSettings/lists", 20},
    {"BM_ReloadWithLargeSettings", "BM_ParseSettings/large", 10},
};

} // namespace

void RegisterSettingsBenchmarks(RatioReporter& reporter, bool smoke)
{
    Smoke() = smoke;
    // Each floor runs just before the benchmarks measured against it, over the same fixture.
    benchmark::internal::Benchmark* registered[] = {
        benchmark::RegisterBenchmark("BM_ParseSettings/lists", BM_ParseSettingsLists),
        benchmark::RegisterBenchmark("BM_EditorWithLongLists", BM_EditorWithLongLists),
        benchmark::RegisterBenchmark("BM_ParseSettings/large", BM_ParseSettingsLarge),
        benchmark::RegisterBenchmark("BM_ReloadWithLargeSettings", BM_ReloadWithLargeSettings),
    };
    for (benchmark::internal::Benchmark* benchmark : registered) {
        benchmark->Unit(benchmark::kMillisecond);
        if (smoke)
            benchmark->Iterations(1);
    }
    for (const Target& target : kTargets)
        reporter.AddFloor(target.name, target.floor, "xParse");
}

void ReleaseSettingsBenchmarks()
{
    CurrentFixture().reset();
}

void PrintSettingsTargets(const RatioReporter& reporter, std::ostream& out)
{
    out << "\nSettings targets (ratios to one parse of the same settings file, real time):\n";
    for (const Target& target : kTargets) {
        const double ms = reporter.RealMs(target.name);
        const double floor = reporter.RealMs(target.floor);
        char line[256];
        if (ms < 0 || floor <= 0) {
            std::snprintf(line, sizeof line, "  %-26s not run\n", target.name);
        } else {
            const double ratio = ms / floor;
            std::snprintf(line, sizeof line, "  %-26s %10.2f ms  %6.2fx parse (%.2f ms)  (target <= %.1fx)  %s\n",
                          target.name, ms, ratio, floor, target.most, ratio <= target.most ? "met" : "MISSED");
        }
        out << line;
    }
}

} // namespace kadrix::bench
