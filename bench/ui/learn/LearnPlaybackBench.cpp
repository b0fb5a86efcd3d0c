// Learn's media timings on the built-in lesson videos (run under xvfb-run; offscreen when no
// display is set):
// - a click on a lesson's play button until the first video frame is painted, goal 250 ms;
// - the three poster frames at 3.0 s, one after another as the overlay makes them, goal 400 ms.
// Each repetition is one cold measurement; the median of 10 is the figure.
#include "foundation/QtScheduler.h"
#include "ui/learn/LearnLessonPlayerView.h"
#include "ui/learn/LessonMediaPlayback.h"
#include "ui/learn/LessonPlayerViewModel.h"
#include "ui/learn/LessonPosterSource.h"
#include "ui/learn/PWLessonVideoPlayerView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <benchmark/benchmark.h>

#include <functional>

using namespace penwick;

namespace {

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

void BM_ClickPlayToFirstFramePainted(benchmark::State& state) {
    const LearnLesson lesson = LearnLesson::catalogue()[0];
    for (auto _ : state) {
        LessonPlayerViewModel::Inputs inputs;
        inputs.lesson = lesson;
        LessonPlayerViewModel model(std::move(inputs), nullptr, LessonMediaPlayback::factory(),
                                    QStringLiteral(":/lessons"));
        LearnLessonPlayerView view(&model);
        view.resize(860, 580);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        QWidget* play = view.videoArea()->playButton();
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
        const bool painted = waitUntil(
            [&] {
                auto* video = view.videoArea()->videoView();
                return video && video->framesPainted() > 0;
            },
            5000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!painted) {
            state.SkipWithError("no frame was painted");
            return;
        }
        state.SetIterationTime(seconds);
        model.handleDisappear();
    }
}
BENCHMARK(BM_ClickPlayToFirstFramePainted)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_ThreePostersInTurn(benchmark::State& state) {
    QtScheduler scheduler;
    for (auto _ : state) {
        LessonMediaPosterSource posters(scheduler);
        int made = 0;
        bool failed = false;
        QElapsedTimer timer;
        timer.start();
        std::function<void(std::size_t)> next = [&](std::size_t i) {
            const auto& lessons = LearnLesson::catalogue();
            if (i >= lessons.size()) {
                return;
            }
            posters.posterFrame(lessons[i], lessons[i].videoUrl(), 3.0,
                                [&, i](std::optional<QImage> image) {
                                    failed = failed || !image;
                                    ++made;
                                    next(i + 1);
                                });
        };
        next(0);
        waitUntil([&] { return made == 3; }, 20000);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (failed || made != 3) {
            state.SkipWithError("a poster was not made");
            return;
        }
    }
}
BENCHMARK(BM_ThreePostersInTurn)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    qputenv("QT_FFMPEG_DEBUG", "0");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
