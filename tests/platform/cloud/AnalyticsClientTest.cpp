#include "platform/cloud/AnalyticsClient.h"

#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace penwick::test {
namespace {

// Takes batches; answers at once, or holds the answer until the test releases it.
class FakeSink final : public AnalyticsSink {
public:
    void upload(const QJsonArray& batch, std::function<void(bool)> done) override {
        batches.push_back(batch);
        if (deferred)
            pending = std::move(done);
        else
            done(succeed);
    }
    void release(bool ok) {
        auto done = std::move(pending);
        pending = nullptr;
        done(ok);
    }
    QStringList eventTypes(std::size_t batch) const {
        QStringList types;
        for (const QJsonValue& v : batches.at(batch))
            types << v.toObject()["event_type"].toString();
        return types;
    }

    std::vector<QJsonArray> batches;
    bool succeed = true;
    bool deferred = false;
    std::function<void(bool)> pending;
};

class AnalyticsClientTest : public ::testing::Test {
protected:
    static AnalyticsClientSettings withoutLifecycle() {
        AnalyticsClientSettings settings;
        settings.trackAppLifecycle = false;
        return settings;
    }

    AnalyticsClient& client(AnalyticsClientSettings settings = withoutLifecycle()) {
        auto owned = std::make_unique<FakeSink>();
        sink = owned.get();
        m_client = std::make_unique<AnalyticsClient>(settings, std::move(owned), scheduler,
                                                     scheduler, &defaults);
        return *m_client;
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    FakeSink* sink = nullptr;
    std::unique_ptr<AnalyticsClient> m_client;
};

TEST_F(AnalyticsClientTest, UploadsWhenThirtyAreQueuedOrThirtySecondsHavePassed) {
    auto& c = client();
    c.track("First", QVariantMap{{"n", 1}});
    EXPECT_TRUE(sink->batches.empty());
    scheduler.advanceSeconds(29.9);
    EXPECT_TRUE(sink->batches.empty());
    scheduler.advanceSeconds(0.1);
    ASSERT_EQ(sink->batches.size(), 1u);
    EXPECT_EQ(sink->eventTypes(0), QStringList({"session_start", "First"}));
    EXPECT_EQ(sink->batches[0][1].toObject()["event_properties"].toObject()["n"].toInt(), 1);

    for (int i = 0; i < 29; ++i)
        c.track(QStringLiteral("E%1").arg(i), std::nullopt);
    EXPECT_EQ(sink->batches.size(), 1u);
    c.track("E29", std::nullopt);
    ASSERT_EQ(sink->batches.size(), 2u);
    EXPECT_EQ(sink->batches[1].size(), 30);
    EXPECT_FALSE(sink->batches[1][0].toObject().contains("event_properties"));
    EXPECT_EQ(c.queuedCount(), 0u);
}

TEST_F(AnalyticsClientTest, APauseOfFiveMinutesStartsANewSession) {
    auto& c = client();
    c.track("A", std::nullopt);
    const qint64 first = c.sessionId();
    scheduler.advanceSeconds(299);
    c.track("B", std::nullopt);
    EXPECT_EQ(c.sessionId(), first);
    scheduler.advanceSeconds(300);
    c.track("C", std::nullopt);
    EXPECT_NE(c.sessionId(), first);
    c.flush();
    QStringList types;
    for (std::size_t b = 0; b < sink->batches.size(); ++b)
        types += sink->eventTypes(b);
    EXPECT_EQ(types, QStringList({"session_start", "A", "B", "session_end", "session_start", "C"}));
    const QJsonObject end = sink->batches.back()[0].toObject();
    EXPECT_EQ(end["event_type"].toString(), "session_end");
    EXPECT_EQ(end["session_id"].toInteger(), first);
}

TEST_F(AnalyticsClientTest, AFailingBatchIsRetriedSixTimesThenGivenUp) {
    auto& c = client();
    sink->succeed = false;
    c.track("Lost", std::nullopt);
    c.flush();
    for (int i = 0; i < 10; ++i)
        scheduler.advanceSeconds(30);
    EXPECT_EQ(sink->batches.size(), 7u) << "one attempt and six retries";
    EXPECT_EQ(sink->eventTypes(6), QStringList({"session_start", "Lost"}));

    sink->succeed = true;
    c.track("Kept", std::nullopt);
    c.flush();
    // Five minutes of failed retries ended the session.
    EXPECT_EQ(sink->eventTypes(7), QStringList({"session_end", "session_start", "Kept"}));
}

TEST_F(AnalyticsClientTest, FlushDuringAnUploadRunsAfterItAndDrainsTheQueue) {
    auto& c = client();
    sink->deferred = true;
    c.track("One", std::nullopt);
    c.flush();
    c.track("Two", std::nullopt);
    c.flush();
    EXPECT_EQ(sink->batches.size(), 1u);
    sink->release(true);
    ASSERT_EQ(sink->batches.size(), 2u);
    EXPECT_EQ(sink->eventTypes(1), QStringList({"Two"}));
}

TEST_F(AnalyticsClientTest, UserAndDeviceIdsFollowIdentifyAndReset) {
    auto& c = client();
    const QString device = c.deviceId();
    EXPECT_EQ(defaults.stringValue("analyticsDeviceId"), device);
    c.setUserId("user-1");
    c.track("Signed", std::nullopt);
    c.identify({{UserPropertyOperation::Kind::set, "email", QString("a@b.c")},
                {UserPropertyOperation::Kind::setOnce, "signup_date", QString("2026-01-05")}});
    c.reset();
    c.track("Anonymous", std::nullopt);
    c.flush();
    const QJsonArray batch = sink->batches[0];
    EXPECT_EQ(batch[1].toObject()["user_id"].toString(), "user-1");
    EXPECT_EQ(batch[1].toObject()["device_id"].toString(), device);
    const QJsonObject props = batch[2].toObject()["user_properties"].toObject();
    EXPECT_EQ(props["$set"].toObject()["email"].toString(), "a@b.c");
    EXPECT_EQ(props["$setOnce"].toObject()["signup_date"].toString(), "2026-01-05");
    EXPECT_FALSE(batch[3].toObject().contains("user_id"));
    EXPECT_NE(batch[3].toObject()["device_id"].toString(), device);

    // A new client of the same storage keeps the device id.
    const QString current = c.deviceId();
    EXPECT_EQ(client().deviceId(), current);
}

TEST_F(AnalyticsClientTest, StartsReportInstallUpdateAndOpen) {
    AnalyticsClientSettings settings;
    settings.appVersion = "1.0";
    client(settings).flush();
    EXPECT_EQ(sink->eventTypes(0),
              QStringList({"session_start", "application_installed", "application_opened"}));
    client(settings).flush();
    EXPECT_EQ(sink->eventTypes(0), QStringList({"session_start", "application_opened"}));
    settings.appVersion = "1.1";
    client(settings).flush();
    ASSERT_EQ(sink->batches.size(), 1u) << "each client writes to its own sink";
    EXPECT_EQ(sink->eventTypes(0),
              QStringList({"session_start", "application_updated", "application_opened"}));
    EXPECT_EQ(sink->batches[0][1]
                  .toObject()["event_properties"]
                  .toObject()["previous_version"]
                  .toString(),
              "1.0");
    EXPECT_EQ(defaults.stringValue("analyticsAppVersion"), QStringLiteral("1.1"));
}

TEST_F(AnalyticsClientTest, OptedOutClientQueuesNothing) {
    AnalyticsClientSettings settings = withoutLifecycle();
    settings.optOut = true;
    auto& c = client(settings);
    c.track("X", std::nullopt);
    c.flush();
    EXPECT_TRUE(sink->batches.empty());
}

} // namespace
} // namespace penwick::test
