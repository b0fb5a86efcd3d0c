// Timing goals of voice capture: one spectrum job well under the 85 ms a 4096-frame block lasts
// at 48 kHz (goal < 0.2 ms), AAC encoding at least 20 times faster than real time, and trimming
// the silences out of a 300-second chunk in under 2 seconds.

#include "platform/audio/AacFileEncoder.h"
#include "voice/AudioLevels.h"
#include "voice/SilenceTrimmer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace penwick;

namespace {

constexpr int kRate = 48000;

// Tone with a slow tremolo, speech-loud.
std::vector<float> voiceLike(qint64 frames, qint64 from = 0) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (qint64 i = 0; i < frames; ++i) {
        const double t = double(from + i) / kRate;
        out[std::size_t(i)] = float(0.3 * std::sin(2 * std::numbers::pi * 180 * t) *
                                        (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 4 * t)) +
                                    0.1 * std::sin(2 * std::numbers::pi * 1100 * t));
    }
    return out;
}

void BM_SpectrumJob(benchmark::State& state) {
    const SpectrumAnalyzer analyzer;
    const std::vector<float> block = voiceLike(AudioLevels::kBlockFrames);
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyzer.analyze(block.data(), qsizetype(block.size()), kRate));
    }
}
BENCHMARK(BM_SpectrumJob)->Unit(benchmark::kMicrosecond);

// Ten seconds of audio per iteration, written as the recorder writes it: 4096-frame blocks.
void BM_EncodeTenSeconds(benchmark::State& state) {
    QTemporaryDir dir;
    const std::vector<float> audio = voiceLike(10 * kRate);
    for (auto _ : state) {
        AacFileEncoder encoder(dir.path() + "/bench.m4a", kRate);
        for (std::size_t at = 0; at < audio.size(); at += AudioLevels::kBlockFrames) {
            const std::size_t n =
                std::min<std::size_t>(AudioLevels::kBlockFrames, audio.size() - at);
            encoder.write(audio.data() + at, qsizetype(n));
        }
        encoder.finish();
    }
    // Seconds of audio per second of encoding.
    state.counters["realtime_x"] =
        benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EncodeTenSeconds)->Unit(benchmark::kMillisecond);

// A 300-second chunk of speech in 20-second stretches with a 3-second pause after each.
void BM_TrimChunk300s(benchmark::State& state) {
    constexpr qint64 kFrames = 300LL * kRate;
    std::vector<float> audio = voiceLike(kFrames);
    QList<AmplitudeEntry> log;
    for (qint64 at = 0; at < kFrames; at += AudioLevels::kBlockFrames) {
        const qint64 n = std::min<qint64>(AudioLevels::kBlockFrames, kFrames - at);
        const bool pause = (at / kRate) % 23 >= 20;
        if (pause) {
            std::fill_n(audio.begin() + at, n, 0.0F);
        }
        log.append({at, n, pause ? 0.0F : 0.5F});
    }
    QTemporaryDir dir;
    const QString path = dir.path() + "/chunk.m4a";
    {
        AacFileEncoder encoder(path, kRate);
        encoder.write(audio.data(), qsizetype(audio.size()));
        encoder.finish();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        const auto result = SilenceTrimmer::trim(bytes, log, kRate, 0.025F, 1.5, 0.4);
        benchmark::DoNotOptimize(result.data.size());
        state.counters["kept_s"] = double(result.trimmedFrames) / kRate;
    }
}
BENCHMARK(BM_TrimChunk300s)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
