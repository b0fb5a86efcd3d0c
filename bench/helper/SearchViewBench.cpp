// The helper panel's search over ten thousand templates: the time from one keystroke in the
// search field (the view model's search text changes) until the view has rebuilt its strips and
// painted them, for each search scope. Each run types a word letter by letter and deletes it
// again, 50 keystrokes; the median and the slowest keystroke are reported. Run it on a display
// (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.

#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "helper/HelperWickSearchController.h"
#include "helper/HelperWickViewModel.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "settings/Preferences.h"
#include "ui/helper/HelperWickSearchView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace penwick;

namespace {

constexpr int kTemplates = 10000;
constexpr int kCollections = 20;
constexpr int kKeystrokes = 50;

const char* const kWords[] = {"thanks",  "order",    "refund",  "meeting", "schedule", "update",
                              "account", "invoice",  "support", "ticket",  "delivery", "follow",
                              "welcome", "question", "reply",   "details", "customer", "team"};

QString words(std::mt19937& random, int count) {
    std::uniform_int_distribution<int> pick(0, int(std::size(kWords)) - 1);
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromLatin1(kWords[pick(random)]);
    return out.join(u' ');
}

// Ten thousand templates in twenty collections, some used and pinned, and the panel's search
// view over them, shown at its size.
struct Panel {
    UserDefaults defaults;
    NotificationCenter notifications;
    QtScheduler scheduler;
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
    std::unique_ptr<HelperWickViewModel> model;
    std::unique_ptr<HelperWickSearchController> controller;
    std::unique_ptr<HelperWickSearchView> view;

    Panel() {
        ModelContext& context = container.mainContext();
        std::vector<std::shared_ptr<TemplateCategory>> collections;
        for (int c = 0; c < kCollections; ++c)
            collections.push_back(context.insert(TemplateCategory::create(
                QStringLiteral("Collection %1").arg(c), QStringLiteral("007AFF"),
                QStringLiteral("2B6CB8"), false, c, std::nullopt)));
        std::mt19937 random(11);
        for (int i = 0; i < kTemplates; ++i) {
            TemplateContent content;
            content.body = words(random, 40) + u'.';
            auto item = context.insert(
                Template::create(words(random, 3) + QStringLiteral(" %1").arg(i), content, 0, 0, i,
                                 collections[std::size_t(i % kCollections)], std::nullopt));
            item->setUsageCount(i % 97);
            if (i % 500 == 0)
                item->setIsPinned(true);
        }
        context.save();
        model = std::make_unique<HelperWickViewModel>(HelperWickViewModel::Collaborators{
            context, std::nullopt, defaults, scheduler, notifications, {}});
        model->reset();
        model->fetchTemplates();
        controller = std::make_unique<HelperWickSearchController>(
            *model, scheduler, HelperWickSearchController::Callbacks{});
        view = std::make_unique<HelperWickSearchView>(*controller, nullptr);
        view->show();
        settle();
    }

    // Runs the queued rebuild and the paint it asks for, as the event loop would.
    void settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

// Counts the card strips' paints, to show each keystroke's frame was drawn.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->parent() &&
            qobject_cast<HelperWickCardStrip*>(watched->parent()))
            ++paints;
        return false;
    }
};

// Built on first use; main() ends it while the application still exists.
std::unique_ptr<Panel> g_panel;

Panel& panel() {
    if (!g_panel)
        g_panel = std::make_unique<Panel>();
    return *g_panel;
}

// The texts of one run: "refund" typed letter by letter, then deleted, and so on.
std::vector<QString> keystrokes() {
    const QString word = QStringLiteral("refund");
    std::vector<QString> out;
    while (int(out.size()) < kKeystrokes) {
        for (int n = 1; n <= word.size() && int(out.size()) < kKeystrokes; ++n)
            out.push_back(word.left(n));
        for (int n = int(word.size()) - 1; n >= 0 && int(out.size()) < kKeystrokes; --n)
            out.push_back(word.left(n));
    }
    return out;
}

void BM_SearchKeystroke(benchmark::State& state) {
    Panel& p = panel();
    const auto scope = HelperWickSearchScope(state.range(0));
    p.model->setSearchScope(scope);
    p.model->setSearchText({});
    p.settle();
    const std::vector<QString> texts = keystrokes();
    std::vector<double> millis;
    PaintCounter counter;
    QApplication::instance()->installEventFilter(&counter);
    for (auto _ : state) {
        millis.clear();
        for (const QString& text : texts) {
            QElapsedTimer timer;
            timer.start();
            p.model->setSearchText(text);
            p.settle();
            millis.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(millis.begin(), millis.end());
    state.SetLabel(rawValue(scope).toStdString());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
    state.counters["results"] = double(p.model->searchResults().size());
    state.counters["strip_paints_per_key"] = double(counter.paints) / double(texts.size());
    QApplication::instance()->removeEventFilter(&counter);
}
BENCHMARK(BM_SearchKeystroke)
    ->Arg(int(HelperWickSearchScope::name))
    ->Arg(int(HelperWickSearchScope::content))
    ->Arg(int(HelperWickSearchScope::all))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One frame of the view with Pinned and Results on show, without any search.
void BM_Repaint(benchmark::State& state) {
    Panel& p = panel();
    p.model->setSearchScope(HelperWickSearchScope::name);
    p.model->setSearchText(QStringLiteral("refu"));
    p.settle();
    for (auto _ : state)
        p.view->repaint();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

// One search of the whole library by the view model alone, the text changing every time so
// nothing is known from the search before (as in the model's own handling of a keystroke).
void BM_SearchPass(benchmark::State& state) {
    Panel& p = panel();
    p.model->setSearchScope(HelperWickSearchScope(state.range(0)));
    const QString texts[] = {QStringLiteral("refu"), QStringLiteral("refun")};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.model->bindableSearchText().setValue(texts[turn++ % 2]);
        state.ResumeTiming();
        benchmark::DoNotOptimize(p.model->searchResults().size());
    }
}
BENCHMARK(BM_SearchPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_panel.reset();
    return 0;
}
