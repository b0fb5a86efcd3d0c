// Writing and reading a 1 MB HTML document, the size of a long template copied out of the editor
// or a long page pasted into it, against gumbo's bare parse of the same bytes: what the reader
// adds to parsing is its guards (the nesting estimate, the counting allocator) and the walk.
#include "editor/core/DocumentAnnotations.h"
#include "editor/core/EditorContext.h"
#include "editor/interchange/HTMLSerializer.h"
#include "editor/interchange/HTMLTreeConverter.h"
#include "editor/interchange/PlainBody.h"
#include "platform/log/SystemLog.h"
#include "platform/text/PlainText.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <gumbo.h>

#include <cstdio>
#include <map>

using namespace penwick;

namespace {

// Prose with the structure templates carry: headings, formatted words, links, nested bullet
// and numbered lists, tasks, quotes and code, a few words beyond Latin script.
AttributedText makeDocument(qsizetype targetHtmlBytes) {
    const TextAttributes base = EditorContext::defaultTypingAttributes();
    TextAttributes bold = base;
    TextFont boldFont = *TextAttr::font(base);
    boldFont.weight = TextFont::Bold;
    bold.insert(TextKey::Font, QVariant::fromValue(boldFont));
    TextAttributes italic = base;
    italic.insert(TextKey::Font, QVariant::fromValue(TextAttr::font(base)->withItalic(true)));
    const QStringList words = QString::fromUtf8("the quick brown fox jumps over lazy dog café "
                                                "naïve Привет 漢字 writing assistant template "
                                                "rich text paragraph <tag> & co")
                                  .split(u' ');
    AttributedText text;
    const auto block = [&](const QString& line, const TextAttributes& extra) {
        AttributedText piece(line + u'\n', base);
        piece.addAttributes(extra, piece.fullRange());
        text.append(piece);
    };
    for (int section = 0;; ++section) {
        block(QStringLiteral("Section %1").arg(section), {{TextKey::Heading, 2}});
        for (int paragraph = 0; paragraph < 4; ++paragraph) {
            for (int w = 0; w < 50; ++w) {
                const int kind = (section * 7 + paragraph * 3 + w) % 17;
                TextAttributes attributes = kind == 1 ? bold : kind == 2 ? italic : base;
                if (kind == 3)
                    attributes.insert(TextKey::Link,
                                      QUrl(QStringLiteral("https://example.com/%1").arg(w)));
                text.append(words[(section + paragraph + w) % words.size()] + u' ', attributes);
            }
            text.append(QStringLiteral("\n"), base);
        }
        for (int item = 0; item < 6; ++item) {
            const int level = 1 + item % 3;
            const QString marker = QStringList{"• ", "◦ ", "▪ "}[level - 1];
            block(marker + QStringLiteral("point %1 of the list").arg(item),
                  {{TextKey::ListLevel, level}, {TextKey::ListType, QStringLiteral("bullet")}});
        }
        for (int item = 1; item <= 3; ++item)
            block(QStringLiteral("%1. numbered step").arg(item),
                  {{TextKey::ListLevel, 1}, {TextKey::ListType, QStringLiteral("ordered")}});
        block(QStringLiteral("☐ a task to do"), {{TextKey::ListLevel, 1},
                                                 {TextKey::ListType, QStringLiteral("task")},
                                                 {TextKey::TaskItem, false}});
        block(QStringLiteral("A quoted line of text"), {{TextKey::BlockQuote, true}});
        block(QStringLiteral("if (a < b) return a;"), {{TextKey::CodeBlock, true}});
        if (section % 20 == 19 &&
            HTMLSerializer::serialize(text, DocumentAnnotations::extract(text)).toUtf8().size() >=
                targetHtmlBytes)
            break;
    }
    return text;
}

const AttributedText& document() {
    static const AttributedText text = makeDocument(1024 * 1024);
    return text;
}

const QByteArray& documentHtml() {
    static const QByteArray html =
        HTMLSerializer::serialize(document(), DocumentAnnotations::extract(document())).toUtf8();
    return html;
}

void BM_HtmlSerialize(benchmark::State& state) {
    const AttributedText& text = document();
    const DocumentAnnotations annotations = DocumentAnnotations::extract(text);
    qsizetype size = 0;
    for (auto _ : state) {
        QString html = HTMLSerializer::serialize(text, annotations);
        size = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(state.iterations() * documentHtml().size());
    state.counters["html_chars"] = double(size);
}
BENCHMARK(BM_HtmlSerialize)->Unit(benchmark::kMillisecond);

void BM_HtmlParse(benchmark::State& state) {
    const QByteArray& html = documentHtml();
    for (auto _ : state) {
        auto text = HTMLTreeConverter::convert(html);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * html.size());
    state.counters["html_bytes"] = double(html.size());
}
BENCHMARK(BM_HtmlParse)->Unit(benchmark::kMillisecond);

// What the web editor pays per edit for its plain body: the page's HTML of a template-sized
// document (about 5 kB) read and written in the plain form.
void BM_PlainBodyOfTemplateHtml(benchmark::State& state) {
    static const AttributedText text = document().mid(0, 2500);
    static const QString html = HTMLSerializer::serialize(text, DocumentAnnotations::extract(text));
    qsizetype size = 0;
    for (auto _ : state) {
        const auto body = PlainBody::ofHTML(html);
        size = body ? body->size() : 0;
        benchmark::DoNotOptimize(body);
    }
    state.counters["html_bytes"] = double(html.toUtf8().size());
    state.counters["body_chars"] = double(size);
}
BENCHMARK(BM_PlainBodyOfTemplateHtml)->Unit(benchmark::kMicrosecond);

// The plain-text writer alone, over the 1 MB document.
void BM_PlainTextOf(benchmark::State& state) {
    const AttributedText& text = document();
    for (auto _ : state) {
        QString plain = PlainText::of(text);
        benchmark::DoNotOptimize(plain);
    }
    state.counters["chars"] = double(text.length());
}
BENCHMARK(BM_PlainTextOf)->Unit(benchmark::kMillisecond);

// The floor: gumbo's own parse and destruction of the same bytes, nothing else.
void BM_GumboBareParse(benchmark::State& state) {
    const QByteArray& html = documentHtml();
    for (auto _ : state) {
        GumboOutput* output =
            gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), html.size());
        benchmark::DoNotOptimize(output);
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    state.SetBytesProcessed(state.iterations() * html.size());
}
BENCHMARK(BM_GumboBareParse)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration so the ratio to the floor can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // A plain run, or the median of repetitions.
        for (const Run& run : runs) {
            if (run.aggregate_name.empty() || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.times["BM_GumboBareParse"];
    const double parse = reporter.times["BM_HtmlParse"];
    if (floor > 0 && parse > 0)
        std::printf("HTML parse / gumbo bare parse: %.2f (%zu bytes)\n", parse / floor,
                    size_t(documentHtml().size()));
    benchmark::Shutdown();
    return 0;
}
