// On-device retrieval at the size of a large library: embedding 10,000 template texts with the
// hashed embedder, a top-5 scan over 10,000 stored vectors next to a plain dot-product loop over
// the same floats (printed as a ratio), a whole reply-candidate lookup against the store, a full
// re-index of 10,000 templates by the indexer, and the turns of the main thread's event loop
// while the indexer sweeps on a store file with its workers on threads of their own.

#include "ai/EmbeddingWorkspaceScope.h"
#include "ai/HashedNgramEmbedder.h"
#include "ai/HashedNgramEmbeddingProvider.h"
#include "ai/RetrievalIndex.h"
#include "ai/TemplateEmbeddingIndexer.h"
#include "ai/TemplateEmbeddingService.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateEmbedding.h"
#include "model/WorkspaceManager.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/language/LanguageIdentification.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include "FloorReport.h"
#include "PlainDotProduct.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;
constexpr int kRepetitions = 9;

// Template-like texts: 20 to 80 words drawn from a few thousand made-up words and the common
// words of support replies, the same every run.
std::vector<QString> makeTexts(int count, unsigned seed) {
    static const char* const common[] = {
        "the",  "your",     "order",   "thanks",  "for",     "we",       "you",    "refund",
        "card", "delivery", "account", "please",  "will",    "within",   "days",   "team",
        "help", "support",  "update",  "invoice", "payment", "shipping", "return", "question"};
    static const char* const syllables[] = {"ka", "lo", "mi",  "ne",  "ru", "sa", "ti", "ve",
                                            "do", "pa", "gri", "str", "on", "el", "ar", "ix"};
    std::mt19937 random(seed);
    std::vector<QString> vocabulary;
    for (int i = 0; i < 3000; ++i) {
        QString word;
        const int parts = 2 + int(random() % 3);
        for (int p = 0; p < parts; ++p) {
            word += QLatin1String(syllables[random() % 16]);
        }
        vocabulary.push_back(word);
    }
    std::vector<QString> texts;
    texts.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        QStringList words;
        const int length = 20 + int(random() % 61);
        for (int w = 0; w < length; ++w) {
            words << (random() % 3 == 0 ? QString::fromLatin1(common[random() % 24])
                                        : vocabulary[random() % vocabulary.size()]);
        }
        texts.push_back(words.join(QLatin1Char(' ')) + QLatin1Char('.'));
    }
    return texts;
}

const std::vector<QString>& templateTexts() {
    static const std::vector<QString> texts = makeTexts(kTemplates, 7);
    return texts;
}

struct VectorLibrary {
    RetrievalIndex index{std::size_t(HashedNgramEmbedder::kDimension)};
    std::vector<std::vector<float>> queries;
};

const VectorLibrary& vectorLibrary() {
    static const VectorLibrary library = [] {
        VectorLibrary out;
        out.index.reserve(kTemplates);
        for (const QString& text : templateTexts()) {
            out.index.add(HashedNgramEmbedder::embed(text, TemplateEmbeddingScript::latin));
        }
        for (const QString& text : makeTexts(16, 11)) {
            out.queries.push_back(HashedNgramEmbedder::embed(text, TemplateEmbeddingScript::latin));
        }
        return out;
    }();
    return library;
}

