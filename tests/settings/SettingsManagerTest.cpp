#include "settings/SettingsManager.h"

#include "foundation/VirtualScheduler.h"

#include "RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// Every call the manager makes on the services, in order, alongside analytics and log lines.
struct Journal {
    QStringList calls;
};

class FakeSnippets final : public SnippetExpansionControl {
public:
    explicit FakeSnippets(Journal& j) : m_j(j) {}
    void start() override { m_j.calls << "snippets.start"; }
    void pause() override { m_j.calls << "snippets.pause"; }

private:
    Journal& m_j;
};

class FakeDictation final : public KeyDictationControl {
public:
    explicit FakeDictation(Journal& j) : m_j(j) {}
    void start() override { m_j.calls << "dictation.start"; }
    void stop() override { m_j.calls << "dictation.stop"; }
    void updateActivationKey(PWDictationActivationKey key) override {
        m_j.calls << "dictation.key " + rawValue(key);
    }

private:
    Journal& m_j;
};

class FakeMicrophone final : public MicrophonePermission {
public:
    explicit FakeMicrophone(Journal& j) : m_j(j) {}
    void refreshStatus() override { m_j.calls << "mic.refresh"; }
    Task<void> requestAccess() override {
        m_j.calls << "mic.request";
        co_return;
    }

private:
    Journal& m_j;
};

class SettingsManagerTest : public ::testing::Test {
protected:
    std::unique_ptr<SettingsManager> makeManager() {
        auto m = std::make_unique<SettingsManager>(defaults, scheduler);
        m->setSnippetService(snippets);
        m->setKeyDictationService(dictation);
        m->setMicrophonePermissionFactory(
            [this] { return std::make_unique<FakeMicrophone>(journal); });
        return m;
    }

    QVariantMap lastEvent() const {
        return analytics.events().empty()
                   ? QVariantMap()
                   : analytics.events().back().second.value_or(QVariantMap());
    }

    test::LogCapture log;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    Journal journal;
    std::shared_ptr<FakeSnippets> snippets = std::make_shared<FakeSnippets>(journal);
    std::shared_ptr<FakeDictation> dictation = std::make_shared<FakeDictation>(journal);
    test::RecordingAnalytics analytics;
};

} // namespace

TEST_F(SettingsManagerTest, ConstructionReadsDefaultsAndWritesNothing) {
    auto manager = makeManager();
    EXPECT_TRUE(manager->helperWickEnabled());
    EXPECT_TRUE(manager->snippetExpansionEnabled());
    EXPECT_FALSE(manager->keyDictationEnabled());
    EXPECT_EQ(manager->dictationActivationKey(), PWDictationActivationKey::fnKey);
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_TRUE(journal.calls.isEmpty());

    defaults.setValue(QStringLiteral("helperWickEnabled"), false);
    defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
    defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
    auto stored = makeManager();
    EXPECT_FALSE(stored->helperWickEnabled());
    EXPECT_TRUE(stored->keyDictationEnabled());
    EXPECT_EQ(stored->dictationActivationKey(), PWDictationActivationKey::capsLock);
}

TEST_F(SettingsManagerTest, ChangeIsPersistedReportedAndLoggedOnce) {
    auto manager = makeManager();
    manager->setAnalyticsService(&analytics.service);
    int notified = 0;
    QObject::connect(manager.get(), &SettingsManager::helperWickEnabledChanged,
                     [&] { ++notified; });

    manager->setHelperWickEnabled(false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("helperWickEnabled")), false);
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].first, "Setting Changed");
    EXPECT_EQ(lastEvent(), (QVariantMap{{"setting_name", "helperwick_enabled"},
                                        {"new_value", "false"},
                                        {"previous_value", "true"}}));
    EXPECT_EQ(log.lines("settings"), QStringList({"HelperWick toggled {enabled=false}"}));
    EXPECT_EQ(notified, 1);

    manager->setHelperWickEnabled(false);
    EXPECT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(log.lines("settings").size(), 1);
    EXPECT_EQ(notified, 1);
}

TEST_F(SettingsManagerTest, ServicesAreStartedPausedAndToldTheKey) {
    auto manager = makeManager();
    manager->setSnippetExpansionEnabled(false);
    manager->setKeyDictationEnabled(true);
    EXPECT_EQ(journal.calls, QStringList({"snippets.pause", "dictation.start"}))
        << "the microphone request runs after the handler returns";
    scheduler.runPending();
    EXPECT_EQ(journal.calls,
              QStringList({"snippets.pause", "dictation.start", "mic.refresh", "mic.request"}));
    EXPECT_EQ(defaults.boolValue(QStringLiteral("capsLockDictationEnabled")), true);
    EXPECT_TRUE(analytics.events().empty()) << "no analytics service attached";
    EXPECT_EQ(log.lines("settings"), QStringList({"Text Expansion toggled {enabled=false}",
                                                  "Key dictation toggled {enabled=true}"}));

    journal.calls.clear();
    manager->setAnalyticsService(&analytics.service);
    manager->setDictationActivationKey(PWDictationActivationKey::capsLock);
    EXPECT_EQ(journal.calls, QStringList({"dictation.key capsLock"}));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dictationActivationKey")), "capsLock");
    EXPECT_EQ(lastEvent(), (QVariantMap{{"setting_name", "dictation_activation_key"},
                                        {"new_value", "capsLock"},
                                        {"previous_value", "fnKey"}}));
    EXPECT_EQ(log.lines("settings").last(), "Dictation activation key changed {key=capsLock}");

    manager->setKeyDictationEnabled(false);
    manager->setSnippetExpansionEnabled(true);
    EXPECT_EQ(journal.calls,
              QStringList({"dictation.key capsLock", "dictation.stop", "snippets.start"}));
}

// The manager does not own the services it passes changes to: one that has gone is not called,
// and the change itself still takes effect.
TEST_F(SettingsManagerTest, AServiceThatIsGoneIsNotCalled) {
    auto manager = makeManager();
    snippets.reset();
    dictation.reset();
    manager->setSnippetExpansionEnabled(false);
    manager->setKeyDictationEnabled(true);
    manager->setDictationActivationKey(PWDictationActivationKey::capsLock);
    manager->setKeyDictationEnabled(false);
    scheduler.runPending();
    EXPECT_EQ(journal.calls, QStringList({"mic.refresh", "mic.request"}));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("snippetExpansionEnabled")).value_or(true));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("dictationActivationKey")), "capsLock");
}

TEST_F(SettingsManagerTest, ReloadAppliesOnlyWhatAnotherWriterChanged) {
    auto manager = makeManager();
    manager->setAnalyticsService(&analytics.service);
    manager->reloadFromDefaults();
    EXPECT_TRUE(journal.calls.isEmpty());
    EXPECT_TRUE(analytics.events().empty());

    defaults.setValue(QStringLiteral("snippetExpansionEnabled"), false);
    defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
    manager->reloadFromDefaults();
    EXPECT_EQ(journal.calls, QStringList({"snippets.pause"}));
    EXPECT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(manager->dictationActivationKey(), PWDictationActivationKey::fnKey)
        << "the activation key is not reloaded";
}

TEST_F(SettingsManagerTest, SettingsTabsReportTheirScreen) {
    auto manager = makeManager();
    manager->trackSettingsTabViewed(SettingsTab::shortcuts);
    EXPECT_TRUE(analytics.events().empty());
    manager->setAnalyticsService(&analytics.service);
    manager->trackSettingsTabViewed(SettingsTab::shortcuts);
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].first, "Screen Viewed");
    EXPECT_EQ(lastEvent().value("screen_name"), "settings_shortcuts");
}
