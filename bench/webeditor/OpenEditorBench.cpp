// Time from opening a template in the web editor to a page that accepts typing and holds the
// template: with the page prewarmed as the program does when the main window shows (the editor
// widget borrows the view and mounts the template), cold with no page yet (as after the release
// a few minutes after the window hid: the page is made, its render process started and the editor
// loaded), and the first opening of the process, which starts the engine too. Each is printed
// beside its goal, and the first opening step by step: the engine's start, the render process's,
// the page's bundle compiled and run, the channel's ready message and the template's mount. This
// program links the engine in; the first opening as the program makes it, the engine's module
// opened first, is timed in a program of its own that links no engine (FirstOpenProgram), as is
// the prewarm the program makes once its window shows (the main thread's longest turn while the
// module opens, beside the module's time when a first opening opens it on the main thread) and a
// first opening that comes while the prewarm maps the module.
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
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include "EditorOpening.h"
#include "FloorReport.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace penwick {

// The process's one host, made and prewarmed before the first opening, gone before the
// application object.
std::unique_ptr<WebEditorHost> sharedHost;

namespace {

// The module the program opens on first use, linked in here.
WebEnginePlugin engine;

// Wall-clock milliseconds, the clock the page's performance.timeOrigin counts from.
double epochMs() {
    using namespace std::chrono;
    return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) /
           1e3;
}

// Where an opening's time goes: each step's end, in milliseconds from the editor's creation.
struct Phases {
    double start = 0;
    std::vector<std::pair<std::string, double>> marks;
    void mark(std::string name, double atEpochMs) {
        marks.emplace_back(std::move(name), atEpochMs - start);
    }
    void mark(std::string name) { mark(std::move(name), epochMs()); }
};

// The engine's module with its page's making timed: the first page also starts the engine.
class TimedModule final : public WebEngineModule {
public:
    std::unique_ptr<EditorPage> makePage(Opener openExternally) override {
        auto page = engine.makePage(std::move(openExternally));
        if (phases) {
            phases->mark("engine started, page made");
            watch(page.get());
        }
        return page;
    }
    Phases* phases = nullptr;

private:
    void watch(EditorPage* page) {
        auto* web = qobject_cast<WebEngineEditorPage*>(page)->webView()->page();
        Phases* into = phases;
        QObject::connect(web, &QWebEnginePage::loadStarted, web,
                         [into] { into->mark("page load started (program hears)"); });
        QObject::connect(web, &QWebEnginePage::loadFinished, web,
                         [into] { into->mark("page load finished (program hears)"); });
    }
};
TimedModule timedEngine;

// Waits as the program's event loop does, asleep between events, rather than spinning a core
// beside the page's processes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;
    wake.start(std::max(1, timeoutMs)); // ends the last wait at the time-out
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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

// The page's own steps, from its navigation timing and the marks its bundle sets.
void readPageMarks(WebEngineEditorPage& page, Phases& phases) {
    QString json;
    page.webView()->page()->runJavaScript(
        QStringLiteral(
            "(function(){var o=performance.timeOrigin,r={};"
            "var n=performance.getEntriesByType('navigation')[0];"
            "if(n){r['page requested']=o+n.requestStart;r['page received']=o+n.responseEnd;"
            "r['page parsed, bundle run (domInteractive)']=o+n.domInteractive;}"
            // The render process has started and taken the page when its parser starts.
            "r['render process up, page committed (domLoading)']=performance.timing.domLoading;"
            "performance.getEntriesByType('mark').forEach(function(e){"
            "r[e.name]=o+e.startTime;});return JSON.stringify(r);})()"),
        [&](const QVariant& value) { json = value.toString(); });
    if (!waitUntil([&] { return !json.isEmpty(); }, 10000))
        return;
    const QJsonObject marks = QJsonDocument::fromJson(json.toUtf8()).object();
    for (auto it = marks.begin(); it != marks.end(); ++it)
        phases.mark(it.key().toStdString(), it.value().toDouble());
}

void printPhases(std::FILE* out, Phases& phases) {
    std::stable_sort(phases.marks.begin(), phases.marks.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    double previous = 0;
    std::fprintf(out, "first opening after start, step by step (ms from the editor's creation):\n");
    for (const auto& [name, at] : phases.marks) {
        std::fprintf(out, "  %8.1f  (+%6.1f)  %s\n", at, at - previous, name.c_str());
        previous = at;
    }
}

// One opening of `content` on `shared`, from the editor's creation to a page that accepts typing
// and holds the template, in milliseconds; none when the page did not get there.
std::optional<double> openOnce(WebEditorHost& shared, const TemplateContent& content,
                               Phases* phases = nullptr) {
    bench::EditorOpening opening;
    QWidget& window = opening.window;
    WebEditorState& state = opening.state;
    QElapsedTimer timer;
    timer.start();
    if (phases) {
        phases->start = epochMs();
        QObject::connect(&shared, &WebEditorHost::bundleBecameReady, &window,
                         [phases] { phases->mark("\"editorReady\" heard, mount sent"); });
        QObject::connect(&state, &WebEditorState::isLoadingContentChanged, &window,
                         [phases, &state] {
                             if (!state.isLoadingContent())
                                 phases->mark("\"mounted\" heard");
                         });
    }
    auto editor = opening.open(shared, content);
    if (phases)
        phases->mark("editor widget made and shown (main thread free again)");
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
    if (phases) {
        phases->mark("editable with the template (checked)");
        readPageMarks(*page, *phases);
    }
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
    const TemplateContent content = bench::sampleTemplate();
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
    const TemplateContent content = bench::sampleTemplate();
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

namespace penwick {
namespace {

// The first opening as the program makes it, in a process of its own before this one starts
// the engine: the module's time, and the opening's from before the module was opened; with
// "--during-load" the same, the opening coming as the prewarm has begun to map the module. With
// "--prewarm", the prewarm as the program makes it once its window shows: the module's time, and
// the main thread's longest turn until the module was open and until the page was warm.
using ProgramFigures = std::map<std::string, double>;
std::optional<ProgramFigures> runFirstOpenProgram(const std::optional<QByteArray>& flags,
                                                  const QStringList& arguments) {
    // The engine's flags as this bench found them, before it changed them for itself: the
    // program chooses its own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (flags)
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString::fromUtf8(*flags));
    else
        environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PENWICK_FIRST_OPEN_BIN), arguments);
    if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit ||
        program.exitCode() != 0) {
        std::fprintf(stderr, "the first-opening program failed: %s\n",
                     program.readAllStandardError().constData());
        return std::nullopt;
    }
    ProgramFigures figures;
    for (const QByteArray& line : program.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        bool number = false;
        const double value = words.size() == 2 ? words[1].toDouble(&number) : 0;
        if (number)
            figures[words[0].toStdString()] = value;
    }
    return figures;
}

