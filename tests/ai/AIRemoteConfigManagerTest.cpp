#include "ai/AIRemoteConfigManager.h"

#include "AITestSupport.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class AIRemoteConfigManagerTest : public ::testing::Test {
protected:
    void configure() {
        auto out = start(manager.configure());
        ASSERT_TRUE(out->finished);
        ASSERT_FALSE(out->error);
    }

    LogCapture log;
    VirtualScheduler scheduler;
    std::shared_ptr<FakeRemoteConfig> config = std::make_shared<FakeRemoteConfig>();
    AIRemoteConfigManager manager{config, scheduler};
};

} // namespace

TEST_F(AIRemoteConfigManagerTest, TheBuiltInIdentifiersHoldBeforeConfiguration) {
    EXPECT_EQ(manager.templateID(AIFeature::grammarFix), "grammar-fix-v1-0-0");
    EXPECT_EQ(manager.templateID(AIFeature::summarize), "summarize-v1-0-0");
    EXPECT_EQ(manager.activeTemplateIDs().size(), 19);
    EXPECT_EQ(config->fetches, 0);
    EXPECT_TRUE(log.contains("AIRemoteConfigManager initialized with fallback defaults "
                             "{featureCount=19}"));
}

TEST_F(AIRemoteConfigManagerTest, TheServersValueReplacesTheBuiltInOne) {
    config->serverValues = {{"ai_template_grammarFix", "grammar-fix-v2-0-0"}};
    QSignalSpy changed(&manager, &AIRemoteConfigManager::activeTemplateIDsChanged);
    configure();
    EXPECT_EQ(config->fetchInterval, 3600);
    EXPECT_EQ(manager.templateID(AIFeature::grammarFix), "grammar-fix-v2-0-0");
    EXPECT_EQ(manager.templateID(AIFeature::draftReply), "draft-reply-v1-0-0");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(log.contains("Remote Config fetched {status=0}"));
    EXPECT_TRUE(log.contains("Refreshed template IDs from Remote Config {total=19, updated=19}"));
    EXPECT_TRUE(log.contains("Remote Config initialized {templateCount=19}"));
    EXPECT_TRUE(manager.isListening());
}

TEST_F(AIRemoteConfigManagerTest, UnreachableServiceKeepsTheBuiltInIdentifiersAndStillListens) {
    config->fetchFailure = "The Internet connection appears to be offline.";
    configure();
    for (const AIFeature feature : AIFeatures::all()) {
        EXPECT_EQ(manager.templateID(feature), AIFeatures::defaultTemplateID(feature));
    }
    EXPECT_TRUE(log.contains("Remote Config fetch failed — using fallback defaults {error=The "
                             "Internet connection appears to be offline.}"));
    EXPECT_TRUE(log.contains("Remote Config initialized {templateCount=19}"));
    EXPECT_TRUE(config->hasListener());
}

// Updates arrive on the service's own thread; the refresh runs on the main thread.
TEST_F(AIRemoteConfigManagerTest, ARealTimeUpdateIsInForceOnceTheMainThreadRefreshed) {
    configure();
    config->serverValues = {{"ai_template_draftReply", "draft-reply-v3-0-0"}};
    config->push(QStringList{"ai_template_draftReply"});
    EXPECT_EQ(manager.templateID(AIFeature::draftReply), "draft-reply-v1-0-0");
    scheduler.runPending();
    EXPECT_EQ(manager.templateID(AIFeature::draftReply), "draft-reply-v3-0-0");
    EXPECT_TRUE(log.contains("Remote Config updated in real-time"));
}

TEST_F(AIRemoteConfigManagerTest, FailedUpdatesChangeNothing) {
    configure();
    config->serverValues = {{"ai_template_draftReply", "draft-reply-v3-0-0"}};
    config->push(std::nullopt, QString("stream closed"));
    config->activationFailure = "activation failed";
    config->push(QStringList{"ai_template_draftReply"});
    scheduler.runPending();
    EXPECT_EQ(manager.templateID(AIFeature::draftReply), "draft-reply-v1-0-0");
    EXPECT_TRUE(log.contains(
        "Remote Config update listener error — Firebase auto-retries {error=stream closed}"));
    EXPECT_TRUE(log.contains("Remote Config activation failed after update {error=activation "
                             "failed}"));
}

// An identifier once taken from the server stays until the server sends another non-empty one.
TEST_F(AIRemoteConfigManagerTest, AnEmptyServerValueNeverReachesTheService) {
    config->serverValues = {{"ai_template_translate", "translate-v2"}};
    configure();
    config->serverValues = {{"ai_template_translate", ""}};
    config->push(QStringList{"ai_template_translate"});
    scheduler.runPending();
    EXPECT_EQ(manager.templateID(AIFeature::translate), "translate-v2");
    EXPECT_TRUE(log.contains("{total=19, updated=18}"));
}

TEST(AIRemoteConfigManagerLifetime, AnUpdateAfterTheManagerIsGoneOnlyLogs) {
    LogCapture log;
    VirtualScheduler scheduler;
    auto config = std::make_shared<FakeRemoteConfig>();
    auto manager = std::make_unique<AIRemoteConfigManager>(config, scheduler);
    start(manager->configure());
    config->push(QStringList{"ai_template_expand"});
    manager.reset();
    scheduler.runPending();
    EXPECT_TRUE(log.contains("Remote Config updated in real-time"));
}
