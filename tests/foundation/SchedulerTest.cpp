#include "foundation/QtScheduler.h"
#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace penwick;
using namespace std::chrono_literals;

TEST(VirtualScheduler, RunsCallbacksInDueOrderThenPostingOrder) {
    VirtualScheduler s;
    std::vector<std::string> order;
    s.postAfter(3s, [&] { order.push_back("c@3"); });
    s.postAfter(1s, [&] { order.push_back("a@1"); });
    s.postAfter(1s, [&] { order.push_back("b@1"); });
    s.post([&] { order.push_back("now"); });

    s.advance(2s);
    EXPECT_EQ(order, (std::vector<std::string>{"now", "a@1", "b@1"}));
    s.advance(1s);
    EXPECT_EQ(order.back(), "c@3");
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(VirtualScheduler, CallbackSeesItsOwnDueTimeAndCanScheduleWithinTheSameAdvance) {
    VirtualScheduler s;
    const auto start = s.now();
    std::vector<Duration> seen;
    s.postAfter(1s, [&] {
        seen.push_back(s.now() - start);
        s.postAfter(1s, [&] { seen.push_back(s.now() - start); });
    });
    s.advance(5s);
    EXPECT_EQ(seen, (std::vector<Duration>{1s, 2s}));
    EXPECT_EQ(s.now() - start, Duration(5s));
}

TEST(VirtualScheduler, CancelledCallbackNeverRunsAndWallClockFollowsTime) {
    VirtualScheduler s;
    bool ran = false;
    const auto id = s.postAfter(1s, [&] { ran = true; });
    s.cancel(id);
    s.cancel(9999); // unknown ids are ignored
    const auto wallBefore = s.currentDateTime();
    s.advance(90s);
    EXPECT_FALSE(ran);
    EXPECT_EQ(wallBefore.secsTo(s.currentDateTime()), 90);
}

TEST(SchedulerSeconds, ConvertsAndSaturatesInsteadOfOverflowing) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, Duration>> table = {
        {1.5, 1500ms},
        {-2, -2s},
        {9.2e9, Duration(9'200'000'000'000'000'000)},
        {9.3e9, Duration::max()},
        {1e300, Duration::max()},
        {inf, Duration::max()},
        {-9.3e9, Duration::min()},
        {-inf, Duration::min()},
        {std::nan(""), Duration::zero()},
    };
    for (const auto& [value, expected] : table) {
        EXPECT_EQ(seconds(value), expected) << value;
    }
}

TEST(VirtualScheduler, DelaysBeyondTheClockNeverComeDue) {
    VirtualScheduler s;
    std::vector<std::string> ran;
    s.postAfter(seconds(1e10), [&] { ran.push_back("1e10 s"); });
    s.postAfter(Duration::max(), [&] { ran.push_back("max"); });
    s.postAfter(seconds(3e9), [&] { ran.push_back("3e9 s"); });
    s.advance(std::chrono::hours(24 * 365 * 50));
    EXPECT_TRUE(ran.empty());
    s.advance(Duration::max());
    EXPECT_EQ(ran, (std::vector<std::string>{"3e9 s", "1e10 s", "max"}));
}

TEST(VirtualScheduler, RunUntilIdleStopsASelfReschedulingTimer) {
    VirtualScheduler s;
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        s.postAfter(1s, tick);
    };
    s.post(tick);
    s.runUntilIdle(50);
    EXPECT_EQ(ticks, 50);
}

namespace {
Task<int> sleepThenReturn(Scheduler& s, Duration d, CancellationToken token, int value) {
    co_await s.sleep(d, token);
    co_return value;
}
} // namespace

