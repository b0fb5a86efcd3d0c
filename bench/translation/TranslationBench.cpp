// A 2,000-word formatted template translated from English to Spanish on the device, end to end
// (extraction to marker text, Apertium with the pipeline already running, reconstruction), against
// the floor of the same Apertium pipeline translating the template's bare words. Also the marker
// round trip alone (extract, then rebuild from the untouched marker text) and its two halves.
#include "editor/core/DocumentAnnotations.h"
#include "platform/log/SystemLog.h"
#include "platform/translation/ApertiumEngine.h"
#include "translation/AttributedStringReconstructor.h"
#include "translation/SegmentExtractor.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

using namespace penwick;

namespace {

TextAttributes fontAttributes(int weight, bool italic) {
    return {{TextKey::Font, QVariant::fromValue(TextFont{QString(), 13, weight, italic, false})}};
}

struct Template {
    AttributedText text;
    QByteArray annotations;
    qsizetype words = 0;
};

// Support replies as a team writes them: greetings, bold key facts, italic asides, links,
// mentions, emoji and soft line breaks, in paragraphs of about forty words.
Template makeTemplate(qsizetype targetWords) {
    const TextAttributes plain = fontAttributes(TextFont::Regular, false);
    const TextAttributes bold = fontAttributes(TextFont::Bold, false);
    const TextAttributes italic = fontAttributes(TextFont::Regular, true);
    TextAttributes link = plain;
    link.insert(TextKey::Link, QUrl(QStringLiteral("https://help.example.com/en-us/orders")));
    const QList<std::pair<QString, const TextAttributes*>> pieces = {
        {QStringLiteral("Thank you for your message about the order. "), &plain},
        {QStringLiteral("We will send the new invoice"), &bold},
        {QStringLiteral(" to your office tomorrow morning, "), &plain},
        {QStringLiteral("if the bank confirms the payment"), &italic},
        {QStringLiteral(". You can read more on our help page"), &plain},
        {QStringLiteral(" about orders"), &link},
        {QStringLiteral(" or write to "), &plain},
        {QStringLiteral("@Support"), &plain},
        {QStringLiteral(" at any time \U0001F600.\u2028The big dog sleeps in the green park "
                        "and the children play with the red ball.\n"),
         &plain},
    };
    Template t;
    DocumentAnnotations annotations;
    while (t.words < targetWords) {
        for (const auto& [text, attributes] : pieces) {
            if (text == u"@Support") {
                annotations.mentions.append(
                    {{t.text.length(), text.size()},
                     {QStringLiteral("team"), text, DocumentAnnotations::MentionType::user}});
            }
            t.text.append(text, *attributes);
            t.words += text.split(u' ', Qt::SkipEmptyParts).size();
        }
    }
    t.annotations = *annotations.encoded();
    return t;
}

const Template& sample() {
    static const Template t = makeTemplate(2000);
    return t;
}

ApertiumEngine& engine() {
    static ApertiumEngine e;
    return e;
}

const LanguagePair kPair{QStringLiteral("en"), QStringLiteral("es")};

std::map<std::string, double> g_means;

void record(benchmark::State& state) {
    state.counters["words"] = static_cast<double>(sample().words);
}

void BM_EndToEnd(benchmark::State& state) {
    const Template& t = sample();
    engine().translate(QStringLiteral("Warm up."), kPair);
    for (auto _ : state) {
        const ExtractionResult e =
            SegmentExtractor::extract(t.text, t.annotations, MarkerStyle::angleBracket);
        const QString translated = engine().translate(e.preparedText, kPair);
        benchmark::DoNotOptimize(AttributedStringReconstructor::reconstruct(translated, e));
    }
    record(state);
}
BENCHMARK(BM_EndToEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

// The floor: the same pipeline on the template's words alone, no markers, no rebuild.
void BM_ApertiumPlainText(benchmark::State& state) {
    const QString words = sample().text.string();
    engine().translate(QStringLiteral("Warm up."), kPair);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine().translate(words, kPair));
    }
    record(state);
}
BENCHMARK(BM_ApertiumPlainText)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MarkerRoundTrip(benchmark::State& state) {
    const Template& t = sample();
    for (auto _ : state) {
        const ExtractionResult e =
            SegmentExtractor::extract(t.text, t.annotations, MarkerStyle::angleBracket);
        benchmark::DoNotOptimize(AttributedStringReconstructor::reconstruct(e.preparedText, e));
    }
    record(state);
}
BENCHMARK(BM_MarkerRoundTrip)->Unit(benchmark::kMillisecond);

void BM_Extract(benchmark::State& state) {
    const Template& t = sample();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SegmentExtractor::extract(t.text, t.annotations, MarkerStyle::angleBracket));
    }
    record(state);
}
BENCHMARK(BM_Extract)->Unit(benchmark::kMillisecond);

void BM_Reconstruct(benchmark::State& state) {
    const Template& t = sample();
    const ExtractionResult e =
        SegmentExtractor::extract(t.text, t.annotations, MarkerStyle::angleBracket);
    for (auto _ : state) {
        benchmark::DoNotOptimize(AttributedStringReconstructor::reconstruct(e.preparedText, e));
    }
    record(state);
}
BENCHMARK(BM_Reconstruct)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's mean real time so main() can print the ratio to the floor.
class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            g_means[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    SystemLog::shared().setEchoEnabled(false);
    benchmark::Initialize(&argc, argv);
    Recorder reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto find = [](const char* prefix) {
        for (const auto& [name, mean] : g_means) {
            if (name.rfind(prefix, 0) == 0) {
                return mean;
            }
        }
        return 0.0;
    };
    const double floor = find("BM_ApertiumPlainText");
    if (floor > 0) {
        std::printf("end to end / Apertium on the bare words: %.2fx\n",
                    find("BM_EndToEnd") / floor);
    }
    return 0;
}
