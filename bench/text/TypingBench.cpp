// Typing into a long template in the live editor: each keystroke should cost the paragraph it
// lands in, not the length of the document.
#include "platform/text/DocumentTextStorage.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

using namespace penwick;

namespace {

constexpr qsizetype DocumentCharacters = 500'000;

AttributedText largeTemplate() {
    const TextAttributes body{{TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 13})}};
    const TextAttributes bold{
        {TextKey::Font, QVariant::fromValue(TextFont{"Helvetica", 13, TextFont::Bold})}};
    AttributedText text;
    for (int paragraph = 0; text.length() < DocumentCharacters; ++paragraph) {
        text.append(QStringLiteral("Dear customer, thank you for writing to us about "), body);
        text.append(QStringLiteral("order %1").arg(paragraph), bold);
        text.append(QStringLiteral(". We will get back to you within two working days.\n"), body);
    }
    return text;
}

struct LiveDocument {
    LiveDocument() { storage.setAttributedText(largeTemplate()); }
    QTextDocument document;
    DocumentTextStorage storage{&document};
};

// A key press in the view, then what an input rule reads at the caret.
void BM_TypeIntoLargeDocumentView(benchmark::State& state) {
    LiveDocument live;
    QTextCursor caret(&live.document);
    caret.setPosition(int(live.storage.length() / 2));
    for (auto _ : state) {
        caret.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(live.storage.attributesAt(caret.position() - 1));
    }
    state.counters["characters"] = double(live.storage.length());
}
BENCHMARK(BM_TypeIntoLargeDocumentView)->Unit(benchmark::kMicrosecond);

// The same key press with no storage watching: what the document and its layout cost alone.
void BM_TypeIntoLargeDocumentUnwatched(benchmark::State& state) {
    LiveDocument live;
    QTextDocument copy;
    copy.documentLayout(); // laid out as the view's document is
    copy.setPlainText(live.document.toPlainText());
    QTextCursor caret(&copy);
    caret.setPosition(copy.characterCount() / 2);
    for (auto _ : state) {
        caret.insertText(QStringLiteral("x"));
    }
}
BENCHMARK(BM_TypeIntoLargeDocumentUnwatched)->Unit(benchmark::kMicrosecond);

// A character typed through the storage, as the editor's own commands do.
void BM_InsertAsTypedIntoLargeDocument(benchmark::State& state) {
    LiveDocument live;
    live.storage.setSelectedRange({live.storage.length() / 2, 0});
    for (auto _ : state) {
        live.storage.insertAsTyped(QStringLiteral("x"));
    }
    state.counters["characters"] = double(live.storage.length());
}
BENCHMARK(BM_InsertAsTypedIntoLargeDocument)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
