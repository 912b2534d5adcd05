#pragma once
// The console report, followed by the ratio of the real time per iteration of pairs of benchmarks
// from the same run, so that both figures come from one machine state.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Each pair is (numerator, denominator): a benchmark's function name, followed by "/" and its
    // arguments as the console report prints them ("BM_Tick/items:10") when it has any.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), pairs(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            // With repetitions the mean stands for the benchmark; without, its single run does.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                times[key(run.run_name)] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto &[numerator, denominator] : pairs) {
            const auto a = times.find(numerator), b = times.find(denominator);
            if (a == times.end() || b == times.end() || b->second <= 0)
                continue;
            std::printf("ratio %s : %s = %.3f\n", numerator.c_str(), denominator.c_str(), a->second / b->second);
        }
    }

private:
    static std::string key(const benchmark::BenchmarkName &name)
    {
        return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
    }

    std::vector<std::pair<std::string, std::string>> pairs;
    std::map<std::string, double> times;
};

// Runs the benchmarks named on the command line (all by default) with the ratio report.
// Repetitions of the benchmarks run interleaved in random order, so that neither side of a pair
// gets a warmer cache or a quieter machine than the other.
inline int RunWithRatios(int argc, char **argv, std::vector<std::pair<std::string, std::string>> pairs)
{
    std::vector<char *> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
