#pragma once
// Shared main for the benchmarks: runs the registered benchmarks with the
// console reporter and then prints each headline figure on a line of its own,
// "figure: <name> <value> <unit>", so runs can be compared.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Milliseconds per iteration (real time) of each benchmark run, by run name.
class FigureReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes, so the figure lines that follow start clean.
    FigureReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // Adjusted times are in the run's unit; the multiplier turns seconds into that unit.
            double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            msPerIteration[run.benchmark_name()] = seconds * 1e3;
            for (const auto& [name, counter] : run.counters) counters[run.benchmark_name() + "/" + name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> msPerIteration;
    std::map<std::string, double> counters;
};

inline void PrintFigure(const char* name, double value, const char* unit) {
    std::printf("figure: %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

// Runs the benchmarks, then hands the reporter to `figures` to print.
inline int RunAndReport(int argc, char** argv, const std::function<void(const FigureReporter&)>& figures) {
    benchmark::Initialize(&argc, argv);
    FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    figures(reporter);
    return 0;
}

} // namespace bench