TEST(SchedulerSleep, ResumesAtTheDeadlineOrFailsWhenCancelled) {
    VirtualScheduler s;
    auto plain = test::start(sleepThenReturn(s, 10s, {}, 7));
    CancellationSource source;
    auto cancelled = test::start(sleepThenReturn(s, 10s, source.token(), 8));

    s.advance(9s);
    EXPECT_FALSE(plain->finished);
    source.cancel();
    s.runPending();
    ASSERT_TRUE(cancelled->finished);
    EXPECT_TRUE(cancelled->failedWith<CancelledError>());

    s.advance(1s);
    ASSERT_TRUE(plain->finished);
    EXPECT_EQ(plain->value, 7);
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST(SchedulerSleep, AlreadyCancelledTokenFailsWithoutWaiting) {
    VirtualScheduler s;
    CancellationSource source;
    source.cancel();
    auto outcome = test::start(sleepThenReturn(s, 10s, source.token(), 1));
    EXPECT_TRUE(outcome->finished);
    EXPECT_TRUE(outcome->failedWith<CancelledError>());
}

TEST(QtScheduler, RunsPostedWorkOnTheEventLoopAndHonoursCancel) {
    QtScheduler s;
    std::vector<int> order;
    s.post([&] { order.push_back(1); });
    const auto dropped = s.post([&] { order.push_back(99); });
    s.post([&] { order.push_back(2); });
    s.cancel(dropped);

    // Work posted from another thread still runs on the scheduler's thread.
    Qt::HANDLE ranOn = nullptr;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { s.post([&] { ranOn = QThread::currentThreadId(); }); }));
    worker->start();
    worker->wait();

    for (int i = 0; i < 50 && (order.size() < 2 || !ranOn); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, QThread::currentThreadId());
}

TEST(QtScheduler, ArmsLongDelaysInLegsThatQTimerCanHold) {
    using std::chrono::milliseconds;
    const std::vector<std::pair<Duration, milliseconds>> table = {
        {Duration::zero(), 0ms},
        {-5s, 0ms},
        {1ns, 1ms},
        {1500us, 2ms},
        {QtScheduler::kLongestArm - 1ms, QtScheduler::kLongestArm - 1ms},
        {std::chrono::hours(24 * 30), QtScheduler::kLongestArm},
        {Duration::max(), QtScheduler::kLongestArm},
    };
    for (const auto& [remaining, expected] : table) {
        EXPECT_EQ(QtScheduler::armInterval(remaining), expected) << remaining.count();
    }

    // 30 days does not fit an int of milliseconds; 2^32 + 1 ms wraps to 1 ms.
    QtScheduler s;
    bool ran = false;
    const auto month = s.postAfter(std::chrono::hours(24 * 30), [&] { ran = true; });
    const auto wrapping = s.postAfter(milliseconds((1LL << 32) + 1), [&] { ran = true; });
    const auto never = s.postAfter(Duration::max(), [&] { ran = true; });
    const QList<QTimer*> timers = s.findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 3);
    for (const QTimer* timer : timers) {
        EXPECT_TRUE(timer->isActive());
        EXPECT_GT(timer->remainingTime(), 23 * 3600 * 1000);
    }
    for (const auto id : {month, wrapping, never}) {
        s.cancel(id);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(QtScheduler, ALongDelayRunsOnlyOnceAllItsLegsHavePassed) {
    QtScheduler s;
    s.setLongestArmForTesting(2ms);
    const MonoTime start = s.now();
    const Duration delay = 12ms;
    QEventLoop loop;
    std::optional<Duration> ranAfter;
    s.postAfter(delay, [&] {
        ranAfter = s.now() - start;
        loop.quit();
    });
    QTimer::singleShot(10s, &loop, &QEventLoop::quit); // only a failure waits this long
    loop.exec();
    ASSERT_TRUE(ranAfter.has_value());
    EXPECT_GE(*ranAfter, delay);
}

TEST(QtScheduler, MainSchedulerBelongsToTheMainThreadWhoeverAsksFirst) {
    QProcess probe;
    probe.start(QStringLiteral(PENWICK_MAIN_SCHEDULER_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_EQ(out.trimmed(), "ran on the main thread 4, elsewhere 0")
        << probe.readAllStandardError().toStdString();
    EXPECT_EQ(probe.exitCode(), 0);
}
