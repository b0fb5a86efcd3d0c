#include "foundation/SerialWorker.h"

#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

using namespace penwick;

namespace {

class SerialWorkerTest : public ::testing::Test {
protected:
    SerialWorkerTest() { scheduler.setRunsWorkersInline(false); }

    template <typename T> bool finish(const std::shared_ptr<test::TaskOutcome<T>>& outcome) {
        return scheduler.runPendingUntil([&] { return outcome->finished; });
    }

    VirtualScheduler scheduler;
    const std::thread::id mainThread = std::this_thread::get_id();
};

// Holds the worker at one item until released, so a test can line up work behind it.
struct Gate {
    std::promise<void> open;
    std::shared_future<void> opened = open.get_future().share();
    // Returns once the worker is held: nothing waits in its queue then.
    void hold(SerialWorker& worker) {
        auto entered = std::make_shared<std::promise<void>>();
        auto held = entered->get_future();
        worker.post([opened = opened, entered] {
            entered->set_value();
            opened.wait();
        });
        held.wait();
    }
};

Task<QList<int>> collect(SerialWorker& worker, std::vector<std::thread::id>& threads,
                         std::thread::id& resumedOn) {
    QList<int> values;
    for (int i = 0; i < 5; ++i) {
        auto step = [i, &threads] {
            threads.push_back(std::this_thread::get_id());
            return i * i;
        };
        values << co_await worker.run(step);
    }
    resumedOn = std::this_thread::get_id();
    co_return values;
}

TEST_F(SerialWorkerTest, WorkRunsInOrderOnItsOwnThreadAndItsValueComesBackHome) {
    SerialWorker worker(QStringLiteral("test"), scheduler);
    std::vector<std::thread::id> threads;
    std::thread::id resumedOn;
    auto outcome = test::start(collect(worker, threads, resumedOn));
    EXPECT_FALSE(outcome->finished) << "the value waits for the worker";
    ASSERT_TRUE(finish(outcome));
    EXPECT_EQ(*outcome->value, (QList<int>{0, 1, 4, 9, 16}));
    ASSERT_EQ(threads.size(), 5u);
    for (const auto& id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, mainThread);
    }
    EXPECT_EQ(resumedOn, mainThread);

    // Posted work keeps its place among awaited work.
    QList<int> order;
    for (int i = 0; i < 20; ++i) {
        worker.post([&order, i] { order << i; });
    }
    worker.waitUntilIdle();
    QList<int> expected;
    for (int i = 0; i < 20; ++i) {
        expected << i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(worker.runAndWait([] { return 7; }), 7);
}

// A worker that gathers a burst before running it still runs all of it, in order, and is not
// idle while it gathers.
TEST_F(SerialWorkerTest, AGatheringWorkerRunsTheWholeBurstInOrder) {
    SerialWorker worker(QStringLiteral("test"), scheduler,
                        {.gatheringDelay = std::chrono::milliseconds(2)});
    QList<int> order;
    QList<int> expected;
    for (int i = 0; i < 100; ++i) {
        worker.post([&order, i] { order << i; });
        expected << i;
    }
    worker.waitUntilIdle();
    EXPECT_EQ(order, expected);
}

TEST_F(SerialWorkerTest, AFailureReachesItsCallerAndLaterWorkStillRuns) {
    SerialWorker worker(QStringLiteral("test"), scheduler);
    auto failing = []() -> int {
        throw Error(QStringLiteral("test"), 3, QStringLiteral("disk full"));
    };
    auto outcome = test::start(worker.run(failing));
    ASSERT_TRUE(finish(outcome));
    const auto error = outcome->errorAs<Error>();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), 3);
    EXPECT_EQ(error->message(), QStringLiteral("disk full"));

    QString reported;
    setUnhandledTaskErrorHandler([&](const QString& description) { reported = description; });
    worker.post([] { throw Error(QStringLiteral("test"), 4, QStringLiteral("lost write")); });
    worker.waitUntilIdle();
    setUnhandledTaskErrorHandler({});
    EXPECT_TRUE(reported.contains(QStringLiteral("lost write"))) << "nobody awaits: reported";

    EXPECT_THROW(worker.runAndWait(failing), Error);
    auto after = test::start(worker.run([] { return 1; }));
    ASSERT_TRUE(finish(after));
    EXPECT_EQ(after->value, 1);
}

TEST_F(SerialWorkerTest, AFullQueueRefusesMoreWorkAtOnceAndKeepsWhatItHolds) {
    SerialWorker worker(QStringLiteral("test"), scheduler, {.capacity = 2});
    Gate gate;
    gate.hold(worker);
    QList<int> ran;
    worker.post([&ran] { ran << 1; });
    worker.post([&ran] { ran << 2; });
    try {
        worker.post([&ran] { ran << 3; });
        ADD_FAILURE() << "a third item fitted into a queue of two";
    } catch (const WorkerError& error) {
        EXPECT_EQ(error.code(), WorkerError::QueueFull);
    }
    auto refused = test::start(worker.run([] { return 4; }));
    ASSERT_TRUE(refused->finished) << "refused at once, not queued";
    EXPECT_TRUE(refused->failedWith<WorkerError>());

    gate.open.set_value();
    worker.waitUntilIdle();
    EXPECT_EQ(ran, (QList<int>{1, 2}));
}

TEST_F(SerialWorkerTest, ShuttingDownRunsWhatWasHandedOverAndRefusesNewWork) {
    auto worker = std::make_unique<SerialWorker>(QStringLiteral("test"), scheduler);
    Gate gate;
    gate.hold(*worker);
    QList<int> ran;
    for (int i = 0; i < 3; ++i) {
        worker->post([&ran, i] { ran << i; });
    }
    auto awaited = test::start(worker->run([] { return QStringLiteral("last"); }));
    // Another thread hands over work until the worker says it is stopping, then lets it go on:
    // the destructor must still run what it already holds.
    SerialWorker* raw = worker.get();
    std::thread opener([raw, &gate] {
        for (bool stopped = false; !stopped; std::this_thread::yield()) {
            try {
                raw->post([] {});
            } catch (const WorkerError& error) {
                stopped = error.code() == WorkerError::Stopped;
            }
        }
        gate.open.set_value();
    });
    worker.reset();
    opener.join();
    EXPECT_EQ(ran, (QList<int>{0, 1, 2}));
    ASSERT_TRUE(finish(awaited)) << "an awaited result outlives its worker";
    EXPECT_EQ(awaited->value, QStringLiteral("last"));
}

TEST(SerialWorkerInline, UnderAVirtualSchedulerWorkRunsAtOnceOnTheCallersThread) {
    VirtualScheduler scheduler;
    SerialWorker worker(QStringLiteral("inline"), scheduler);
    EXPECT_TRUE(worker.runsInline());
    std::thread::id ranOn;
    auto outcome = test::start(worker.run([&ranOn] {
        ranOn = std::this_thread::get_id();
        return 5;
    }));
    ASSERT_TRUE(outcome->finished);
    EXPECT_EQ(outcome->value, 5);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

} // namespace
