// The store's cost per record while many changes are unsaved: each must stay the same however
// many are pending (linear growth), beside the same work with few pending.

#include "PendingBench.h"

#include "model/Organization.h"
#include "model/Template.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace penwick;

namespace {

constexpr int kPendingSizes[] = {1000, 10000};
// The floors keep no more than this many records in their context at a time.
constexpr int kFewPending = 100;

std::unique_ptr<ModelContainer> memoryStore() {
    return std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                            ModelConfiguration::inMemory());
}

std::shared_ptr<Organization> organization(int i) {
    return Organization::create(QStringLiteral("org-%1").arg(i), QStringLiteral("Org"),
                                QStringLiteral("org"), QStringLiteral("owner"), 1);
}

std::shared_ptr<Template> newTemplate(int i) {
    TemplateContent content;
    content.body = QStringLiteral("Thanks for reaching out!");
    return Template::create(QStringLiteral("Template"), content, 3, 24, i, nullptr, std::nullopt);
}

// Runs `work` on a fresh in-memory store, timing only the work.
template <typename Work> void onFreshStore(benchmark::State& state, Work work) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto container = memoryStore();
        state.ResumeTiming();
        work(*container, count);
        state.PauseTiming();
        container.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Records with a unique key inserted into one context and saved once, as a first sync does.
[[gnu::noinline]] void insertKeyed(ModelContainer& container, int count) {
    ModelContext& context = container.mainContext();
    for (int i = 0; i < count; ++i) {
        context.insert(organization(i));
    }
    context.save();
}
void BM_InsertKeyedRecords(benchmark::State& state) {
    onFreshStore(state, insertKeyed);
}
// The floor: the same records saved a few at a time, each batch from a context of its own.
[[gnu::noinline]] void insertKeyedInBatches(ModelContainer& container, int count) {
    for (int first = 0; first < count; first += kFewPending) {
        ModelContext context(container);
        for (int i = first; i < first + kFewPending && i < count; ++i) {
            context.insert(organization(i));
        }
        context.save();
    }
}
void BM_InsertKeyedRecordsFewPending(benchmark::State& state) {
    onFreshStore(state, insertKeyedInBatches);
}

// New records deleted again before any save, latest first.
[[gnu::noinline]] void insertThenRemove(ModelContainer& container, int count) {
    ModelContext& context = container.mainContext();
    std::vector<std::shared_ptr<Template>> made;
    made.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        made.push_back(context.insert(newTemplate(i)));
    }
    for (int i = 0; i < count; ++i) {
        context.remove(made[std::size_t(i)]);
    }
}
void BM_RemoveUnsavedRecords(benchmark::State& state) {
    onFreshStore(state, insertThenRemove);
}
// The floor: the same, a few records pending at a time.
[[gnu::noinline]] void insertThenRemoveInBatches(ModelContainer& container, int count) {
    ModelContext& context = container.mainContext();
    std::vector<std::shared_ptr<Template>> made;
    for (int first = 0; first < count; first += kFewPending) {
        made.clear();
        for (int i = first; i < first + kFewPending && i < count; ++i) {
            made.push_back(context.insert(newTemplate(i)));
        }
        for (const auto& record : made) {
            context.remove(record);
        }
    }
}
void BM_RemoveUnsavedRecordsFewPending(benchmark::State& state) {
    onFreshStore(state, insertThenRemoveInBatches);
}

constexpr int kFetches = 1000;

// Fetches of one organization by its key while `pending` new templates wait for a save: the
// templates have nothing to do with the organizations.
void fetchBeside(benchmark::State& state, int pending) {
    auto container = memoryStore();
    ModelContext& context = container->mainContext();
    for (int i = 0; i < 10; ++i) {
        context.insert(organization(i));
    }
    context.save();
    for (int i = 0; i < pending; ++i) {
        context.insert(newTemplate(i));
    }
    const auto descriptor = FetchDescriptor().where(
        Predicate::equal(QStringLiteral("firestoreId"), QStringLiteral("org-3")));
    for (auto _ : state) {
        for (int i = 0; i < kFetches; ++i) {
            benchmark::DoNotOptimize(context.fetch<Organization>(descriptor).size());
        }
    }
}
void BM_FetchBesideUnsavedRecords(benchmark::State& state) {
    fetchBeside(state, int(state.range(0)));
}
// The floor: the same fetches with nothing unsaved.
void BM_FetchBesideNothingUnsaved(benchmark::State& state) {
    fetchBeside(state, 0);
}

void atPendingSizes(benchmark::internal::Benchmark* bench) {
    for (int size : kPendingSizes) {
        bench->Arg(size);
    }
    bench->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
}
BENCHMARK(BM_InsertKeyedRecords)->Apply(atPendingSizes);
BENCHMARK(BM_InsertKeyedRecordsFewPending)->Apply(atPendingSizes);
BENCHMARK(BM_RemoveUnsavedRecords)->Apply(atPendingSizes);
BENCHMARK(BM_RemoveUnsavedRecordsFewPending)->Apply(atPendingSizes);
BENCHMARK(BM_FetchBesideUnsavedRecords)->Apply(atPendingSizes);
BENCHMARK(BM_FetchBesideNothingUnsaved)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// One work at 1k and 10k pending beside its floor, then the growth of its cost per record.
void printGrowth(const penwick::bench::Medians& medians, std::FILE* out, const char* what,
                 const std::string& name, const std::string& floorName, const char* floorWhat,
                 bool perRecord) {
    double cost[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const std::string arg = std::to_string(kPendingSizes[i]);
        const auto figure = medians.of(name, arg);
        const auto floor = perRecord ? medians.of(floorName, arg) : medians.of(floorName);
        if (!figure || !floor) {
            return;
        }
        const std::string label = std::string(what) + " at " + arg;
        penwick::bench::printBesideFloor(out, label.c_str(), figure, floorWhat, floor, "ms");
        cost[i] = perRecord ? *figure / kPendingSizes[i] : *figure;
    }
    std::fprintf(out, "%s, 10k over 1k %s: %.2fx (linear growth is 1x)\n", what,
                 perRecord ? "per record" : "per fetch", cost[1] / cost[0]);
}

} // namespace

namespace penwick::bench {

void printPendingGrowth(const Medians& medians, std::FILE* out) {
    printGrowth(medians, out, "insert records with a unique key, then save",
                "BM_InsertKeyedRecords", "BM_InsertKeyedRecordsFewPending",
                "the same, 100 pending at a time", true);
    printGrowth(medians, out, "remove unsaved records", "BM_RemoveUnsavedRecords",
                "BM_RemoveUnsavedRecordsFewPending", "the same, 100 pending at a time", true);
    printGrowth(medians, out, "1,000 fetches of another type beside unsaved records",
                "BM_FetchBesideUnsavedRecords", "BM_FetchBesideNothingUnsaved", "nothing unsaved",
                false);
}

} // namespace penwick::bench
