// One first opening of a template in the web editor, as the program makes it after its start:
// the engine's module opened from beside this program (WebEngineLoader), the engine started, the
// page loaded and the template mounted, until the editor takes typing. This program links no web
// engine, so the engine's libraries load here as they do in Penwick; like Penwick it exports its
// own code to the module. bench_webeditor runs it and prints its figures beside the goal.
// Prints "module <ms>" and "opened <ms>", both from before the module was opened.
//
// With "--prewarm" it makes the prewarm instead, as the program does once its window shows: the
// module's libraries mapped on a worker, then the engine and its page made on the main thread,
// until the page has mounted its warm-up. Prints "module <ms>" (until the module was open),
// "module-turn <ms>" and "prewarm-turn <ms>": the main thread's longest turn until then, and
// until the page was warm. With "--during-load" the first opening comes just after the prewarm
// began to map the module, and waits for that.
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorLifecycle.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEngineLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "EditorOpening.h"

namespace penwick {
namespace {

// Waits as the program's event loop does, asleep between events, until `done` or 30 s.
bool waitUntil(const QElapsedTimer& since, const std::function<bool()>& done) {
    QTimer wake; // ends each wait at least this often, so the time-out is seen
    wake.start(100);
    while (!done() && since.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// The main thread's longest turn: the widest gap between two ticks of a 1 ms timer, less the
// tick itself.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_timer.start(1);
    }
    double longestMs() {
        tick();
        return std::max(0.0, double(m_longest) / 1e6 - 1.0);
    }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

int firstOpening(bool duringLoad) {
    QElapsedTimer timer;
    timer.start();
    if (duringLoad)
        WebEngineLoader::load(QtScheduler::main(), [] {});
    WebEngineModule* module = WebEngineLoader::module();
    const double moduleMs = double(timer.nsecsElapsed()) / 1e6;
    if (!module) {
        std::fprintf(stderr, "the web engine's module could not be opened\n");
        return 1;
    }
    auto host = WebEditorAssembly::makeHost(QtScheduler::main(), module);
    bench::EditorOpening opening;
    const WebEditorState& state = opening.state;
    auto editor = opening.open(*host, bench::sampleTemplate());
    // The editor takes typing once the page is ready and has said its mount is done.
    if (!waitUntil(timer, [&] { return state.isReady() && !state.isLoadingContent(); })) {
        std::fprintf(stderr, "the editor did not take the template within 30 s\n");
        return 1;
    }
    const double openedMs = double(timer.nsecsElapsed()) / 1e6;
    std::printf("module %.2f\nopened %.2f\n", moduleMs, openedMs);
    editor.reset();
    host.reset();
    return 0;
}

// The prewarm through the editor's lifecycle as the shell wires it, with no delay before it.
int prewarm() {
    QElapsedTimer timer;
    double moduleMs = 0;
    double moduleTurnMs = 0;
    std::unique_ptr<Heartbeat> heartbeat;
    Scheduler& main = QtScheduler::main();
    WebEditorLifecycle lifecycle(
        [&] {
            WebEngineModule* module = WebEngineLoader::module();
            moduleMs = double(timer.nsecsElapsed()) / 1e6;
            moduleTurnMs = heartbeat->longestMs();
            return WebEditorAssembly::makeHost(main, module);
        },
        main, Duration::zero(), WebEditorLifecycle::DefaultReleaseDelay,
        [&main](std::function<void()> done) { WebEngineLoader::load(main, std::move(done)); });
    bench::EditorOpening window; // the window the prewarm follows
    QCoreApplication::processEvents();
    heartbeat = std::make_unique<Heartbeat>();
    timer.start();
    lifecycle.setEditorsWanted(true);
    lifecycle.setWindowVisible(true);
    const bool warm = waitUntil(timer, [&] {
        WebEditorHost* host = lifecycle.currentHost();
        return host && host->bundleReady() && host->warmedUp();
    });
    if (!warm) {
        std::fprintf(stderr, "the prewarmed page was not warm within 30 s\n");
        return 1;
    }
    std::printf("module %.2f\nmodule-turn %.2f\nprewarm-turn %.2f\n", moduleMs, moduleTurnMs,
                heartbeat->longestMs());
    lifecycle.shutDown();
    return 0;
}

} // namespace
} // namespace penwick

int main(int argc, char** argv) {
    using namespace penwick;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SystemLog::shared().setEchoEnabled(false);
    QApplication app(argc, argv);
    const auto asked = [&](const char* option) {
        return argc > 1 && !std::strcmp(argv[1], option);
    };
    return asked("--prewarm") ? prewarm() : firstOpening(asked("--during-load"));
}
