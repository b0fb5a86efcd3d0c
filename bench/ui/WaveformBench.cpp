// One paint of the live waveform at its full history (400 levels) on a 300-pixel-wide canvas,
// the recording page's size; it runs 30 times a second while dictating, so it should stay well
// under a millisecond.
#include "kit/PWLiveAudioWaveform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace penwick;

namespace {

void BM_WaveformPaint400Samples300Wide(benchmark::State& state) {
    QList<float> samples;
    for (int i = 0; i < WaveformRules::maxStoredSamples; ++i)
        samples << float(0.2 * (1 + std::sin(i * 0.37)));
    const WaveformRules::Look look{QColor(0x38, 0x39, 0x3D), 2, 2, 2, 4};
    const QSizeF size(300, 32);
    QImage canvas(300, 32, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        WaveformRules::paint(painter, samples, size, look);
        painter.end();
        benchmark::DoNotOptimize(canvas.constBits());
    }
}
BENCHMARK(BM_WaveformPaint400Samples300Wide)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
