// Personal-data detection over a 200,000-character text: a full scan, and the rescan after a
// one-character edit, which should cover its paragraph and not the text ("scanned %" counter).
#include "editor/core/HeadlessTextView.h"
#include "editor/features/EditorAssembly.h"
#include "editor/features/PIIDetectionExtension.h"
#include "editor/features/PIIScanner.h"
#include "foundation/VirtualScheduler.h"
#include "platform/log/SystemLog.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace penwick;

namespace {

QString letters() {
    QString text;
    for (int paragraph = 0; text.size() < 200'000; ++paragraph) {
        text += paragraph % 10 == 0
                    ? QStringLiteral("Hi Maria, call John Smith at (650) 253-0000 or write to "
                                     "desk%1@example.com before March 3, 2025.\n")
                          .arg(paragraph)
                    : QStringLiteral("Thank you for writing to us about order %1; we will get "
                                     "back to you within two working days.\n")
                          .arg(paragraph);
    }
    return text;
}

void fullScan(benchmark::State& state) {
    const QString text = letters();
    const PIIScanner scanner(QStringLiteral("US"));
    qsizetype found = 0;
    for (auto _ : state)
        found = scanner.scan(text).size();
    state.counters["findings"] = double(found);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(fullScan)->Unit(benchmark::kMillisecond);

void rescanAfterOneCharacter(benchmark::State& state) {
    SystemLog::shared().setEchoEnabled(false);
    VirtualScheduler scheduler;
    const EditorCollaborators collaborators{scheduler, scheduler, nullptr};
    auto detection = std::make_shared<PIIDetectionExtension>(
        scheduler, PIIDetectionExtension::Options{true, QStringLiteral("US")});
    HeadlessEditorAssembly editor(collaborators, EditorExtensionList{detection});
    editor.storage().setAttributedText(AttributedText(letters()));
    scheduler.advance(PIIDetectionExtension::scanDelay);
    const qsizetype at = editor.storage().length() / 2;
    bool typed = false;
    for (auto _ : state) {
        // Typing and deleting one character in turn keeps the paragraph its size.
        if (typed)
            editor.storage().replace({at, 1}, QString());
        else
            editor.storage().replace({at, 0}, QStringLiteral("x"));
        typed = !typed;
        scheduler.advance(PIIDetectionExtension::scanDelay);
    }
    state.counters["scanned %"] =
        100.0 * double(detection->lastScanLength()) / double(editor.storage().length());
}
BENCHMARK(rescanAfterOneCharacter)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
