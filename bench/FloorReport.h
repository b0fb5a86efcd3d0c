#pragma once

// Runs the registered benchmarks with the reporter the standard flags choose
// (--benchmark_format=console|json|csv), keeping each run's median, and then prints each figure
// beside its floor. With a machine-readable format on stdout the comparison goes to stderr.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace penwick::bench {

class Medians {
public:
    void collect(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
        for (const auto& run : runs) {
            const bool single = run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration &&
                                run.repetitions <= 1;
            const bool median = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate &&
                                run.aggregate_name == "median";
            if (single || median)
                m_times[name(run)] = run.GetAdjustedRealTime();
        }
    }
    // The median of `function` run with `args` ("" when it takes none), in its own unit.
    std::optional<double> of(const std::string& function, const std::string& args = {}) const {
        const auto found = m_times.find(args.empty() ? function : function + "/" + args);
        return found == m_times.end() ? std::nullopt : std::optional<double>(found->second);
    }

private:
    static std::string name(const benchmark::BenchmarkReporter::Run& run) {
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }
    std::map<std::string, double> m_times;
};

// Hands every report to the reporter the flags chose and keeps the medians.
class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    CollectingReporter() : m_inner(benchmark::CreateDefaultDisplayReporter()) {}
    bool ReportContext(const Context& context) override { return m_inner->ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        m_inner->ReportRuns(runs);
        m_medians.collect(runs);
    }
    void Finalize() override { m_inner->Finalize(); }
    const Medians& medians() const { return m_medians; }

private:
    std::unique_ptr<benchmark::BenchmarkReporter> m_inner;
    Medians m_medians;
};

// One comparison line: "what: figure unit, floor unit (medians), ratio r x".
inline void printBesideFloor(std::FILE* out, const char* what, std::optional<double> figure,
                             const char* floorName, std::optional<double> floor, const char* unit) {
    if (!figure || !floor || *floor <= 0)
        return;
    std::fprintf(out, "%s: %.2f %s, %s %.2f %s (medians), ratio %.2fx\n", what, *figure, unit,
                 floorName, *floor, unit, *figure / *floor);
}

// Initialises the library with `argv` (repetitions of figure and floor take turns unless the
// flags say otherwise), runs, then calls `compare` with the medians and where to print.
inline int runBesideFloors(int argc, char** argv,
                           const std::function<void(const Medians&, std::FILE*)>& compare) {
    // The last format given wins, as in the library; read before it takes its flags out.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark_format=", 0) == 0)
            console = arg == "--benchmark_format=console";
    }
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::fflush(stdout);
    compare(reporter.medians(), console ? stdout : stderr);
    benchmark::Shutdown();
    return 0;
}

} // namespace penwick::bench
