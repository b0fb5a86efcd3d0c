// One first opening of a template in the web editor, as the program makes it after its start:
// the engine's module opened from beside this program (WebEngineLoader), the engine started, the
// page loaded and the template mounted, until the editor takes typing. This program links no web
// engine, so the engine's libraries load here as they do in Penwick; like Penwick it exports its
// own code to the module. bench_webeditor runs it and prints its figures beside the goal.
// Prints "module <ms>" and "opened <ms>", both from before the module was opened.
#include "foundation/QtScheduler.h"
#include "platform/log/SystemLog.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebEngineLoader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "EditorOpening.h"

int main(int argc, char** argv) {
    using namespace penwick;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SystemLog::shared().setEchoEnabled(false);
    QApplication app(argc, argv);

    QElapsedTimer timer;
    timer.start();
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
    const auto done = [&] { return state.isReady() && !state.isLoadingContent(); };
    QTimer wake; // ends each wait at least this often, so the time-out is seen
    wake.start(100);
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    const double openedMs = double(timer.nsecsElapsed()) / 1e6;
    if (!done()) {
        std::fprintf(stderr, "the editor did not take the template within 30 s\n");
        return 1;
    }
    std::printf("module %.2f\nopened %.2f\n", moduleMs, openedMs);
    editor.reset();
    host.reset();
    return 0;
}
