// On-device retrieval at the size of a large library: embedding 10,000 template texts with the
// hashed embedder, a top-5 scan over 10,000 stored vectors next to a plain dot-product loop over
// the same floats (printed as a ratio), a whole reply-candidate lookup against the store, and a
// full re-index of 10,000 templates by the indexer.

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
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include "FloorReport.h"
#include "PlainDotProduct.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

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

    IndexedStore() {
        ModelContext& context = container.mainContext();
        const auto& texts = templateTexts();
        for (int i = 0; i < kTemplates; ++i) {
            TemplateContent content;
            content.body = texts[std::size_t(i)];
            context.insert(Template::create(QStringLiteral("Template %1").arg(i), content, 0, 0, i,
                                            nullptr, std::nullopt));
        }
        context.save();
    }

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

} // namespace

int main(int argc, char** argv) {
    SystemLog::shared().setEchoEnabled(false);
    return penwick::bench::runBesideFloors(
        argc, argv, [](const penwick::bench::Medians& medians, std::FILE* out) {
            penwick::bench::printBesideFloor(
                out, "top-5 of 10,000", medians.of("BM_TopFiveOfTenThousand"),
                "vectorised dot-product loop", medians.of("BM_PlainDotProductLoop"), "us");
        });
}
