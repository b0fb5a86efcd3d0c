#include "logging/BreadcrumbService.h"
#include "logging/Log.h"
#include "platform/log/SystemLog.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

using penwick::Log;

void quietLog() {
    penwick::SystemLog::shared().setEchoEnabled(false);
    penwick::SystemLog::shared().setMinimumType(penwick::LogType::info);
}

// The common line: info with two pairs of metadata, stored and handed to the breadcrumb queue.
void BM_LogInfoWithMetadata(benchmark::State& state) {
    quietLog();
    const Log::Metadata metadata{{QStringLiteral("count"), QStringLiteral("12")},
                                 {QStringLiteral("enabled"), QStringLiteral("true")}};
    const QString message = QStringLiteral("Templates loaded");
    for (auto _ : state)
        Log::log(Log::Level::info, Log::Category::app, message, std::nullopt, metadata);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogInfoWithMetadata);
BENCHMARK(BM_LogInfoWithMetadata)->Threads(8)->UseRealTime();

// A debug line below the minimum type: what disabled tracing costs.
void BM_LogDisabledDebug(benchmark::State& state) {
    quietLog();
    const QString message = QStringLiteral("interpretMarkdown done");
    for (auto _ : state)
        Log::debug(Log::Category::editor, message);
}
BENCHMARK(BM_LogDisabledDebug);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    penwick::BreadcrumbService::shared().drainBackgroundQueue();
    benchmark::Shutdown();
    return 0;
}
