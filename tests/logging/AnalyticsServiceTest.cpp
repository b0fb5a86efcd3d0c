#include "LogFixture.h"

#include "logging/AnalyticsService.h"
#include "logging/LoggingAssembly.h"

namespace penwick::test {
namespace {

struct ClientCalls {
    std::vector<std::pair<QString, std::optional<QVariantMap>>> tracked;
    std::vector<std::vector<UserPropertyOperation>> identified;
    QStringList userIds;
    int flushes = 0;
    int resets = 0;
};

class RecordingClient final : public AnalyticsClientProtocol {
public:
    explicit RecordingClient(ClientCalls& calls) : m_calls(calls) {}
    void track(const QString& name, const std::optional<QVariantMap>& properties) override {
        m_calls.tracked.emplace_back(name, properties);
    }
    void flush() override { ++m_calls.flushes; }
    void setUserId(const QString& userId) override { m_calls.userIds << userId; }
    void identify(const std::vector<UserPropertyOperation>& operations) override {
        m_calls.identified.push_back(operations);
    }
    void reset() override { ++m_calls.resets; }

private:
    ClientCalls& m_calls;
};

class AnalyticsServiceTest : public LogFixture {
protected:
    UserDefaults defaults;
    LoggingAssembly telemetry{
        {defaults,
         [this](const AnalyticsClientSettings& s) -> std::unique_ptr<AnalyticsClientProtocol> {
             settings = s;
             ++clientsCreated;
             return std::make_unique<RecordingClient>(calls);
         },
         {}}};
    std::shared_ptr<AnalyticsService> service = telemetry.analytics;
    ClientCalls calls;
    AnalyticsClientSettings settings;
    int clientsCreated = 0;

