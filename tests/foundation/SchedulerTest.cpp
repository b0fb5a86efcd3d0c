#include "foundation/QtScheduler.h"
#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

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
    std::unique_ptr<QThread> worker(QThread::create([&] {
        s.post([&] { ranOn = QThread::currentThreadId(); });
    }));
    worker->start();
    worker->wait();

    for (int i = 0; i < 50 && (order.size() < 2 || !ranOn); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, QThread::currentThreadId());
}
