#include "settings/WhatsNewService.h"

#include "RecordingAnalytics.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace penwick;

namespace {

std::vector<WhatsNewEntry> entry24() {
    return {WhatsNewEntry{{2, 4}, [] { return std::vector<QString>{}; }}};
}

} // namespace

TEST(WhatsNewServiceTest, ParsesVersions) {
    const std::vector<std::pair<QString, std::optional<WhatsNewVersion>>> table = {
        {"2.4.1", WhatsNewVersion{2, 4}},
        {"2..5", WhatsNewVersion{2, 5}},
        {"1.beta.3", WhatsNewVersion{1, 3}},
        {"3", std::nullopt},
        {"2.0b1", std::nullopt},
        {"", std::nullopt},
        {"10.12", WhatsNewVersion{10, 12}},
    };
    for (const auto& [text, expected] : table) {
        EXPECT_EQ(WhatsNewService::parseVersion(text), expected) << text.toStdString();
    }
    EXPECT_LT((WhatsNewVersion{2, 9}), (WhatsNewVersion{3, 0}));
    EXPECT_LT((WhatsNewVersion{2, 3}), (WhatsNewVersion{2, 4}));
    EXPECT_EQ((WhatsNewVersion{2, 4}).text(), "2.4");
}

TEST(WhatsNewServiceTest, LaunchCheckAgainstStoredVersion) {
    struct Case {
        const char* bundle;
        std::optional<QString> stored;
        bool shown;
        const char* line;
    };
    const std::vector<Case> table = {
        {"2.4.1", "2.4", false, "What's New: already seen {entry=2.4, lastSeen=2.4}"},
        {"2.4.1", "2.5", false, "What's New: already seen {entry=2.4, lastSeen=2.5}"},
        {"2.4.1", "2.3.9", true, "What's New: showing for version {version=2.4}"},
        {"2.4.1", "abc", true, "What's New: showing for version {version=2.4}"},
        {"2.4.1", std::nullopt, true, "What's New: showing for version {version=2.4}"},
        {"2.3", std::nullopt, false, "What's New: current version below entry version"},
        {"7", std::nullopt, false, "What's New: no entry or version unavailable"},
    };
    for (const Case& c : table) {
        test::LogCapture log;
        test::RecordingAnalytics analytics;
        UserDefaults d;
        if (c.stored) {
            d.setValue(QStringLiteral("whatsNewLastSeenVersion"), *c.stored);
        }
        WhatsNewService service(d, QString::fromLatin1(c.bundle), entry24());
        service.setAnalyticsService(&analytics.service);
        service.checkOnLaunch();
        EXPECT_EQ(service.shouldShowWhatsNew(), c.shown) << c.bundle;
        EXPECT_EQ(log.lines("ui"), QStringList({c.line})) << c.bundle;
        EXPECT_EQ(d.boolValue(QStringLiteral("whatsNewHasLaunchedBefore")), true);
        EXPECT_EQ(d.stringValue(QStringLiteral("whatsNewLastSeenVersion")), c.stored)
            << "the launch check never writes the last-seen version";
        if (c.shown) {
            ASSERT_EQ(analytics.events().size(), 1u);
            EXPECT_EQ(analytics.events()[0].first, "Whats New Viewed");
            EXPECT_EQ(*analytics.events()[0].second,
                      (QVariantMap{{"version", "2.4"}, {"source", "launch"}}));
        } else {
            EXPECT_TRUE(analytics.events().empty());
        }
    }
}

TEST(WhatsNewServiceTest, MenuAndDismissal) {
    test::RecordingAnalytics analytics;
    UserDefaults d;
    WhatsNewService service(d, QStringLiteral("2.4.1"), entry24());
    service.checkOnLaunch();
    service.checkOnLaunch();
    EXPECT_TRUE(service.shouldShowWhatsNew()) << "shown again until dismissed";
    service.markAsSeen();
    EXPECT_FALSE(service.shouldShowWhatsNew());
    EXPECT_EQ(d.stringValue(QStringLiteral("whatsNewLastSeenVersion")), "2.4");

    service.setAnalyticsService(&analytics.service);
    service.showFromMenu();
    EXPECT_TRUE(service.shouldShowWhatsNew());
    ASSERT_EQ(analytics.events().size(), 1u);
    EXPECT_EQ(analytics.events()[0].second->value("source"), "menu");
}

TEST(WhatsNewServiceTest, WithoutEntriesNothingIsOffered) {
    test::LogCapture log;
    UserDefaults d;
    WhatsNewService service(d, QStringLiteral("2.4.1"), {});
    service.checkOnLaunch();
    service.showFromMenu();
    service.markAsSeen();
    EXPECT_FALSE(service.shouldShowWhatsNew());
    EXPECT_EQ(log.lines("ui"), QStringList({"What's New: no entry or version unavailable",
                                            "What's New: showFromMenu ignored, no entries"}));
    EXPECT_EQ(d.keys(), QStringList({"whatsNewHasLaunchedBefore"}));
    EXPECT_TRUE(WhatsNewService::builtInEntries().empty());
}
