// The library store's main costs on a file store: a large import, the fetch behind a workspace's
// list, and the save after one edit.

#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;
constexpr int kOrganizations = 5;

std::unique_ptr<ModelContainer> openStore(const QTemporaryDir& dir) {
    return std::make_unique<ModelContainer>(
        WorkspaceManager::modelSchema(),
        ModelConfiguration::file(dir.filePath(QStringLiteral("penwick.store"))));
}

void insertTemplates(ModelContext& context, int count) {
    for (int i = 0; i < count; ++i) {
        TemplateContent content;
        content.body = QStringLiteral("Thanks for reaching out! Template body number %1.").arg(i);
        context.insert(Template::create(QStringLiteral("Template %1").arg(i), content, 7, 48,
                                        (i * 7919) % count, nullptr,
                                        QStringLiteral("org-%1").arg(i % kOrganizations)));
    }
}

// 10,000 new templates inserted and written in one save.
void BM_InsertTenThousandTemplates(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto container = openStore(dir);
        state.ResumeTiming();
        insertTemplates(container->mainContext(), kTemplates);
        container->mainContext().save();
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTemplates);
}
BENCHMARK(BM_InsertTenThousandTemplates)->Unit(benchmark::kMillisecond);

// All templates of one organization (2,000 of 10,000), sorted by sortOrder, read by a context
// that has none of them in memory yet.
void BM_FetchOneOrganizationSorted(benchmark::State& state) {
    QTemporaryDir dir;
    auto container = openStore(dir);
    insertTemplates(container->mainContext(), kTemplates);
    container->mainContext().save();
    const auto descriptor =
        FetchDescriptor()
            .where(Predicate::equal(QStringLiteral("orgId"), QStringLiteral("org-3")))
            .sortedBy(QStringLiteral("sortOrder"));
    std::size_t fetched = 0;
    for (auto _ : state) {
        ModelContext context(*container);
        fetched = context.fetch<Template>(descriptor).size();
        benchmark::DoNotOptimize(fetched);
    }
    state.counters["records"] = double(fetched);
}
BENCHMARK(BM_FetchOneOrganizationSorted)->Unit(benchmark::kMillisecond);

// One changed record saved into a store of 10,000 templates.
void BM_SaveOneChangedRecord(benchmark::State& state) {
    QTemporaryDir dir;
    auto container = openStore(dir);
    ModelContext& context = container->mainContext();
    insertTemplates(context, kTemplates);
    context.save();
    auto target = context.fetch<Template>().at(kTemplates / 2);
    qint64 round = 0;
    for (auto _ : state) {
        target->setUsageCount(++round);
        context.save();
    }
}
BENCHMARK(BM_SaveOneChangedRecord)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    SystemLog::shared().setEchoEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
