// Time from opening a template in the web editor to a page that accepts typing, with the page
// prewarmed as the app does at start: the editor widget borrows the view, mounts the template and
// the page reports its document editable. Ten openings, median reported.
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

#include <memory>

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
        waitUntil([] { return sharedHost->bundleReady(); }, 60000);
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

void BM_OpenTemplateToEditablePage(benchmark::State& benchState) {
    WebEditorHost& shared = host();
    if (!shared.bundleReady()) {
        benchState.SkipWithError("the editor page did not become ready");
        return;
    }
    PlatformRichTextCodec codec;
    const TemplateContent content = sampleTemplate();
    auto* page = qobject_cast<WebEngineEditorPage*>(shared.page());
    for (auto _ : benchState) {
        QWidget window;
        window.resize(900, 700);
        window.show();
        WebEditorState state;
        EditorState editorState(QtScheduler::main());
        WebEditorCoordinatorRef ref;
        QElapsedTimer timer;
        timer.start();
        auto* editor = new WebRichTextEditor(
            shared, state, &editorState, &ref,
            WebEditorAssembly::makeCollaborators(QtScheduler::main(), codec, nullptr), &window);
        editor->update(content, true);
        editor->resize(window.size());
        editor->show();
        bool editable = false;
        waitUntil([&] { return state.isReady(); }, 30000);
        // Scripts run in order: this answers after the mount and setEditable were applied.
        page->webView()->page()->runJavaScript(
            QStringLiteral("(function(){var e=document.querySelector('.tiptap');"
                           "return !!e && e.isContentEditable && e.querySelectorAll('h2').length"
                           " === 12;})()"),
            [&](const QVariant& value) { editable = value.toBool(); });
        if (!waitUntil([&] { return editable; }, 30000)) {
            benchState.SkipWithError("the page did not become editable");
            return;
        }
        benchState.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        delete editor;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_OpenTemplateToEditablePage)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    penwick::sharedHost.reset();
    return 0;
}
