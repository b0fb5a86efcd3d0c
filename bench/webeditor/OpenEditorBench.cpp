// Time from opening a template in the web editor to a page that accepts typing and holds the
// template: with the page prewarmed as the program does when the main window shows (the editor
// widget borrows the view and mounts the template), cold with no page yet (as after the release
// a few minutes after the window hid: the page is made, its render process started and the editor
// loaded), and the first opening of the process, which starts the engine too. Each is printed
// beside its goal.
#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorState.h"
#include "foundation/QtScheduler.h"
#include "logging/Log.h"
#include "platform/log/SystemLog.h"
#include "webeditor/core/WebEditorCoordinatorRef.h"
#include "webeditor/core/WebEditorHost.h"
#include "webeditor/core/WebEditorState.h"
#include "webeditor/engine/WebEditorScheme.h"
#include "webeditor/engine/WebEngineEditorPage.h"
#include "webeditor/engine/WebEnginePlugin.h"
#include "webeditor/view/WebEditorAssembly.h"
#include "webeditor/view/WebRichTextEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include "FloorReport.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace penwick {

// The process's one host, made and prewarmed before the first opening, gone before the
// application object.
std::unique_ptr<WebEditorHost> sharedHost;

namespace {

// The module the program opens on first use, linked in here.
WebEnginePlugin engine;

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

WebEditorHost& host() {
    if (!sharedHost) {
        sharedHost = WebEditorAssembly::makeHost(QtScheduler::main(), &engine);
        sharedHost->prewarm();
        // Prewarmed as by the time a user picks a template: loaded, and its warm-up mounted.
        waitUntil([] { return sharedHost->bundleReady() && sharedHost->warmedUp(); }, 60000);
    }
    return *sharedHost;
}

// A template of a few headed sections, lists and marks: a typical body, not a tiny one.
TemplateContent sampleTemplate() {
    QString html;
    for (int i = 0; i < 12; ++i) {
        html += QStringLiteral("<h2>Section %1</h2><p>Dear <strong>customer</strong>, thank you "
                               "for <em>writing</em> to us about order %1.</p><ul><li><p>first "
                               "point</p></li><li><p>second point</p></li></ul>")
                    .arg(i);
    }
    TemplateContent content;
    content.richBodyHTML = html;
    content.body = QStringLiteral("plain");
    return content;
}

// One opening of `content` on `shared`, from the editor's creation to a page that accepts typing
// and holds the template, in milliseconds; none when the page did not get there.
std::optional<double> openOnce(WebEditorHost& shared, const TemplateContent& content) {
    PlatformRichTextCodec codec;
    QWidget window;
    window.resize(900, 700);
    window.show();
    WebEditorState state;
    EditorState editorState(QtScheduler::main());
    WebEditorCoordinatorRef ref;
    QElapsedTimer timer;
    timer.start();
    auto editor = std::make_unique<WebRichTextEditor>(
        shared, state, &editorState, &ref,
        WebEditorAssembly::makeCollaborators(QtScheduler::main(), codec, nullptr), &window);
    editor->update(content, true);
    editor->resize(window.size());
    editor->show();
    bool editable = false;
    waitUntil([&] { return state.isReady(); }, 30000);
    auto* page = qobject_cast<WebEngineEditorPage*>(shared.page());
    if (!page) {
        return std::nullopt;
    }
    // Scripts run in order: this answers after the mount and setEditable were applied.
    page->webView()->page()->runJavaScript(
        QStringLiteral("(function(){var e=document.querySelector('.tiptap');"
                       "return !!e && e.isContentEditable && e.querySelectorAll('h2').length"
                       " === 12;})()"),
        [&](const QVariant& value) { editable = value.toBool(); });
    if (!waitUntil([&] { return editable; }, 30000)) {
        return std::nullopt;
    }
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    editor.reset();
    QCoreApplication::processEvents();
    return elapsed;
}

// The page prewarmed as the program does when the main window shows.
void BM_OpenTemplateToEditablePage(benchmark::State& benchState) {
    WebEditorHost& shared = host();
    if (!shared.bundleReady()) {
        benchState.SkipWithError("the editor page did not become ready");
        return;
    }
    const TemplateContent content = sampleTemplate();
    for (auto _ : benchState) {
        const auto elapsed = openOnce(shared, content);
        if (!elapsed) {
            benchState.SkipWithError("the page did not become editable");
            return;
        }
        benchState.SetIterationTime(*elapsed / 1e3);
    }
}

// No page yet, as after the release a few minutes after the main window hid: the opening makes
// the page, starts its render process and loads the editor before it mounts the template.
void BM_OpenTemplateCold(benchmark::State& benchState) {
    const TemplateContent content = sampleTemplate();
    for (auto _ : benchState) {
        auto cold = WebEditorAssembly::makeHost(QtScheduler::main(), &engine);
        const auto elapsed = openOnce(*cold, content);
        if (!elapsed) {
            benchState.SkipWithError("the page did not become editable");
            return;
        }
        benchState.SetIterationTime(*elapsed / 1e3);
        cold.reset();
        QCoreApplication::processEvents();
    }
}

const auto withMinimum = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
};
BENCHMARK(BM_OpenTemplateToEditablePage)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min", withMinimum)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTemplateCold)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", withMinimum)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace penwick

int main(int argc, char** argv) {
    penwick::registerWebEditorScheme();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS") ||
        !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --disable-gpu").trimmed());
    }
    penwick::SystemLog::shared().setEchoEnabled(false);
    QApplication app(argc, argv);
    // The first opening of the process also starts the engine itself, as the first editor
    // after start-up does.
    std::optional<double> first;
    {
        auto cold =
            penwick::WebEditorAssembly::makeHost(penwick::QtScheduler::main(), &penwick::engine);
        first = penwick::openOnce(*cold, penwick::sampleTemplate());
    }
    QCoreApplication::processEvents();
    const int status = penwick::bench::runBesideFloors(
        argc, argv, [&](const penwick::bench::Medians& medians, std::FILE* out) {
            penwick::bench::printBesideFloor(out, "open a template in the web editor, prewarmed",
                                             medians.of("BM_OpenTemplateToEditablePage"), "goal",
                                             60.0, "ms");
            penwick::bench::printBesideFloor(
                out, "open a template in the web editor, cold (no page)",
                medians.of("BM_OpenTemplateCold"), "goal", 400.0, "ms");
            // One opening a process: a single figure.
            if (first) {
                std::fprintf(out,
                             "open a template in the web editor, first after start: %.2f ms, goal "
                             "400.00 ms (one opening), ratio %.2fx\n",
                             *first, *first / 400.0);
            }
        });
    penwick::sharedHost.reset();
    return status;
}
