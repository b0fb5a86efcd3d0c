// Front-tab detection over an accessibility bus set by hand: the browser table, the reading of
// the page, the accessibility switch and the time limit.

#include "styles/BrowserTabDetector.h"
#include "foundation/VirtualScheduler.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = BrowserTabDetectionError::Kind;
using Status = BrowserPage::Status;

namespace {

class BrowserTabDetectorTest : public ::testing::Test {
protected:
    BrowserTabDetectorTest() { front(QStringLiteral("firefox-esr")); }

    void front(const QString& wmClass, qint64 pid = 77) {
        ApplicationIdentity identity;
        identity.wmClass = wmClass;
        identity.processId = pid;
        frontmost.setFrontmost(identity);
    }
    BrowserTabDetection detectNow() {
        auto out = start(detector.detect());
        scheduler.runUntilIdle();
        EXPECT_TRUE(out->finished);
        return out->value.value_or(BrowserTabDetectionError{});
    }
    static const BrowserTabDetectionError* errorOf(const BrowserTabDetection& result) {
        return std::get_if<BrowserTabDetectionError>(&result);
    }
    AutomationWarmUpOutcome warmUp() {
        auto out = start(detector.warmUpAutomation());
        scheduler.runUntilIdle();
        return out->value.value_or(AutomationWarmUpOutcome::unknown);
    }

    VirtualScheduler scheduler;
    InMemoryFrontmostApplication frontmost;
    InMemoryBrowserTabReader reader{AccessibilitySwitch::on};
    BrowserTabDetector detector{frontmost, reader, scheduler};
};

TEST_F(BrowserTabDetectorTest, ReadsTheSiteOfTheFrontPage) {
    reader.setPage({Status::found,
                    QStringLiteral("http://127.0.0.1:8123/a%20b.html?q=1"),
                    QStringLiteral("  Local test page "),
                    {}});
    const auto result = detectNow();
    const auto* snapshot = std::get_if<BrowserTabSnapshot>(&result);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->bundleId, "org.mozilla.firefox");
    EXPECT_EQ(snapshot->appName, "Firefox");
    EXPECT_EQ(snapshot->host, "127.0.0.1");
    EXPECT_EQ(snapshot->channelIdentifier, "web.127.0.0.1");
    EXPECT_EQ(snapshot->title, "Local test page");
    EXPECT_EQ(snapshot->url.port(), 8123);
    EXPECT_EQ(reader.lastProcess(), 77);
    EXPECT_EQ(warmUp(), AutomationWarmUpOutcome::granted);

    reader.setPage({Status::found, QStringLiteral("file:///tmp/page.html"), QString(), {}});
    const auto local = detectNow();
    const auto* file = std::get_if<BrowserTabSnapshot>(&local);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->host);
    EXPECT_FALSE(file->channelIdentifier);
    EXPECT_FALSE(file->title);
}

TEST_F(BrowserTabDetectorTest, EveryReadingWithoutASiteHasItsReason) {
    struct Case {
        BrowserPage page;
        Kind kind;
    };
    const Case cases[] = {
        {{Status::found, QString(), QStringLiteral("example.com — Example"), {}},
         Kind::malformedURL}, // a title is never read as an address
        {{Status::found, QStringLiteral("not a url"), {}, {}}, Kind::malformedURL},
        {{Status::noApplication, {}, {}, {}}, Kind::unsupportedBrowser},
        {{Status::noPage, {}, {}, {}}, Kind::unsupportedBrowser},
        {{Status::noWindow, {}, {}, {}}, Kind::noFrontWindow},
        {{Status::busError, {}, {}, QStringLiteral("children")}, Kind::scriptError},
    };
    for (const Case& c : cases) {
        reader.setPage(c.page);
        const auto result = detectNow();
        const auto* error = errorOf(result);
        ASSERT_TRUE(error) << c.page.url.toStdString();
        EXPECT_EQ(error->kind, c.kind) << c.page.url.toStdString();
        EXPECT_EQ(error->bundleId, "org.mozilla.firefox");
    }
    reader.setPage({Status::found, QStringLiteral("  "), {}, {}});
    EXPECT_EQ(errorOf(detectNow())->description(),
              "malformedURL(bundleId: org.mozilla.firefox, raw: )");
}

TEST_F(BrowserTabDetectorTest, TheAccessibilitySwitchStandsInForThePermission) {
    reader.setSwitch(AccessibilitySwitch::off);
    EXPECT_EQ(errorOf(detectNow())->kind, Kind::automationDenied);
    EXPECT_EQ(warmUp(), AutomationWarmUpOutcome::denied);
    reader.setSwitch(AccessibilitySwitch::noBus);
    EXPECT_EQ(errorOf(detectNow())->kind, Kind::scriptError);
    EXPECT_EQ(warmUp(), AutomationWarmUpOutcome::unknown);
    EXPECT_EQ(reader.pageQueries(), 0);

    front(QStringLiteral("Gedit"));
    const auto result = detectNow();
    EXPECT_EQ(errorOf(result)->kind, Kind::notInBrowser);
    EXPECT_EQ(errorOf(result)->description(), "notInBrowser(bundleId: Gedit, appName: Gedit)");
    EXPECT_EQ(warmUp(), AutomationWarmUpOutcome::notInBrowser);
    frontmost.setFrontmost(std::nullopt);
    EXPECT_EQ(errorOf(detectNow())->kind, Kind::noFrontmostApp);
    EXPECT_EQ(warmUp(), AutomationWarmUpOutcome::notInBrowser);
    EXPECT_TRUE(BrowserTabDetector::unsupportedBundleIds().isEmpty());
}

TEST_F(BrowserTabDetectorTest, ABrowserThatDoesNotAnswerCostsOneSecond) {
    reader.setPage({Status::found, QStringLiteral("https://example.com/"), {}, {}});
    reader.hold();
    auto out = start(detector.detect());
    scheduler.advanceSeconds(0.99);
    EXPECT_FALSE(out->finished);
    scheduler.advanceSeconds(0.01);
    ASSERT_TRUE(out->finished);
    const auto* error = errorOf(*out->value);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, Kind::scriptError);
    EXPECT_EQ(error->code, -1);
    // The late answer is dropped.
    reader.release();
    scheduler.runUntilIdle();
    EXPECT_EQ(errorOf(*out->value)->kind, Kind::scriptError);
}

} // namespace