// Each figure's median over processes run in turn, the first openings' and the prewarms'
// interleaved; none when a run failed or lacked a figure.
struct ProgramRounds {
    static constexpr int Count = 5;
    std::optional<ProgramFigures> first;
    std::optional<ProgramFigures> duringLoad;
    std::optional<ProgramFigures> prewarm;
};

std::optional<ProgramFigures> medians(const std::vector<ProgramFigures>& runs,
                                      const std::vector<std::string>& names) {
    if (runs.empty())
        return std::nullopt;
    ProgramFigures out;
    for (const std::string& name : names) {
        std::vector<double> values;
        for (const ProgramFigures& run : runs) {
            const auto found = run.find(name);
            if (found == run.end())
                return std::nullopt;
            values.push_back(found->second);
        }
        std::sort(values.begin(), values.end());
        out[name] = values[values.size() / 2];
    }
    return out;
}

ProgramRounds programRounds(const std::optional<QByteArray>& flags) {
    std::vector<ProgramFigures> first;
    std::vector<ProgramFigures> duringLoad;
    std::vector<ProgramFigures> prewarm;
    for (int round = 0; round < ProgramRounds::Count; ++round) {
        if (auto figures = runFirstOpenProgram(flags, {}))
            first.push_back(std::move(*figures));
        if (auto figures = runFirstOpenProgram(flags, {QStringLiteral("--during-load")}))
            duringLoad.push_back(std::move(*figures));
        if (auto figures = runFirstOpenProgram(flags, {QStringLiteral("--prewarm")}))
            prewarm.push_back(std::move(*figures));
    }
    ProgramRounds rounds;
    if (first.size() == ProgramRounds::Count)
        rounds.first = medians(first, {"module", "opened"});
    if (duringLoad.size() == ProgramRounds::Count)
        rounds.duringLoad = medians(duringLoad, {"module", "opened"});
    if (prewarm.size() == ProgramRounds::Count)
        rounds.prewarm = medians(prewarm, {"module", "module-turn", "prewarm-turn"});
    return rounds;
}

} // namespace
} // namespace penwick

int main(int argc, char** argv) {
    const std::optional<QByteArray> startFlags =
        qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS")
            ? std::optional<QByteArray>(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"))
            : std::nullopt;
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
    const penwick::ProgramRounds asProgram = penwick::programRounds(startFlags);
    // The first opening of the process also starts the engine itself, as the first editor
    // after start-up does.
    std::optional<double> first;
    penwick::Phases phases;
    {
        penwick::timedEngine.phases = &phases;
        auto cold = penwick::WebEditorAssembly::makeHost(penwick::QtScheduler::main(),
                                                         &penwick::timedEngine);
        first = penwick::openOnce(*cold, penwick::bench::sampleTemplate(), &phases);
        penwick::timedEngine.phases = nullptr;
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
            if (const auto& program = asProgram.first) {
                std::fprintf(out,
                             "open a template in the web editor, first after start, its engine's "
                             "module opened as the program does: %.2f ms (the module %.2f ms, on "
                             "the main thread), goal 400.00 ms (median of %d processes), ratio "
                             "%.2fx\n",
                             program->at("opened"), program->at("module"),
                             penwick::ProgramRounds::Count, program->at("opened") / 400.0);
            }
            if (const auto& program = asProgram.duringLoad) {
                std::fprintf(out,
                             "open a template in the web editor, first after start, while the "
                             "prewarm maps the engine's module: %.2f ms (the module %.2f ms), "
                             "goal 400.00 ms (median of %d processes), ratio %.2fx\n",
                             program->at("opened"), program->at("module"),
                             penwick::ProgramRounds::Count, program->at("opened") / 400.0);
            }
            if (const auto& program = asProgram.prewarm) {
                std::fprintf(out,
                             "prewarm as the program makes it, the engine's module mapped on a "
                             "worker (open in %.2f ms): the main thread's longest turn meanwhile "
                             "%.2f ms",
                             program->at("module"), program->at("module-turn"));
                if (const auto& first = asProgram.first) {
                    std::fprintf(out,
                                 ", floor the module opened on the main thread %.2f ms, ratio "
                                 "%.2fx",
                                 first->at("module"),
                                 program->at("module-turn") / first->at("module"));
                }
                std::fprintf(out,
                             "; until the page is warm (the engine's start) %.2f ms (medians of "
                             "%d processes)\n",
                             program->at("prewarm-turn"), penwick::ProgramRounds::Count);
            }
            if (first)
                penwick::printPhases(out, phases);
        });
    penwick::sharedHost.reset();
    return status;
}
