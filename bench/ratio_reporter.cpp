// SPDX-License-Identifier: GPL-3.0-or-later
#include "ratio_reporter.h"

#include <cstdio>

namespace kadrix::bench {

namespace {

// The catalogue size of a benchmark name: the number after the first "/".
std::string SizeOf(const std::string& name)
{
    // "BM_Sort/100000/4" has its first slash at 7 and its second at 14, so the result is "100000".
    // A name without a slash gives "", so its floor lookup ("BM_RawRead/") finds nothing.
    const size_t slash = name.find('/');
    if (slash == std::string::npos)
        return {};
    const size_t end = name.find('/', slash + 1);
    return name.substr(slash + 1, end == std::string::npos ? std::string::npos : end - slash - 1);
}

// The adjusted real time is per iteration in the run's own unit. Rescaling by the unit multipliers
// turns 2,500,000 ns into 2,500,000 × 1e3 / 1e9 = 2.5 ms.
double Milliseconds(const benchmark::BenchmarkReporter::Run& run)
{
    return run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond)
        / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Output longer than 255 characters is truncated. c defaults to 0 for formats that use only two
// numbers.
std::string Line(const char* format, double a, double b, double c = 0)
{
    char line[256];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

// The two floors every benchmark is compared with, and the counter that carries each ratio.
struct SizeFloor {
    std::string Benchmark;
    std::string Counter;
};
const SizeFloor kFloors[] = {{"BM_RawRead", "xRaw"}, {"BM_StreamRead", "xStream"}};

} // namespace

RatioReporter::RatioReporter(benchmark::BenchmarkReporter* inner) : m_inner(inner) {}

bool RatioReporter::ReportContext(const Context& context)
{
    return m_inner->ReportContext(context);
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs)
{
    // The incoming runs are const, so the ratio counters go onto copies, and the inner reporter
    // receives those copies.
    std::vector<Run> withRatios = runs;
    for (Run& run : withRatios) {
        // Errored runs add no figures and get no ratios, but they are still passed on to the inner
        // reporter.
        if (run.error_occurred) {
            m_anyError = true;
            continue;
        }
        // The name without suffixes such as "/iterations:1", so every run of one size finds its floor.
        const std::string& args = run.run_name.args;
        const std::string name = run.run_name.function_name + (args.empty() ? "" : "/" + args);
        // Only iteration runs record figures; aggregates such as mean or median do not. A repeated
        // name overwrites the earlier figures, while m_names keeps the order in which names were
        // first seen.
        if (run.run_type == Run::RT_Iteration) {
            if (!m_figures.count(name))
                m_names.push_back(name);
            Figures& figures = m_figures[name];
            figures.RealMs = Milliseconds(run);
            for (const auto& counter : run.counters)
                figures.Counters[counter.first] = counter.second.value;
        }
        // Every run gets these ratios, aggregates included, and a floor gets 1.0 against itself
        // because its figures were stored just above. A run reported before its floor at the same
        // size gets no ratio.
        for (const SizeFloor& floor : kFloors) {
            if (const Figures* base = Find(floor.Benchmark + "/" + SizeOf(name)); base && base->RealMs > 0)
                run.counters[floor.Counter] = benchmark::Counter(Milliseconds(run) / base->RealMs);
        }
        // The extra floor is looked up by function name alone, so every size of that benchmark is
        // compared with the one full floor name given to AddFloor.
        if (const auto floor = m_floors.find(run.run_name.function_name); floor != m_floors.end()) {
            if (const Figures* figures = Find(floor->second.Name); figures && figures->RealMs > 0)
                run.counters[floor->second.Counter] = benchmark::Counter(Milliseconds(run) / figures->RealMs);
        }
    }
    m_inner->ReportRuns(withRatios);
}

void RatioReporter::AddFloor(const std::string& name, const std::string& floor, const std::string& counter)
{
    // A second call for the same name replaces the earlier floor.
    m_floors[name] = {floor, counter};
}

double RatioReporter::RealMs(const std::string& name) const
{
    const Figures* figures = Find(name);
    // -1 tells a benchmark that never ran apart from a measured time.
    return figures ? figures->RealMs : -1;
}

void RatioReporter::Finalize()
{
    m_inner->Finalize();
}

const RatioReporter::Figures* RatioReporter::Find(const std::string& name) const
{
    const auto found = m_figures.find(name);
    return found == m_figures.end() ? nullptr : &found->second;
}

double RatioReporter::Ratio(const std::string& name, const std::string& floor) const
{
    const Figures* figures = Find(name);
    const Figures* base = Find(floor + "/" + SizeOf(name));
    // A zero or missing floor time yields 0 rather than a division by zero.
    return figures && base && base->RealMs > 0 ? figures->RealMs / base->RealMs : 0.0;
}

void RatioReporter::PrintSummary(std::ostream& out) const
{
    out << "\nReal time per iteration and its ratios to BM_RawRead and BM_StreamRead at the same N:\n";
    for (const std::string& name : m_names) {
        char line[256];
        // A ratio printed as 0.00x means the floor at that size did not run.
        std::snprintf(line, sizeof line, "  %-26s %12.3f ms %10.2fx raw %10.2fx stream\n", name.c_str(),
                      m_figures.at(name).RealMs, Ratio(name, "BM_RawRead"), Ratio(name, "BM_StreamRead"));
        out << line;
    }

    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    out << "\nTargets (ratios to a floor at the same N, real time):\n";
    // Most targets are checked at N = 100000, and the statistics and duplicates targets at
    // 1000000.
    const std::string n = "100000";
    const struct {
        std::string name;
        std::string floor;
        double most;
    } ratios[] = {
        {"BM_Reload/" + n, "BM_RawRead", 5},       {"BM_Reload/" + n, "BM_StreamRead", 8},
        {"BM_ReloadAfterEdit/" + n, "BM_StreamRead", 8},
        {"BM_Sort/" + n + "/0", "BM_RawRead", 3},  {"BM_Sort/" + n + "/4", "BM_RawRead", 3},
        {"BM_Sort/" + n + "/16", "BM_RawRead", 3}, {"BM_WriteHtml/" + n, "BM_RawRead", 4},
        {"BM_DeleteFilm/" + n, "BM_RawRead", 1.5}, {"BM_UpdateFilm/" + n, "BM_RawRead", 1.5},
        {"BM_Filter/" + n + "/0", "BM_RawRead", 0.5}, {"BM_Filter/" + n + "/1", "BM_RawRead", 0.5},
        {"BM_WriteCsv/" + n, "BM_RawRead", 4},     {"BM_Backup/" + n, "BM_StreamRead", 4},
        {"BM_ImportCsv/" + n, "BM_WriteCsv", 3},   {"BM_ImportXlsx/" + n, "BM_WriteCsv", 5},
        {"BM_StatisticsDistinct/1000000", "BM_RawRead", 2},
        {"BM_Statistics/1000000", "BM_RawRead", 2}, {"BM_Duplicates/1000000", "BM_RawRead", 3},
    };
    for (const auto& target : ratios) {
        const Figures* figures = Find(target.name);
        const double ratio = Ratio(target.name, target.floor);
        char line[256];
        // A ratio of 0 means the floor is missing, so both a missing benchmark and a missing floor
        // print "not run".
        if (!figures || ratio <= 0) {
            std::snprintf(line, sizeof line, "  %-22s not run\n", target.name.c_str());
        } else {
            std::snprintf(line, sizeof line, "  %-22s %10.2f ms  %6.2fx %-13s (target <= %.1fx)  %s\n",
                          target.name.c_str(), figures->RealMs, ratio, target.floor.c_str(), target.most,
                          verdict(ratio <= target.most));
        }
        out << line;
    }

    // A replace touching every one of 100,000 films: its preview within half a second, and its
    // write within twice an update per film changed.
    const Figures* replace = Find("BM_ReplaceAll/" + n);
    const Figures* update = Find("BM_UpdateFilm/" + n);
    // All three counters must be present and the films count positive. The budget is twice the
    // update time per film times the films changed, so 0.5 ms and 100000 films give 100000 ms.
    if (replace && replace->Counters.count("preview_ms") && replace->Counters.count("write_ms")
        && replace->Counters.count("films") && update && update->RealMs > 0 && replace->Counters.at("films") > 0) {
        const double preview = replace->Counters.at("preview_ms");
        const double write = replace->Counters.at("write_ms");
        const double budget = 2 * update->RealMs * replace->Counters.at("films");
        char line[256];
        std::snprintf(line, sizeof line, "  BM_ReplaceAll/%s preview: %.1f ms (target <= 500 ms)  %s\n", n.c_str(),
                      preview, verdict(preview <= 500));
        out << line;
        std::snprintf(line, sizeof line,
                      "  BM_ReplaceAll/%s write: %.1f ms for %.0f films, %.4fx of 2 x BM_UpdateFilm per film (%.0f ms)  %s\n",
                      n.c_str(), write, replace->Counters.at("films"), write / budget, budget, verdict(write <= budget));
        out << line;
    } else {
        out << "  BM_ReplaceAll/" << n << ": not run\n";
    }

    const Figures* reload = Find("BM_Reload/1000000");
    if (reload && reload->Counters.count("peak_MB") && reload->Counters.count("file_MB")) {
        const double peak = reload->Counters.at("peak_MB");
        const double file = reload->Counters.at("file_MB");
        // The limit grows with the file: a 200 MB file allows 1.5 × 200 + 150 = 450 MB.
        const double most = 1.5 * file + 150;
        out << Line("  peak memory after reload at N = 1000000: %.0f MB (file %.0f MB; target <= %.0f MB)  ", peak,
                    file, most)
            << verdict(peak <= most) << "\n";
    } else {
        out << "  peak memory after reload at N = 1000000: not run\n";
    }

    const Figures* reload100k = Find("BM_Reload/100000");
    if (reload && reload100k && reload100k->RealMs > 0) {
        constexpr double kMostGrowth = 1.2;
        // This compares time per film at the two sizes. 12000 ms for a million films and 1000 ms
        // for 100000 give 0.012 / 0.01 = 1.2, which just meets the limit.
        const double growth = (reload->RealMs / 1000000) / (reload100k->RealMs / 100000);
        out << Line("  BM_Reload per film, N = 1000000 over N = 100000: %.2f (target <= %.1f)  ", growth, kMostGrowth)
            << verdict(growth <= kMostGrowth) << "\n";
    } else {
        out << "  BM_Reload per film, N = 1000000 over N = 100000: not run\n";
    }
}

} // namespace kadrix::bench
