// The styles screens' costs: one marble card background drawn from its seed (no cache), one
// scroll step with its repaint over a library of 500 styles (as frames a second), and the style
// editor opened on a style of 25 samples, each in its own rich-text pane (built, laid out and
// painted once). Run it on a display (xvfb-run -a).

#include "editor/core/RichTextCodec.h"
#include "foundation/Clock.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "model/Style.h"
#include "model/WorkspaceManager.h"
#include "platform/log/SystemLog.h"
#include "platform/store/ModelContainer.h"
#include "styles/StyleStore.h"
#include "ui/styles/PWMarbleBackground.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StyleEditorView.h"
#include "ui/styles/StylesScreen.h"
#include "ui/styles/StylesScreenModel.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <memory>

using namespace penwick;

namespace {

// A workspace's styles in memory: `styles` styles without channels (all shown at once), the
// first with `samples` samples of a few sentences.
struct Library {
    UserDefaults defaults;
    NotificationCenter notifications;
    QtScheduler scheduler;
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
    std::shared_ptr<StyleStore> store = std::make_shared<StyleStore>(StyleStore::Collaborators{
        container.mainContext(), std::nullopt, defaults, notifications, scheduler});

    Library(int styles, int samples) {
        for (int i = 0; i < styles; ++i) {
            auto style = store->createStyle(QStringLiteral("Style %1").arg(i), {});
            for (int s = 0; s < (i == 0 ? samples : 0); ++s) {
                store->addSample(
                    style,
                    AttributedText(
                        QStringLiteral("Hi there, thanks for reaching out about order %1. "
                                       "We have looked into it and the refund is on its way; "
                                       "you should see it within three working days.")
                            .arg(s)));
            }
        }
        store->save();
        store->fetchStyles();
    }
};

void BM_MarbleDraw(benchmark::State& state) {
    QImage image(QSize(340, 165), QImage::Format_ARGB32_Premultiplied);
    quint64 seed = 1;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        PWMarbleBackground::draw(painter, seed++, QSizeF(image.size()), QColor(0x2E, 0xCC, 0x71),
                                 0.08);
    }
}
BENCHMARK(BM_MarbleDraw)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_ScrollFrame500(benchmark::State& state) {
    static Library lib(500, 0);
    StylesScreenModel model(lib.store);
    StylesScreen screen(model);
    screen.resize(1100, 760);
    screen.show();
    QApplication::processEvents();
    auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("styles_grid_scroll"));
    QScrollBar* bar = scroll->verticalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        const int next = bar->value() + direction * 120;
        if (next > bar->maximum() || next < 0) {
            direction = -direction;
        }
        bar->setValue(bar->value() + direction * 120);
        scroll->viewport()->repaint();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["maxScroll"] = bar->maximum();
}
BENCHMARK(BM_ScrollFrame500)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

void BM_OpenEditor25Samples(benchmark::State& state) {
    static Library lib(1, 25);
    QtScheduler scheduler;
    auto editors = std::make_shared<const EditorCollaborators>(EditorCollaborators{
        scheduler, SystemClock::instance(), std::make_shared<PlatformRichTextCodec>()});
    QWidget host;
    host.resize(1100, 760);
    host.show();
    QApplication::processEvents();
    const auto style = lib.store->styles().front();
    for (auto _ : state) {
        auto* view = new StyleEditorView(
            new StyleEditorModel(lib.store, style, nullptr, &scheduler), &host, editors);
        view->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete view;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenEditor25Samples)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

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
