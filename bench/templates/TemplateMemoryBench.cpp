// What a template costs in memory once the library screen has shown it: a library of 10,000 and
// of 100,000 templates opened, its lists read in the manual and the A–Z order and searched once,
// with the heap in use and the resident size taken before and after. Each figure is per template,
// less the bytes of its text (title and body as held, two bytes a character), beside the goal of
// 1 KB; the last one leaves out what does not grow with the library (at 10,000 that is mostly
// the store's page cache of 2 MB).

#include "platform/log/SystemLog.h"
#include "templates/TemplateStore.h"

#include "BenchLibrary.h"
#include "FloorReport.h"
#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>

using namespace penwick;

namespace {

constexpr double kGoalBytes = 1024;

struct Usage {
    double heap = 0;
    double resident = 0;
};

Usage usageNow() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    long pages = 0;
    long residentPages = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> residentPages;
    return {double(info.uordblks + info.hblkhd), double(residentPages) * double(getpagesize())};
}

// Per template, beyond its text, for each library size.
std::map<int, Usage> perTemplate;

void BM_MemoryPerTemplate(benchmark::State& state) {
    const int count = int(state.range(0));
    const bench::Library library(1, count);
    UserDefaults defaults;
    NotificationCenter notifications;
    for (auto _ : state) {
        const Usage before = usageNow();
        auto container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                          ModelConfiguration::file(library.path));
        auto store = std::make_unique<TemplateStore>(container->mainContext(), std::nullopt,
                                                     defaults, notifications);
        const auto collection = store->filteredCategories().front();
        std::size_t shown = store->filteredTemplates(*collection).size();
        store->setSortMode(TemplateSortMode::alphabeticalAZ);
        shown += store->filteredTemplates(*collection).size() + store->pinnedTemplates().size();
        store->setSearchText(QStringLiteral("re"));
        shown += store->filteredTemplates(*collection).size();
        benchmark::DoNotOptimize(shown);
        const Usage after = usageNow();
        double text = 0;
        for (const auto& item : collection->templates()) {
            text += double(item->title().size() + item->body().size()) * sizeof(QChar);
        }
        perTemplate[count] = {(after.heap - before.heap - text) / count,
                              (after.resident - before.resident - text) / count};
        state.counters["heap_per_template"] = perTemplate[count].heap;
        state.counters["resident_per_template"] = perTemplate[count].resident;
        state.counters["text_per_template"] = text / count;
        state.counters["sqlite_heap"] = double(sqlite3_memory_used());
    }
}
BENCHMARK(BM_MemoryPerTemplate)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    return penwick::bench::runBesideFloors(
        argc, argv, [](const penwick::bench::Medians&, std::FILE* out) {
            // One load each, so no medians: the figures hardly move from run to run.
            for (const auto& [count, usage] : perTemplate) {
                for (const auto& [what, bytes] : {std::pair("heap in use", usage.heap),
                                                  std::pair("resident", usage.resident)}) {
                    std::fprintf(out,
                                 "memory per template beyond its text, %d templates (%s): %.0f "
                                 "bytes, goal %.0f bytes, ratio %.2fx\n",
                                 count, what, bytes, kGoalBytes, bytes / kGoalBytes);
                }
            }
            // What one more template costs, without what a library holds whatever its size (the
            // store's page cache, the tables of the program).
            if (perTemplate.count(10000) && perTemplate.count(100000)) {
                const double added =
                    (perTemplate[100000].heap * 100000 - perTemplate[10000].heap * 10000) / 90000;
                std::fprintf(out,
                             "memory per template beyond its text, each of 90,000 more (heap in "
                             "use): %.0f bytes, goal %.0f bytes, ratio %.2fx\n",
                             added, kGoalBytes, added / kGoalBytes);
            }
        });
}
