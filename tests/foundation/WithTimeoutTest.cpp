#include "foundation/WithTimeout.h"
#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

class OperationFailed : public Error {
public:
    OperationFailed() : Error(QStringLiteral("test"), 42, QStringLiteral("boom")) {}
};

struct Fixture : ::testing::Test {
    VirtualScheduler s;
    bool operationSawCancel = false;
    bool operationFinished = false;

    // Finishes after `d`; honours cancellation only when asked to.
    Task<int> operation(Duration d, bool honourCancel, CancellationToken token, bool fail = false) {
        if (honourCancel) {
            try {
                co_await s.sleep(d, token);
            } catch (const CancelledError&) {
                operationSawCancel = true;
                throw;
            }
        } else {
            co_await s.sleep(d);
            operationSawCancel = token.isCancelled();
        }
        operationFinished = true;
        if (fail) {
            throw OperationFailed();
        }
        co_return 5;
    }
};

} // namespace

TEST_F(Fixture, ValueFirstReturnsTheValueAndCancelsTheTimer) {
    auto out = test::start(
        withTimeout(s, 30, [&](CancellationToken t) { return operation(1s, true, t); }));
    s.advance(1s);
    ASSERT_TRUE(out->finished);
    EXPECT_EQ(out->value, 5);
    EXPECT_EQ(s.pendingCount(), 0u);
}

TEST_F(Fixture, OperationErrorPassesThroughUnwrapped) {
    auto out = test::start(withTimeout(
        s, 30, [&](CancellationToken t) { return operation(1s, true, t, /*fail=*/true); }));
    s.advance(1s);
    ASSERT_TRUE(out->finished);
    auto error = out->errorAs<OperationFailed>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 42);
}

TEST_F(Fixture, DeadlineFirstFailsAtTheDeadlineEvenWhenTheOperationIgnoresCancel) {
    auto out = test::start(withTimeout(
        s, 30, [&](CancellationToken t) { return operation(40s, /*honourCancel=*/false, t); }));
    s.advance(29s);
    EXPECT_FALSE(out->finished);
    s.advance(1s);
    ASSERT_TRUE(out->finished) << "the caller must not wait for an operation that ignores cancel";
    auto error = out->errorAs<TimeoutError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->seconds(), 30);
    EXPECT_EQ(error->userMessage(), QStringLiteral("Operation timed out after 30s."));

    // The late value is dropped; the operation was told to stop.
    s.advance(10s);
    EXPECT_TRUE(operationFinished);
    EXPECT_TRUE(operationSawCancel);
    EXPECT_TRUE(out->errorAs<TimeoutError>());
}

TEST_F(Fixture, OperationThatNeverFinishesTimesOutAndIsCancelled) {
    auto out = test::start(withTimeout(
        s, 0.5, [&](CancellationToken t) { return operation(std::chrono::hours(1000), true, t); }));
    s.advance(499ms);
    EXPECT_FALSE(out->finished);
    s.advance(1ms);
    ASSERT_TRUE(out->finished);
    EXPECT_EQ(out->errorAs<TimeoutError>()->userMessage(),
              QStringLiteral("Operation timed out after 0s."));
    s.runPending();
    EXPECT_TRUE(operationSawCancel);
}

TEST_F(Fixture, CallerCancellationEndsWithCancelledErrorAndStopsTheOperation) {
    CancellationSource caller;
    auto out = test::start(withTimeout(
        s, 30, [&](CancellationToken t) { return operation(10s, true, t); }, caller.token()));
    s.advance(2s);
    caller.cancel();
    s.runPending();
    ASSERT_TRUE(out->finished);
    EXPECT_TRUE(out->failedWith<CancelledError>());
    EXPECT_TRUE(operationSawCancel);
    s.advance(60s);
    EXPECT_FALSE(out->failedWith<TimeoutError>());
}

// A condition nothing signals: true as soon as a turn finds it, false at the limit or once the
// waiter is gone, and `done` is not asked after that.
TEST_F(Fixture, PollUntilEndsWhenTheConditionHoldsTheLimitPassesOrTheWaiterIsGone) {
    bool ready = true;
    EXPECT_TRUE(test::start(pollUntil(
                                s, [&] { return ready; }, 100ms))
                    ->value.value_or(false))
        << "at once, with no turn";

    ready = false;
    auto late = test::start(pollUntil(
        s, [&] { return ready; }, 100ms));
    s.advance(40ms);
    EXPECT_FALSE(late->finished);
    ready = true;
    s.advance(1ms);
    ASSERT_TRUE(late->finished);
    EXPECT_TRUE(*late->value);

    ready = false;
    auto never = test::start(pollUntil(
        s, [&] { return ready; }, 100ms));
    s.advance(99ms);
    EXPECT_FALSE(never->finished);
    s.advance(1ms);
    ASSERT_TRUE(never->finished);
    EXPECT_FALSE(*never->value);

    bool alive = true;
    int asked = 0;
    auto gone = test::start(pollUntil(
        s, [&] { return ++asked, false; }, 100ms, [&] { return alive; }));
    s.advance(5ms);
    alive = false;
    const int before = asked;
    s.advance(1ms);
    ASSERT_TRUE(gone->finished);
    EXPECT_FALSE(*gone->value);
    EXPECT_EQ(asked, before);
}

TEST(TimeoutErrorText, TruncatesTowardZero) {
    const std::vector<std::pair<double, QString>> cases = {
        {30, QStringLiteral("Operation timed out after 30s.")},
        {2.9, QStringLiteral("Operation timed out after 2s.")},
        {0.5, QStringLiteral("Operation timed out after 0s.")},
        {-1.7, QStringLiteral("Operation timed out after -1s.")},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(TimeoutError(value).userMessage(), text) << value;
    }
}
