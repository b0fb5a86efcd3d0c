// Reading and writing about 1 MB of Markdown, the size of a long pasted document, against the
// floor of cmark parsing the same bytes into its tree (no rendering). The ratios are printed
// after the table: each converter's time over cmark's.
#include "editor/core/DocumentAnnotations.h"
#include "editor/interchange/MarkdownInterpreter.h"
#include "editor/interchange/MarkdownSerializer.h"
#include "platform/log/SystemLog.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <cmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace penwick;

namespace {

// Notes as people paste them: headings, prose with inline marks and links, bullet, numbered
// and task items, quotes, fenced code, and some text beyond the Basic Multilingual Plane.
QByteArray makeMarkdown(qsizetype targetBytes) {
    const QStringList blocks{
        QStringLiteral("# Section %1"),
        QStringLiteral("Plain prose about the plan with **bold words**, *a few italic ones*, "
                       "~~struck~~ text, `inline code` and a [link](https://example.com/%1)."),
        QStringLiteral("- a bullet item with **emphasis**"),
        QStringLiteral("- [ ] an open task"),
        QStringLiteral("- [x] a finished task"),
        QStringLiteral("%1. a numbered item"),
        QStringLiteral("> a quoted line with *italic* words 😀 𝄞"),
        QStringLiteral("```\nlet value = %1\nprint(value * 2)\n```"),
        QStringLiteral("## Subsection with [mail](mailto:team@example.com)"),
        QStringLiteral("Unicode: café, Привет, 漢字 and a bare [site](example.org)."),
        QString()};
    QByteArray bytes;
    // Only the blocks with a place for it take the number: arg() warns about the others.
    for (int i = 0; bytes.size() < targetBytes; ++i) {
        const QString& block = blocks[i % blocks.size()];
        bytes += ((block.contains(QLatin1String("%1")) ? block.arg(i) : block) + u'\n').toUtf8();
    }
    return bytes;
}

const QByteArray& markdownBytes() {
    static const QByteArray bytes = makeMarkdown(1024 * 1024);
    return bytes;
}

const QString& markdown() {
    static const QString text = QString::fromUtf8(markdownBytes());
    return text;
}

void BM_CmarkParse(benchmark::State& state) {
    const QByteArray& bytes = markdownBytes();
    for (auto _ : state) {
        cmark_node* document =
            cmark_parse_document(bytes.constData(), size_t(bytes.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CmarkParse)->Unit(benchmark::kMillisecond);

// Includes decoding the UTF-8 bytes, which a paste has already done.
void BM_MarkdownInterpret(benchmark::State& state) {
    const QByteArray& bytes = markdownBytes();
    for (auto _ : state) {
        auto text = MarkdownInterpreter::interpret(QString::fromUtf8(bytes));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MarkdownInterpret)->Unit(benchmark::kMillisecond);

// Includes encoding the result as UTF-8; the annotations are read once beforehand, as the
// editor keeps them.
void BM_MarkdownSerialize(benchmark::State& state) {
    const AttributedText text = *MarkdownInterpreter::interpret(markdown());
    const DocumentAnnotations annotations = DocumentAnnotations::extract(text);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = MarkdownSerializer::serialize(text, annotations).toUtf8();
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["runs"] = double(text.runCount());
}
BENCHMARK(BM_MarkdownSerialize)->Unit(benchmark::kMillisecond);

// The longest paste, one line of openers that never close: the scan must stay linear.
void BM_MarkdownUnclosedBrackets(benchmark::State& state) {
    const QString line = QStringLiteral("[a](").repeated(125000) + QStringLiteral("\n# end");
    for (auto _ : state) {
        auto text = MarkdownInterpreter::interpret(line);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_MarkdownUnclosedBrackets)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean real time so main() can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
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
    std::printf("Markdown: %lld bytes\n", static_cast<long long>(markdownBytes().size()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto floor = reporter.times.find("BM_CmarkParse");
    if (floor != reporter.times.end() && floor->second > 0) {
        for (const char* name : {"BM_MarkdownInterpret", "BM_MarkdownSerialize"}) {
            if (const auto it = reporter.times.find(name); it != reporter.times.end())
                std::printf("%s / cmark parse: %.2fx\n", name, it->second / floor->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