void BM_EmbedTenThousandTemplateTexts(benchmark::State& state) {
    const auto& texts = templateTexts();
    for (auto _ : state) {
        for (const QString& text : texts) {
            auto vector = HashedNgramEmbedder::embed(text, TemplateEmbeddingScript::latin);
            benchmark::DoNotOptimize(vector.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTemplates);
}
BENCHMARK(BM_EmbedTenThousandTemplateTexts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

void BM_TopFiveOfTenThousand(benchmark::State& state) {
    const VectorLibrary& library = vectorLibrary();
    std::size_t q = 0;
    for (auto _ : state) {
        auto hits = library.index.topK(library.queries[q++ % library.queries.size()], 5, 0.55);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_TopFiveOfTenThousand)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

void BM_PlainDotProductLoop(benchmark::State& state) {
    const VectorLibrary& library = vectorLibrary();
    const float* rows = library.index.row(0).data();
    std::size_t q = 0;
    for (auto _ : state) {
        const auto& query = library.queries[q++ % library.queries.size()];
        benchmark::DoNotOptimize(penwick::bench::plainBestDot(
            query.data(), rows, library.index.size(), library.index.dimension()));
    }
}
BENCHMARK(BM_PlainDotProductLoop)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

// The 10,000 templates of the texts, saved.
void addTemplates(ModelContext& context) {
    const auto& texts = templateTexts();
    for (int i = 0; i < kTemplates; ++i) {
        TemplateContent content;
        content.body = texts[std::size_t(i)];
        context.insert(Template::create(QStringLiteral("Template %1").arg(i), content, 0, 0, i,
                                        nullptr, std::nullopt));
    }
    context.save();
}

// A store of 10,000 templates on the virtual scheduler (workers run inline, one thread).
struct IndexedStore {
    VirtualScheduler clock;
    ModelClock::Override clockOverride{clock};
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
    std::shared_ptr<FakeLanguageRecognizer> recognizer = [] {
        auto r = std::make_shared<FakeLanguageRecognizer>();
        r->setFallback(QStringLiteral("en"));
        return r;
    }();
    std::shared_ptr<TemplateEmbeddingService> service = std::make_shared<TemplateEmbeddingService>(
        std::make_shared<HashedNgramEmbeddingProvider>(clock, recognizer), clock);

    IndexedStore() { addTemplates(container.mainContext()); }

    // Indexes every template from scratch; true when the indexer went idle.
    bool reindex() {
        TemplateEmbeddingIndexer indexer(clock, clock);
        indexer.setModelContext(&container.mainContext());
        indexer.setEmbeddingService(service);
        indexer.start();
        clock.runPending();
        const bool idle = indexer.isSleeping();
        indexer.stop();
        clock.runPending();
        return idle;
    }

    void dropEmbeddings() {
        ModelContext& context = container.mainContext();
        for (const auto& row : context.fetch<TemplateEmbedding>()) {
            context.remove(row);
        }
        context.save();
    }
};

void BM_FullReindexOfTenThousandTemplates(benchmark::State& state) {
    IndexedStore store;
    for (auto _ : state) {
        state.PauseTiming();
        store.dropEmbeddings();
        state.ResumeTiming();
        if (!store.reindex()) {
            state.SkipWithError("the indexer did not finish");
        }
    }
    state.SetItemsProcessed(state.iterations() * kTemplates);
}
BENCHMARK(BM_FullReindexOfTenThousandTemplates)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// A returning user's start: every template was embedded before, so the sweep finds nothing to do.
// The context is new, as after a restart, with the templates loaded as the library loads them; the
// time is what the main thread spends before the indexer goes to sleep, in several turns.
void BM_SweepOfAnIndexedLibraryAfterAStart(benchmark::State& state) {
    static IndexedStore* store = [] {
        auto* s = new IndexedStore();
        s->reindex();
        return s;
    }();
    double keptBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<ModelContext>(store->container);
        benchmark::DoNotOptimize(context->fetch<Template>());
        const std::size_t before = ::mallinfo2().uordblks;
        TemplateEmbeddingIndexer indexer(store->clock, store->clock);
        indexer.setModelContext(context.get());
        indexer.setEmbeddingService(store->service);
        state.ResumeTiming();
        indexer.start();
        store->clock.runPending();
        if (!indexer.isSleeping()) {
            state.SkipWithError("the indexer did not go idle");
        }
        state.PauseTiming();
        indexer.stop();
        store->clock.runPending();
        keptBytes = double(::mallinfo2().uordblks) - double(before);
        state.ResumeTiming();
    }
    // What the library's context still holds once the sweep is over: the heap of the background.
    state.counters["kept_MB"] = keptBytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_SweepOfAnIndexedLibraryAfterAStart)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The main thread as the app runs it: every callback the scheduler runs is one turn of the event
// loop, timed here. Workers run on threads of their own and hand their results back as callbacks.
class TurnTimingScheduler final : public Scheduler {
public:
    explicit TurnTimingScheduler(VirtualScheduler& inner) : m_inner(inner) {
        m_inner.setRunsWorkersInline(false);
    }

    MonoTime now() const override { return m_inner.now(); }
    TimerId post(std::function<void()> callback) override {
        return m_inner.post(timed(std::move(callback)));
    }
    TimerId postAfter(Duration delay, std::function<void()> callback) override {
        return m_inner.postAfter(delay, timed(std::move(callback)));
    }
    void cancel(TimerId id) override { m_inner.cancel(id); }
    bool runsWorkersInline() const override { return false; }

    void reset() {
        m_longest = Duration::zero();
        m_turns = 0;
        m_overGoal = 0;
    }
    double longestMs() const {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    int turns() const { return m_turns; }
    // Turns longer than the few ms a turn may take while the user types or opens the panel.
    int turnsOverGoal() const { return m_overGoal; }

private:
    std::function<void()> timed(std::function<void()> callback) {
        return [this, callback = std::move(callback)] {
            const auto start = std::chrono::steady_clock::now();
            callback();
            const Duration took = std::chrono::steady_clock::now() - start;
            m_longest = std::max(m_longest, took);
            m_overGoal += took > std::chrono::milliseconds(5) ? 1 : 0;
            ++m_turns;
        };
    }

    VirtualScheduler& m_inner;
    Duration m_longest = Duration::zero();
    int m_turns = 0;
    int m_overGoal = 0;
};

// A library of 10,000 templates in a store file, its embedding rows made (or not) by an earlier
// sweep; languages told by the program's own engine.
struct SweptLibrary {
    QTemporaryDir folder;
    VirtualScheduler clock;
    ModelClock::Override clockOverride{clock};
    TurnTimingScheduler mainThread{clock};
    std::unique_ptr<ModelContainer> container;
    std::shared_ptr<TemplateEmbeddingService> service = std::make_shared<TemplateEmbeddingService>(
        std::make_shared<HashedNgramEmbeddingProvider>(
            mainThread, std::make_shared<ModuleLanguageRecognizer>()),
        mainThread);

    SweptLibrary() {
        container = std::make_unique<ModelContainer>(
            WorkspaceManager::modelSchema(),
            ModelConfiguration::file(folder.filePath(QStringLiteral("library.store"))));
        addTemplates(container->mainContext());
    }

    // One sweep from a start over `context` until the indexer pauses; false when it did not.
    bool sweep(ModelContext& context) {
        TemplateEmbeddingIndexer indexer(mainThread, clock);
        indexer.setModelContext(&context);
        indexer.setEmbeddingService(service);
        indexer.start();
        const bool idle = clock.runPendingUntil([&] { return indexer.isSleeping(); });
        indexer.stop();
        clock.runPending();
        return idle;
    }

    void dropEmbeddings() {
        ModelContext context(*container);
        for (const auto& row : context.fetch<TemplateEmbedding>()) {
            context.remove(row);
        }
        context.save();
    }

    // Edits `count` templates, as the user does between two starts.
    void editSome(int count) {
        clock.advanceSeconds(60);
        ModelContext context(*container);
        auto templates = context.fetch<Template>();
        for (int i = 0; i < count; ++i) {
            const auto& t = templates[std::size_t(i * 997 % kTemplates)];
            t->setBody(t->body() + QStringLiteral(" Edited."));
            t->setUpdatedAt(clock.currentDateTime());
        }
        context.save();
    }
};

// Runs sweeps of the library as a start after `prepare` leaves it, each over a new context holding
// the templates as the library loads them, and reports the longest turn of the main thread.
void sweepTurns(benchmark::State& state, SweptLibrary& library,
                const std::function<void()>& prepare) {
    double longest = 0;
    int turns = 0;
    int overGoal = 0;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        auto context = std::make_unique<ModelContext>(*library.container);
        benchmark::DoNotOptimize(context->fetch<Template>());
        library.mainThread.reset();
        state.ResumeTiming();
        if (!library.sweep(*context)) {
            state.SkipWithError("the indexer did not go idle");
        }
        state.PauseTiming();
        longest = std::max(longest, library.mainThread.longestMs());
        turns = library.mainThread.turns();
        overGoal = library.mainThread.turnsOverGoal();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = longest;
    state.counters["turns"] = turns;
    state.counters["turns_over_5ms"] = overGoal;
}

SweptLibrary& sweptLibrary() {
    static SweptLibrary* library = new SweptLibrary();
    return *library;
}

// First sign-in: every template is new.
void BM_SweepTurnsOfTenThousandNewTemplates(benchmark::State& state) {
    SweptLibrary& library = sweptLibrary();
    sweepTurns(state, library, [&] { library.dropEmbeddings(); });
}
BENCHMARK(BM_SweepTurnsOfTenThousandNewTemplates)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// A later start: every template embedded before, ten edited since.
void BM_SweepTurnsOfTenThousandWithTenEdited(benchmark::State& state) {
    SweptLibrary& library = sweptLibrary();
    static const bool indexed = [&] {
        ModelContext context(*library.container);
        return library.sweep(context);
    }();
    benchmark::DoNotOptimize(indexed);
    sweepTurns(state, library, [&] { library.editSome(10); });
}
BENCHMARK(BM_SweepTurnsOfTenThousandWithTenEdited)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The floor of a first sweep: its pure compute on one thread, the language check and the vector
// of each of the 10,000 texts.
void BM_LanguageAndEmbeddingOfTenThousandTexts(benchmark::State& state) {
    const auto& texts = templateTexts();
    ModuleLanguageRecognizer recognizer;
    for (auto _ : state) {
        for (const QString& text : texts) {
            benchmark::DoNotOptimize(recognizer.dominantLanguage(text));
            auto vector = HashedNgramEmbedder::embed(text, TemplateEmbeddingScript::latin);
            benchmark::DoNotOptimize(vector.data());
        }
    }
}
BENCHMARK(BM_LanguageAndEmbeddingOfTenThousandTexts)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->DisplayAggregatesOnly(true);

// The whole lookup as reply drafting makes it: the query embedded, the workspace's 10,000 rows
// read from the store and packed, the scan, and the five templates read back.
void BM_ReplyCandidatesOverTenThousandRows(benchmark::State& state) {
    static IndexedStore* store = [] {
        auto* s = new IndexedStore();
        s->reindex();
        return s;
    }();
    const QString query = templateTexts()[1234].left(120);
    for (auto _ : state) {
        std::optional<ReplyCandidates> result;
        spawn([&]() -> Task<> {
            result = co_await store->service->replyCandidates(query, store->container.mainContext(),
                                                              std::nullopt, 5, 0.55);
        });
        store->clock.runPending();
        if (!result || result->candidates.isEmpty()) {
            state.SkipWithError("no candidates");
        }
    }
}
BENCHMARK(BM_ReplyCandidatesOverTenThousandRows)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);

// The five templates of a lookup read back by their ids from the store of 10,000, in one query
// as the lookup reads them, and one query each as it read them before.
std::vector<QUuid> fiveStoredIds(ModelContext& context) {
    std::vector<QUuid> ids;
    const auto templates = context.fetch<Template>();
    for (std::size_t i = 0; i < 5; ++i) {
        ids.push_back(templates[(i * 2003 + 1234) % templates.size()]->stableId());
    }
    return ids;
}

void BM_ReadFiveTemplatesBackInOneQuery(benchmark::State& state) {
    static IndexedStore* store = new IndexedStore();
    ModelContext& context = store->container.mainContext();
    const auto ids = fiveStoredIds(context);
    QVariantList values;
    for (const QUuid& id : ids) {
        values.append(QVariant(id));
    }
    const auto descriptor = FetchDescriptor()
                                .where(embeddingWorkspaceScope(std::nullopt))
                                .where(Predicate::in(QStringLiteral("stableId"), values));
    for (auto _ : state) {
        const auto found = context.fetch<Template>(descriptor);
        if (found.size() != ids.size()) {
            state.SkipWithError("not every template was found");
        }
    }
}
BENCHMARK(BM_ReadFiveTemplatesBackInOneQuery)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

void BM_ReadFiveTemplatesBackOneQueryEach(benchmark::State& state) {
    static IndexedStore* store = new IndexedStore();
    ModelContext& context = store->container.mainContext();
    const auto ids = fiveStoredIds(context);
    for (auto _ : state) {
        for (const QUuid& id : ids) {
            FetchDescriptor descriptor;
            descriptor.where(embeddingWorkspaceScope(std::nullopt))
                .where(Predicate::equal(QStringLiteral("stableId"), id));
            descriptor.fetchLimit = 1;
            if (context.fetch<Template>(descriptor).empty()) {
                state.SkipWithError("a template was not found");
            }
        }
    }
}
BENCHMARK(BM_ReadFiveTemplatesBackOneQueryEach)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(kRepetitions)
    ->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    SystemLog::shared().setEchoEnabled(false);
    return penwick::bench::runBesideFloors(
        argc, argv, [](const penwick::bench::Medians& medians, std::FILE* out) {
            penwick::bench::printBesideFloor(
                out, "top-5 of 10,000", medians.of("BM_TopFiveOfTenThousand"),
                "vectorised dot-product loop", medians.of("BM_PlainDotProductLoop"), "us");
            penwick::bench::printBesideFloor(
                out, "sweep of 10,000 new templates",
                medians.of("BM_SweepTurnsOfTenThousandNewTemplates"),
                "its language checks and vectors on one thread",
                medians.of("BM_LanguageAndEmbeddingOfTenThousandTexts"), "ms");
            penwick::bench::printBesideFloor(
                out, "five reply candidates read back from 10,000 templates in one query",
                medians.of("BM_ReadFiveTemplatesBackInOneQuery"), "one query each",
                medians.of("BM_ReadFiveTemplatesBackOneQueryEach"), "us");
        });
}
