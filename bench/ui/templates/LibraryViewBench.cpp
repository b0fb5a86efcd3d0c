// The collection view over ten thousand templates: how long it takes to open (built, laid out
// and painted once) and how long one scroll step with its repaint takes, as frames a second.
// Run it on a display (xvfb-run -a).

#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "templates/TemplateStore.h"
#include "ui/templates/TemplateGridPage.h"

#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;

const char* const kWords[] = {"thanks",  "order",    "refund",  "meeting", "schedule", "update",
                              "account", "invoice",  "support", "ticket",  "delivery", "follow",
                              "welcome", "question", "reply",   "details", "customer", "team"};

QString words(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << QString::fromLatin1(kWords[pick(random)]);
    }
    return out.join(u' ');
}

// One collection of ten thousand templates in a store file, and the store the app would open.
struct Library {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("penwick.store"));
    UserDefaults defaults;
    NotificationCenter notifications;
    QtScheduler scheduler;
    std::unique_ptr<ModelContainer> container;
    std::unique_ptr<TemplateStore> store;

    Library() {
        {
            ModelContainer writer(WorkspaceManager::modelSchema(), ModelConfiguration::file(path));
            ModelContext& context = writer.mainContext();
            auto category = context.insert(
                TemplateCategory::create(QStringLiteral("Support"), QStringLiteral("007AFF"),
                                         QStringLiteral("2B6CB8"), false, 0, std::nullopt));
            std::mt19937 random(7);
            for (int i = 0; i < kTemplates; ++i) {
                TemplateContent content;
                content.body = words(random, 40) + u'.';
                context.insert(Template::create(words(random, 3) + QStringLiteral(" %1").arg(i),
                                                content, 0, 0, i, category, std::nullopt));
            }
            context.save();
        }
        container = std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                     ModelConfiguration::file(path));
        store = std::make_unique<TemplateStore>(container->mainContext(), std::nullopt, defaults,
                                                notifications);
    }

    std::unique_ptr<TemplateGridPage> open() {
        auto page = std::make_unique<TemplateGridPage>(
            TemplateGridModel::Dependencies{*store, scheduler, defaults, notifications, {}, {}},
            TemplateGridModel::Mode::collection, store->categories().front());
        page->resize(1100, 760);
        page->show();
        page->repaint();
        QApplication::processEvents();
        return page;
    }
};

Library& library() {
    static Library instance;
    return instance;
}

void BM_OpenCollectionView(benchmark::State& state) {
    Library& lib = library();
    for (auto _ : state) {
        auto page = lib.open();
        benchmark::DoNotOptimize(page->shown().size());
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenCollectionView)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ScrollFrame(benchmark::State& state) {
    Library& lib = library();
    auto page = lib.open();
    QScrollBar* bar = page->grid()->verticalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        // One step of a wheel scroll, then the frame it shows.
        const int next = bar->value() + direction * 120;
        if (next > bar->maximum() || next < 0) {
            direction = -direction;
        }
        bar->setValue(bar->value() + direction * 120);
        page->grid()->viewport()->repaint();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["maxScroll"] = bar->maximum();
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

// One key typed into the library's search with the collection open: the store's search and sort,
// the view's own narrowing, the list rebuilt and the frame painted.
void BM_SearchKeystroke(benchmark::State& state) {
    Library& lib = library();
    auto page = lib.open();
    bool upper = false;
    const quint64 readsBefore = page->model().storeReads();
    for (auto _ : state) {
        upper = !upper;
        lib.store->setSearchText(upper ? QStringLiteral("rE") : QStringLiteral("re"));
        QApplication::processEvents();
        page->grid()->viewport()->repaint();
    }
    state.counters["shown"] = double(page->shown().size());
    // The store's search and sort are the key's main cost: asked once a key.
    state.counters["store_reads_per_key"] =
        double(page->model().storeReads() - readsBefore) / double(state.iterations());
    lib.store->setSearchText(QString());
    QApplication::processEvents();
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
