#include "foundation/NotificationCenter.h"
#include "foundation/VirtualScheduler.h"

#include <benchmark/benchmark.h>

using namespace penwick;

static void BM_VirtualSchedulerPostAndRun(benchmark::State& state) {
    VirtualScheduler s;
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            s.postAfter(std::chrono::milliseconds(i % 7), [&] { ++counter; });
        }
        s.advance(std::chrono::milliseconds(10));
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_VirtualSchedulerPostAndRun);

static void BM_NotificationPost(benchmark::State& state) {
    NotificationCenter center;
    int counter = 0;
    std::vector<ObserverHandle> handles;
    for (int i = 0; i < 8; ++i) {
        handles.push_back(
            center.observe(QStringLiteral("n%1").arg(i), [&](const QVariant&) { ++counter; }));
    }
    const auto name = QStringLiteral("n3");
    for (auto _ : state) {
        center.post(name);
    }
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_NotificationPost);

BENCHMARK_MAIN();
