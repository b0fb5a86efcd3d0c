// Snippet expansion's costs with 10,000 keywords: the matcher's work for one keystroke of a
// keyword being typed (feeding the key, the three suggestions and the smart trigger's question,
// as the service asks them on every key), a rebuild of the keyword cache from 10,000 templates
// in the model store, and the update of one saved template's entry.

#include "expansion/SnippetStore.h"
#include "foundation/NotificationCenter.h"
#include "foundation/VirtualScheduler.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <random>

using namespace penwick;

namespace {

constexpr int kKeywords = 10000;

// Keywords of 3 to 12 letters and digits, many sharing prefixes as real libraries do.
QStringList keywords() {
    std::mt19937 random(17);
    const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");
    QStringList out;
    QSet<QString> seen;
    while (out.size() < kKeywords) {
        const int length = 3 + int(random() % 10);
        QString keyword;
        for (int i = 0; i < length; ++i)
            keyword += alphabet.at(int(random() % (i < 2 ? 26 : alphabet.size())));
        if (!seen.contains(keyword)) {
            seen.insert(keyword);
            out << keyword;
        }
    }
    return out;
}

void BM_MatcherKeystroke(benchmark::State& state) {
    SnippetMatcher matcher;
    const QStringList all = keywords();
    for (const QString& keyword : all) {
        SnippetMatcher::SnippetEntry entry;
        entry.title = keyword;
        entry.body = QStringLiteral("Body of ") + keyword;
        matcher.cache.insert(keyword, entry);
    }
    // One typed keyword: the trigger, its characters and a space, each key followed by the
    // queries the service makes after it.
    const QString typed = QStringLiteral(";") + all.at(4242) + QStringLiteral(" ");
    QList<QString> keys;
    for (QChar c : typed)
        keys << QString(c);
    qint64 found = 0;
    for (auto _ : state) {
        for (const QString& key : keys) {
            if (matcher.feed(key))
                ++found;
            const auto rows = matcher.candidates(3);
            found += rows.size();
            found += matcher.hasLongerKeyword();
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * keys.size());
    state.counters["ns_per_key"] =
        benchmark::Counter(double(state.iterations() * keys.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MatcherKeystroke)->Unit(benchmark::kMicrosecond);

// 10,000 templates, each with its own keyword, in one collection.
struct KeywordLibrary {
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
    NotificationCenter notifications;
    VirtualScheduler scheduler;
    SnippetStore store{notifications, scheduler};

    KeywordLibrary() {
        ModelContext& context = container.mainContext();
        auto category = context.insert(
            TemplateCategory::create(QStringLiteral("All"), QStringLiteral("34C759"),
                                     QStringLiteral("2EAD4F"), false, 0, std::nullopt));
        const QStringList all = keywords();
        for (int i = 0; i < kKeywords; ++i) {
            TemplateContent content;
            content.body = QStringLiteral("Body of template %1, long enough to be a reply.").arg(i);
            auto item = Template::create(QStringLiteral("Template %1").arg(i), content, 9, 48, i,
                                         category, std::nullopt);
            item->setSnippetKeyword(all.at(i));
            context.insert(item);
        }
        context.save();
        store.configure(&context, std::nullopt, {});
    }
};

void BM_CacheRebuild(benchmark::State& state) {
    KeywordLibrary library;
    for (auto _ : state)
        library.store.rebuildCache();
    if (library.store.matcher.cache.size() != kKeywords)
        state.SkipWithError("not every keyword was cached");
}
BENCHMARK(BM_CacheRebuild)->Unit(benchmark::kMillisecond);

// What a saved template costs the cache now that the store hands it over entry by entry.
void BM_CacheUpdateOfOneTemplate(benchmark::State& state) {
    KeywordLibrary library;
    const auto templates = library.container.mainContext().fetch<Template>();
    std::size_t next = 0;
    for (auto _ : state)
        library.store.updateCache(*templates[next++ % templates.size()]);
    if (library.store.matcher.cache.size() != kKeywords)
        state.SkipWithError("an update lost a keyword");
}
BENCHMARK(BM_CacheUpdateOfOneTemplate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
