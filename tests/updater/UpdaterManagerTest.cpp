#include "updater/UpdaterManager.h"
#include "updater/SystemPackageUpdater.h"

#include "foundation/VirtualScheduler.h"

#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// An update source whose settings the test changes as the source's own dialog would.
class FakeBackend final : public UpdaterBackend {
public:
    UpdaterCallbacks* callbacks = nullptr;
    bool checks = false;
    bool downloads = false;
    int writes = 0;
    int userChecks = 0;
    std::optional<QUrl> feed;

    void start(UpdaterCallbacks* c) override { callbacks = c; }
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool v) override {
        ++writes;
        checks = v;
    }
    bool automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyDownloadsUpdates(bool v) override {
        ++writes;
        downloads = v;
    }
    std::optional<QUrl> feedURL() const override { return feed; }
    std::optional<QDateTime> lastUpdateCheckDate() const override {
        return QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    }
    void checkForUpdates() override { ++userChecks; }
    // What the source's own dialog does.
    void userTurnsChecksOff() {
        checks = false;
        Q_EMIT automaticallyChecksForUpdatesChanged(false);
    }
};

} // namespace

TEST(UpdaterManagerTest, StartupMirrorsSettingsAndLogs) {
    test::LogCapture log;
    auto backend = std::make_unique<FakeBackend>();
    backend->checks = true;
    FakeBackend* raw = backend.get();
    UpdaterManager manager(std::move(backend), AppVersionInfo{QStringLiteral("1.2"), std::nullopt});
    EXPECT_TRUE(manager.automaticallyChecksForUpdates());
    EXPECT_FALSE(manager.automaticallyDownloadsUpdates());
    EXPECT_EQ(raw->writes, 1) << "the on setting is written back unchanged";
    EXPECT_EQ(log.lines("app"),
              QStringList({"Automatic update checks set to true",
                           "UpdaterManager initialized {appVersion=1.2, automaticallyChecks=true, "
                           "automaticallyDownloads=false, buildNumber=?, feedURL=none, "
                           "lastCheck=2026-01-05 09:00:00 +0000}"}));

    log.clear();
    manager.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(raw->writes, 1);
    EXPECT_TRUE(log.lines("app").isEmpty());

    raw->userTurnsChecksOff();
    EXPECT_FALSE(manager.automaticallyChecksForUpdates());
    EXPECT_EQ(log.lines("app"), QStringList({"Automatic update checks set to false"}));

    manager.checkForUpdates();
    EXPECT_EQ(raw->userChecks, 1);
    EXPECT_EQ(log.lines("app").last(), "User-initiated update check {feedURL=none}");
}

TEST(UpdaterManagerTest, DelegateLogsEveryStep) {
    test::LogCapture log;
    auto backend = std::make_unique<FakeBackend>();
    backend->feed = QUrl(QStringLiteral("https://updates.example.com/feed.xml"));
    FakeBackend* raw = backend.get();
    UpdaterManager manager(std::move(backend),
                           AppVersionInfo{QStringLiteral("1.2"), QStringLiteral("7")});
    ASSERT_NE(raw->callbacks, nullptr);
    log.clear();
    const UpdateItem item{QStringLiteral("1.3"), QStringLiteral("8"), std::nullopt};
    raw->callbacks->didFinishLoadingFeed({});
    raw->callbacks->didFindValidUpdate(item);
    raw->callbacks->didFailToDownloadUpdate(item, std::runtime_error("disk full"));
    EXPECT_EQ(log.lines("app"),
              QStringList({"Appcast loaded {itemCount=0, latestBuild=none, latestVersion=none}",
                           "Update available {currentBuild=7, currentVersion=1.2, infoURL=none, "
                           "newBuild=8, newVersion=1.3}",
                           "Failed to download update {build=8, error=disk full, version=1.3}"}));
    const auto entries = log.entries();
    EXPECT_EQ(entries.back().type, LogType::error);
}

TEST(UpdaterManagerTest, SystemPackagesNeverFetchAnything) {
    UserDefaults d;
    VirtualScheduler clock;
    auto backend = std::make_unique<SystemPackageUpdater>(d, clock);
    UpdaterManager manager(std::move(backend));
    QSignalSpy notices(&manager, &UpdaterManager::userNotice);
    manager.setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(d.boolValue(QStringLiteral("updaterAutomaticallyChecks")), true);
    manager.checkForUpdates();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0][0].toString().contains("package manager"));
    EXPECT_EQ(manager.backend().lastUpdateCheckDate(), clock.currentDateTime());
    EXPECT_EQ(manager.backend().feedURL(), std::nullopt);
}
