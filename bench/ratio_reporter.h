// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Passes every run on to the reporter the command line chose, each with its ratios to the two
// floors of the same catalogue size added as counters, "xRaw" (BM_RawRead) and "xStream"
// (BM_StreamRead), and afterwards checks the targets.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace kadrix::bench {

class RatioReporter : public benchmark::BenchmarkReporter {
public:
    // `inner` stays owned by whoever made it (the library keeps its default reporter).
    explicit RatioReporter(benchmark::BenchmarkReporter* inner);

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    bool AnyError() const { return m_anyError; }
    // Also gives every run of `name` its ratio to the last run of `floor` as the counter `counter`.
    void AddFloor(const std::string& name, const std::string& floor, const std::string& counter);
    // The real time per iteration of a benchmark that ran, or -1.
    double RealMs(const std::string& name) const;
    // Every benchmark's time beside its two ratios, then the targets, each with its measured figure
    // and whether it is met.
    void PrintSummary(std::ostream& out) const;

private:
    struct Figures {
        double RealMs = 0;
        std::map<std::string, double> Counters;
    };

    const Figures* Find(const std::string& name) const;
    // The real time of `name` over that of the floor benchmark `floor` at the same size; 0 when
    // either is missing.
    double Ratio(const std::string& name, const std::string& floor) const;

    benchmark::BenchmarkReporter* m_inner;
    std::map<std::string, Figures> m_figures;   // by benchmark name
    std::vector<std::string> m_names;           // in run order
    struct Floor {
        std::string Name;
        std::string Counter;
    };
    std::map<std::string, Floor> m_floors;      // by the name of the benchmark measured against it
    bool m_anyError = false;
};

} // namespace kadrix::bench
