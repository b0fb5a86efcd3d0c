// One repaint of a long template scrolled to its middle: it should cost the paragraphs on
// screen, not the length of the document.
#include "editor/core/EditorContext.h"
#include "editor/core/EditorExtension.h"
#include "editor/view/WickTextView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextEdit>

#include <benchmark/benchmark.h>

using namespace penwick;

namespace {

constexpr qsizetype DocumentCharacters = 500'000;

// Every fifth paragraph quoted, every seventh with a highlighted word.
AttributedText largeTemplate() {
    AttributedText text;
    for (int paragraph = 0; text.length() < DocumentCharacters; ++paragraph) {
        const qsizetype start = text.length();
        text.append(QStringLiteral("Dear customer, thank you for writing to us about order %1. "
                                   "We will get back to you within two working days.\n")
                        .arg(paragraph));
        if (paragraph % 5 == 0)
            text.addAttribute(TextKey::BlockQuote, true, {start, text.length() - start});
        if (paragraph % 7 == 0)
            text.addAttribute(TextKey::RoundedHighlight, QColor(Qt::yellow), {start + 5, 8});
    }
    return text;
}

class QuoteRenderer final : public BlockBackgroundRenderer {
public:
    QString attributeKey() const override { return TextKey::BlockQuote; }
    void draw(QPainter& painter, const QRectF& rect) override {
        painter.fillRect(rect, Qt::lightGray);
    }
};

class QuoteExtension final : public EditorExtension {
public:
    QString name() const override { return QStringLiteral("quotes"); }
    BlockBackgroundRendererList blockBackgroundRenderers() override {
        return {std::make_shared<QuoteRenderer>()};
    }
};

void scrollToMiddle(QTextEdit& edit) {
    edit.resize(800, 600);
    QImage warm(edit.viewport()->size(), QImage::Format_ARGB32);
    edit.viewport()->render(&warm); // lays the document out once
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum() / 2);
}

void repaint(benchmark::State& state, QTextEdit& edit) {
    QImage image(edit.viewport()->size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        edit.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The view over the long template with quotes drawn behind, scrolled to the middle.
struct LongEditor {
    LongEditor() {
        context.setTextView(&view);
        context.setExtensions({std::make_shared<QuoteExtension>()});
        view.storage().setAttributedText(largeTemplate());
        scrollToMiddle(view);
    }
    WickTextView view;
    EditorContext context;
};

void BM_RepaintLargeDocumentView(benchmark::State& state) {
    LongEditor editor;
    repaint(state, editor.view);
}
BENCHMARK(BM_RepaintLargeDocumentView)->Unit(benchmark::kMicrosecond);

// The background pass alone: the stretches a paint used to plan (the whole document) against
// those of the paragraphs on screen.
void BM_PlanBackgrounds(benchmark::State& state) {
    LongEditor editor;
    const bool onScreen = state.range(0) != 0;
    const QRectF area(
        editor.view.viewport()->rect().translated(0, editor.view.verticalScrollBar()->value()));
    const TextRange everything{0, editor.view.storage().length()};
    for (auto _ : state) {
        const auto planned =
            editor.view.blockBackgroundPlan(onScreen ? editor.view.paragraphsIn(area) : everything);
        benchmark::DoNotOptimize(planned.size());
    }
    state.SetLabel(onScreen ? "paragraphs on screen" : "whole document");
}
BENCHMARK(BM_PlanBackgrounds)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
