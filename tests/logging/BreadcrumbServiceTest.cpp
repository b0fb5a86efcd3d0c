#include "LogFixture.h"

namespace penwick::test {
namespace {

using Type = BreadcrumbService::BreadcrumbType;

// A private service on the virtual scheduler, with the crash hooks captured.
class BreadcrumbTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        installCapturingHooks();
    }

    void add(const QString& message, Type type = Type::state,
             const QString& category = QStringLiteral("auth")) {
        service.add(message, type, category);
        scheduler.runPending();
    }

    BreadcrumbService::Executor post = [this](std::function<void()> work) {
        scheduler.post(std::move(work));
    };
    BreadcrumbService service{scheduler, post, post};
};

TEST_F(BreadcrumbTest, SingleBreadcrumbWritesItsLineAndTheThreeKeys) {
    add(QStringLiteral("Sign-in succeeded"));
    EXPECT_EQ(crashLog, QStringList{QStringLiteral("[state:auth] Sign-in succeeded")});
    EXPECT_EQ(crashKeys.value("breadcrumb_count"), QStringLiteral("1"));
    EXPECT_EQ(crashKeys.value("recent_trail"), QStringLiteral("[state:auth] Sign-in succeeded"));
    EXPECT_EQ(crashKeys.value("last_screen"), QStringLiteral("unknown"));
}

TEST_F(BreadcrumbTest, RingKeepsTheFiftyNewestAndTheTrailTheFiveNewest) {
    for (int i = 1; i <= 51; ++i) {
        add(QStringLiteral("event %1").arg(i));
    }
    const QStringList lines = service.formattedBreadcrumbs();
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.first(), QStringLiteral("[state:auth] event 2"));
    EXPECT_EQ(lines.last(), QStringLiteral("[state:auth] event 51"));
    EXPECT_EQ(crashKeys.value("breadcrumb_count"), QStringLiteral("50"));
    EXPECT_EQ(crashKeys.value("recent_trail"),
              QStringLiteral("[state:auth] event 47 -> [state:auth] event 48 -> [state:auth] "
                             "event 49 -> [state:auth] event 50 -> [state:auth] event 51"));
}

TEST_F(BreadcrumbTest, RepeatWithinHalfASecondIsDroppedWhateverItsTypeOrCategory) {
    struct Step {
        double advance;
        Type type;
        QString category;
        bool accepted;
    };
    const std::vector<Step> steps = {
        {0.0, Type::state, "app", true},
        {0.0, Type::system, "app", false}, // "App launched" from the start-up right after
        {0.49, Type::state, "ui", false},
        {0.01, Type::state, "app", true}, // exactly 0.5 s after the accepted one
        {0.3, Type::state, "app", false},
        {0.3, Type::state, "app", true}, // 0.6 s: repeats every 0.3 s pass every other time
    };
    int expected = 0;
    for (const Step& step : steps) {
        scheduler.advanceSeconds(step.advance);
        add(QStringLiteral("App launched"), step.type, step.category);
        expected += step.accepted ? 1 : 0;
        EXPECT_EQ(service.count(), expected);
    }
    add(QStringLiteral("Something else"));
    EXPECT_EQ(service.count(), expected + 1);
}

TEST_F(BreadcrumbTest, AClockSetBackDoesNotSilenceAMessage) {
    add(QStringLiteral("Sync started"));
    scheduler.setWallClock(scheduler.currentDateTime().addSecs(-3600));
    add(QStringLiteral("Sync started"));
    EXPECT_EQ(service.count(), 2);
}

TEST_F(BreadcrumbTest, LastScreenFollowsTheNewestNavigationStillInTheRing) {
    add(QStringLiteral("Templates"), Type::navigation, QStringLiteral("ui"));
    add(QStringLiteral("Opened"), Type::userAction, QStringLiteral("ui"));
    EXPECT_EQ(crashKeys.value("last_screen"), QStringLiteral("Templates"));
    add(QStringLiteral("Settings"), Type::navigation, QStringLiteral("ui"));
    EXPECT_EQ(crashKeys.value("last_screen"), QStringLiteral("Settings"));
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("step %1").arg(i));
    EXPECT_EQ(crashKeys.value("last_screen"), QStringLiteral("unknown"));
}

TEST_F(BreadcrumbTest, BurstQueuesOneKeyWriteWithTheNewestValues) {
    int keyWrites = 0;
    BreadcrumbService::setCrashKeysHook([&](const QString& value, const QString& key) {
        ++keyWrites;
        crashKeys[key] = value;
    });
    for (int i = 0; i < 10; ++i)
        service.add(QStringLiteral("burst %1").arg(i), Type::state, QStringLiteral("sync"));
    scheduler.runUntilIdle();
    EXPECT_EQ(keyWrites, 3);
    EXPECT_EQ(crashKeys.value("breadcrumb_count"), QStringLiteral("10"));
}

TEST_F(BreadcrumbTest, WithoutHooksTheRingIsStillUpdated) {
    Log::setCrashLogHook({});
    BreadcrumbService::setCrashKeysHook({});
    add(QStringLiteral("quiet"));
    EXPECT_EQ(service.formattedBreadcrumbs(), QStringList{QStringLiteral("[state:auth] quiet")});
    EXPECT_TRUE(crashLog.isEmpty());
    EXPECT_TRUE(crashKeys.isEmpty());
}

TEST(BreadcrumbThreaded, DrainsOnItsOwnThreadAndStopsCleanlyWithWorkQueued) {
    VirtualScheduler clock;
    auto service = std::make_unique<BreadcrumbService>(clock, nullptr, [](auto) {});
    for (int i = 0; i < 100; ++i)
        service->add(QStringLiteral("m%1").arg(i), Type::state, QStringLiteral("x"));
    service->drainBackgroundQueue();
    EXPECT_EQ(service->count(), 50);
    EXPECT_EQ(service->formattedBreadcrumbs().last(), QStringLiteral("[state:x] m99"));
    for (int i = 0; i < 1000; ++i)
        service->add(QStringLiteral("n%1").arg(i), Type::state, QStringLiteral("x"));
    service.reset(); // the worker must finish before the ring is freed
}

TEST(BreadcrumbTypes, NamesRoundTrip) {
    for (Type type : {Type::navigation, Type::userAction, Type::system, Type::state, Type::error})
        EXPECT_EQ(BreadcrumbService::typeFromName(BreadcrumbService::typeName(type)), type);
    EXPECT_EQ(BreadcrumbService::typeName(Type::userAction), QStringLiteral("userAction"));
    EXPECT_FALSE(BreadcrumbService::typeFromName(u"Navigation").has_value());
}

} // namespace
} // namespace penwick::test