    // The analytics lines of the system log, with their level labels.
    QStringList analyticsLines() const {
        QStringList lines;
        for (const LogEntry& e : SystemLog::shared().store().entriesSince(0)) {
            if (e.category == QStringLiteral("analytics"))
                lines << SystemLog::typeName(e.type) + QLatin1Char(' ') + e.message;
        }
        return lines;
    }
};

TEST_F(AnalyticsServiceTest, BeforeConfigureEventsOnlyLeaveTheirDebugLine) {
    service->track(
        AnalyticsEvent(analytics::snippetExpanded{.templateId = "h", .keywordLength = 3}));
    service->flush();
    service->setUserProperties({{"a", 1}});
    service->reset();
    EXPECT_EQ(clientsCreated, 0);
    EXPECT_EQ(analyticsLines(),
              QStringList({"debug Event tracked: Snippet Expanded", "debug Flushing event queue",
                           "debug Setting user properties {count=1}",
                           "info User reset — userId cleared, new deviceId generated"}));
}

TEST_F(AnalyticsServiceTest, ConfigureCreatesOneClientWithTheFixedSettings) {
    int notified = 0;
    QObject::connect(service.get(), &AnalyticsService::isConfiguredChanged, [&] { ++notified; });
    service->configure();
    service->configure();
    EXPECT_EQ(clientsCreated, 1);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(service->isConfigured());
    EXPECT_EQ(analyticsLines().count("info Analytics client configured {environment=production}"),
              2);
    EXPECT_EQ(settings.flushQueueSize, 30);
    EXPECT_EQ(settings.flushIntervalMillis, 30000);
    EXPECT_EQ(settings.flushMaxRetries, 6);
    EXPECT_EQ(settings.minTimeBetweenSessionsMillis, 300000);
    EXPECT_EQ(settings.identifyBatchIntervalMillis, 30000);
    EXPECT_EQ(settings.maxQueuedEvents, -1);
    EXPECT_FALSE(settings.optOut);
}

TEST_F(AnalyticsServiceTest, FlushAndResetReachTheClientOnceConfigured) {
    service->flush();
    service->reset();
    service->configure();
    EXPECT_EQ(calls.flushes, 0) << "nothing before configure is replayed";
    EXPECT_EQ(calls.resets, 0);
    service->flush();
    EXPECT_EQ(calls.flushes, 1);
    EXPECT_EQ(calls.resets, 0);
    service->reset();
    service->reset();
    EXPECT_EQ(calls.flushes, 1);
    EXPECT_EQ(calls.resets, 2);
    EXPECT_EQ(analyticsLines().mid(analyticsLines().size() - 3),
              QStringList({"debug Flushing event queue",
                           "info User reset — userId cleared, new deviceId generated",
                           "info User reset — userId cleared, new deviceId generated"}));
}

TEST_F(AnalyticsServiceTest, TrackSendsNameAndPropertiesOrNoDictionaryAtAll) {
    service->configure();
    service->track(AnalyticsEvent(analytics::screenViewed{.screenName = "auth"}));
    service->track(AnalyticsEvent(analytics::sessionEnded{}));
    ASSERT_EQ(calls.tracked.size(), 2u);
    EXPECT_EQ(calls.tracked[0].first, QStringLiteral("Screen Viewed"));
    EXPECT_EQ(calls.tracked[0].second, (QVariantMap{{"screen_name", "auth"}}));
    EXPECT_EQ(calls.tracked[1].first, QStringLiteral("Session Ended"));
    EXPECT_FALSE(calls.tracked[1].second.has_value());
}

TEST_F(AnalyticsServiceTest, IdentifyLogsOnlyAPrefixAndWarnsWithoutAClient) {
    service->identify(QStringLiteral("early-user"));
    EXPECT_TRUE(analyticsLines().last().startsWith("notice Identify called before"));
    EXPECT_TRUE(analyticsLines().last().endsWith("{isConfigured=false}"));
    service->configure();
    EXPECT_TRUE(calls.userIds.isEmpty()) << "an identify before configure is not replayed";

    struct Case {
        QString id;
        QString prefix;
    };
    for (const Case& c : {Case{"abc", "abc"}, Case{"0123456789abcdefghijklmnopqr", "01234567"}}) {
        service->identify(c.id);
        EXPECT_EQ(calls.userIds.last(), c.id);
        EXPECT_EQ(analyticsLines().last(),
                  "debug User identified in analytics client {userIdPrefix=" + c.prefix + "}");
        EXPECT_FALSE(analyticsLines().last().contains(c.id) && c.id.size() > 8);
    }
}

TEST_F(AnalyticsServiceTest, UserPropertyValuesAreTypedByKindOfCall) {
    service->configure();
    const QDateTime date(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    const QVariantMap props{{"s", "text"}, {"i", 42}, {"b", true}, {"d", 1.5}, {"t", date}};
    service->setUserProperties(props);
    service->setUserPropertiesOnce(props);
    service->setUserProperties({});
    ASSERT_EQ(calls.identified.size(), 3u);
    const auto byKey = [](const std::vector<UserPropertyOperation>& ops) {
        QVariantMap m;
        for (const auto& op : ops)
            m[op.key] = op.value;
        return m;
    };
    const QVariantMap set = byKey(calls.identified[0]);
    const QVariantMap once = byKey(calls.identified[1]);
    EXPECT_EQ(set.value("s").typeId(), QMetaType::QString);
    EXPECT_EQ(set.value("i").typeId(), QMetaType::LongLong);
    EXPECT_EQ(set.value("b").typeId(), QMetaType::Bool);
    EXPECT_EQ(set.value("d").typeId(), QMetaType::Double);
    EXPECT_EQ(once.value("d"), QVariant("1.5")) << "set-once carries a double as text";
    EXPECT_EQ(set.value("t"), QVariant(date.toString(Qt::ISODateWithMs)));
    for (const auto& op : calls.identified[0])
        EXPECT_EQ(op.kind, UserPropertyOperation::Kind::set);
    for (const auto& op : calls.identified[1])
        EXPECT_EQ(op.kind, UserPropertyOperation::Kind::setOnce);
    EXPECT_TRUE(calls.identified[2].empty());
    EXPECT_EQ(analyticsLines().last(), "debug Setting user properties {count=0}");
}

TEST_F(AnalyticsServiceTest, ErrorHookBuildsTheEventAndSendsItFromTheMainThread) {
    service->configure();
    AnalyticsService::installErrorHook(service, scheduler);
    Log::error(Log::Category::sync, QStringLiteral("Push failed"),
               LogError("SyncError", 2, "Refused"), {{"stage", "upload"}});
    EXPECT_TRUE(calls.tracked.empty());
    scheduler.runUntilIdle();
    ASSERT_EQ(calls.tracked.size(), 1u);
    EXPECT_EQ(calls.tracked[0].first, QStringLiteral("Error Occurred"));
    EXPECT_EQ(calls.tracked[0].second, (QVariantMap{{"error_domain", "sync"},
                                                    {"error_message", "Push failed"},
                                                    {"is_user_facing", false},
                                                    {"error_type", "SyncError#2"},
                                                    {"error_description", "Refused"},
                                                    {"stage", "upload"}}));
}

// The whole path from an error line to the event: cuts made on the logging thread never split a
// user-perceived character.
TEST_F(AnalyticsServiceTest, ErrorEventFromALongLineIsCutBetweenCharacters) {
    service->configure();
    AnalyticsService::installErrorHook(service, scheduler);
    const QString flag =
        QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7"); // two code points, one character
    Log::fault(Log::Category::app, QString(199, 'x') + flag + QStringLiteral("overflow"));
    scheduler.runUntilIdle();
    ASSERT_EQ(calls.tracked.size(), 1u);
    EXPECT_EQ(calls.tracked[0].second->value("error_message").toString(), QString(199, 'x') + flag);
}

} // namespace
} // namespace penwick::test
