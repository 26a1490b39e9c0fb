#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

// Prints the usual table, then each benchmark's time as a multiple of the floor (the benchmark
// named `floor`), from the medians when run with repetitions. The ratio is what to compare
// across machines: the floor moves with the processor and the load on it, the ratio much less.
// A benchmark that sets the counter "per" reports its time per that many items.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string floor, std::string unit = "call")
        : floor_(std::move(floor))
        , unit_(std::move(unit))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && !(run.run_type == Run::RT_Iteration && run.repetitions <= 1))
                continue;
            double nanoseconds = run.GetAdjustedRealTime();
            if (const auto per = run.counters.find("per"); per != run.counters.end())
                nanoseconds /= per->second.value;
            nanoseconds_[run.run_name.function_name] = nanoseconds;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = nanoseconds_.find(floor_);
        if (floor == nanoseconds_.end())
            return;
        for (const auto &[name, ns] : nanoseconds_) {
            if (name != floor_)
                std::printf("%s: %.0f ns per %s, %.2f x floor (%.0f ns)\n", name.c_str(), ns,
                            unit_.c_str(), ns / floor->second, floor->second);
        }
    }

private:
    std::string floor_;
    std::string unit_;
    std::map<std::string, double> nanoseconds_;
};

// The main of a benchmark program that reports ratios to `floor`.
inline int runWithRatios(int argc, char **argv, const char *floor, const char *unit = "call")
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(floor, unit);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
