#include "app/AppShell.h"
#include "app/AppServices.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "organizations/InviteService.h"
#include "support/LogCapture.h"
#include "ui/account/AuthGate.h"
#include "updater/SystemPackageUpdater.h"

#include <QAction>
#include <QMessageBox>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace penwick;

namespace {

class AppShellTest : public ::testing::Test {
protected:
    test::LogCapture log;
    QTemporaryDir dir;
    UserDefaults defaults;
    AppEnvironment environment{defaults, SystemClock::instance(), QtScheduler::main()};
    AppServices services{environment, AppBackends::inMemory(environment)};
    AppShell shell{services};

    // Runs the export with the save location answered by `path` (empty: cancelled).
    void exportTo(const QString& path) {
        shell.setSaveLocationChooser([path](QString proposed) -> Task<QString> {
            EXPECT_EQ(proposed, QStringLiteral("Penwick-Logs.txt"));
            co_return path;
        });
        bool done = false;
        spawn([&]() -> Task<void> {
            co_await shell.exportLogs();
            done = true;
        });
        ASSERT_TRUE(done);
    }
};

TEST_F(AppShellTest, TheLogExportWritesWholeFilesAndReportsOnlyTheFileName) {
    struct Case {
        const char* name;
        QString path;
        const char* expectedLine; // nullptr: nothing logged
    };
    QFile existing(dir.filePath(QStringLiteral("Penwick-Logs.txt")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(QByteArray(100000, 'x'));
    existing.close();
    const std::vector<Case> cases = {
        {"cancelled", QString(), nullptr},
        {"over an existing file", existing.fileName(),
         "Logs exported successfully {path=Penwick-Logs.txt}"},
        {"into a folder that does not exist", dir.filePath(QStringLiteral("gone/Penwick-Logs.txt")),
         "Failed to export logs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log::info(Log::Category::app, QStringLiteral("a line to export"));
        log.clear();
        Log::info(Log::Category::app, QStringLiteral("a line to export"));
        exportTo(c.path);
        QStringList lines = log.lines(QStringLiteral("app"));
        lines.removeAll(QStringLiteral("a line to export"));
        if (c.expectedLine) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_TRUE(lines.front().startsWith(QString::fromUtf8(c.expectedLine)))
                << lines.front().toStdString();
            EXPECT_FALSE(lines.front().contains(dir.path())) << "never the folder";
        } else {
            EXPECT_TRUE(lines.isEmpty());
        }
    }
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    const QByteArray written = existing.readAll();
    EXPECT_TRUE(written.startsWith("Penwick Logs\n"));
    EXPECT_FALSE(written.contains("xxxx")) << "the old file was replaced as a whole";
    EXPECT_TRUE(written.contains("[app] a line to export"));
}

TEST_F(AppShellTest, ArgumentsOpenOnlyPenwickAndWebLinks) {
    shell.handleArguments({QStringLiteral("--some-flag"), QStringLiteral("notes.txt"),
                           QStringLiteral("file:///etc/passwd"),
                           QStringLiteral("penwick://invite?org=o&id=i&token=t0ken")});
    EXPECT_EQ(log.count(QStringLiteral("Received URL")), 1);
    // The link went on to the account gate, which shows it once someone is signed in.
    EXPECT_EQ(shell.app().pendingInvite(), nullptr);
    const auto& pending = shell.gate()->model().pendingInvite();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->orgId, QStringLiteral("o"));
    EXPECT_FALSE(log.contains(QStringLiteral("t0ken")));
}

TEST_F(AppShellTest, MenuCommandsMatchTheirEntries) {
    MainWindow& window = *shell.mainWindow();
    EXPECT_EQ(window.aboutAction()->text(), QStringLiteral("About Penwick"));
    EXPECT_EQ(window.checkForUpdatesAction()->text(), QStringLiteral("Check for Updates..."));
    EXPECT_EQ(window.whatsNewAction()->text(), QStringLiteral("What's New"));
    EXPECT_FALSE(window.whatsNewAction()->isEnabled()) << "no What's New entry in this release";
    EXPECT_EQ(window.downloadLogsAction()->text(), QStringLiteral("Download Logs\u2026"));
    EXPECT_TRUE(window.downloadLogsAction()->shortcut().isEmpty());
    EXPECT_EQ(window.quitAction()->shortcut(), QKeySequence(QKeySequence::Quit));
}

// The menu's check answers the user: where updates come from, in a box over the window, each
// time it is chosen.
TEST_F(AppShellTest, CheckForUpdatesFromTheMenuShowsTheAnswer) {
    MainWindow& window = *shell.mainWindow();
    for (int time = 0; time < 2; ++time) {
        window.checkForUpdatesAction()->trigger();
        auto* box = window.findChild<QMessageBox*>(QStringLiteral("update_notice"));
        ASSERT_NE(box, nullptr) << "no answer after check " << time;
        EXPECT_EQ(box->text(), SystemPackageUpdater::managedBySystemMessage());
        EXPECT_TRUE(box->isVisible());
        box->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.findChild<QMessageBox*>(QStringLiteral("update_notice")), nullptr);
    }
}

} // namespace
