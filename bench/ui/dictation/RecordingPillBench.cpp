// The recording pill on screen for a few seconds of wall time, with the level and the elapsed
// time written every 0.05 s as a recording writes them: the share of one core this process
// spends (repainting the pill, its waveform and timer). Goal: at most 2 %. Run it on an X server
// (xvfb-run); the server's own drawing is not counted.
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "ui/dictation/PWTranscribePanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

using namespace penwick;

namespace {

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_RecordingPillCpuShare(benchmark::State& bench) {
    QtScheduler scheduler;
    UserDefaults defaults;
    for (auto _ : bench) {
        TranscribeState state(scheduler);
        PWTranscribePanel panel({scheduler, defaults, [] { return false; }}, state, std::nullopt);
        panel.showCentered(0.78);
        runFor(500); // the fade-in and first paints are not the steady cost
        double elapsed = 0;
        int tick = 0;
        QTimer levels;
        levels.setTimerType(Qt::PreciseTimer);
        QObject::connect(&levels, &QTimer::timeout, [&] {
            ++tick;
            elapsed += 0.05;
            state.setAmplitude(float(0.15 + 0.1 * std::sin(tick * 0.7)));
            state.setTotalDuration(elapsed);
        });
        levels.start(50);
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(5000);
        const double cpu = processCpuSeconds() - cpuBefore;
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        levels.stop();
        bench.counters["cpu_share_percent"] = 100.0 * cpu / seconds;
        bench.counters["updates_per_s"] = tick / seconds;
        panel.shutDown();
        panel.hide();
    }
}
BENCHMARK(BM_RecordingPillCpuShare)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
