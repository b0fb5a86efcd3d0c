#include "foundation/Task.h"
#include "foundation/Error.h"
#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace std::chrono_literals;

TEST(Spawn, CapturesOutliveTheCallerAndFailuresAreReportedNotThrown) {
    VirtualScheduler s;
    QStringList reported;
    setUnhandledTaskErrorHandler([&](const QString& d) { reported << d; });
    int result = 0;
    {
        auto shared = std::make_shared<int>(41);
        spawn([&s, &result, shared]() -> Task<> {
            co_await s.sleep(1s);
            result = *shared + 1;
        });
        spawn([&s]() -> Task<> {
            co_await s.sleep(2s);
            throw Error(QStringLiteral("test"), 3, QStringLiteral("it failed"));
        });
        spawn([&s]() -> Task<> {
            CancellationSource source;
            source.cancel();
            co_await s.sleep(1s, source.token());
        });
    }
    s.advance(3s);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(reported, QStringList{QStringLiteral("test#3: it failed")})
        << "a cancelled task is not a failure";
    setUnhandledTaskErrorHandler({});
}

TEST(CancellationSource, ChildFollowsParentAndCallbacksRunOnce) {
    CancellationSource parent;
    CancellationSource child(parent.token());
    int calls = 0;
    child.token().onCancel([&] { ++calls; });
    parent.cancel();
    parent.cancel();
    EXPECT_TRUE(child.isCancelled());
    EXPECT_EQ(calls, 1);
    int late = 0;
    child.token().onCancel([&] { ++late; });
    EXPECT_EQ(late, 1) << "registering on a cancelled token runs at once";
    EXPECT_FALSE(CancellationToken::none().isCancelled());
}
