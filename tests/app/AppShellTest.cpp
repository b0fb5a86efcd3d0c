#include "app/AppShell.h"
#include "accounts/AuthService.h"
#include "app/AppServices.h"
#include "app/InputMethodNotice.h"
#include "app/LinkQueue.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "app/ShellNotices.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "organizations/InviteService.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/input/InputMethodBridge.h"
#include "support/LogCapture.h"
#include "support/X11TestUtil.h"
#include "ui/account/AuthGate.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "updater/SystemPackageUpdater.h"
#include <QTimer>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace penwick;

namespace {

class AppShellTest : public ::testing::Test {
protected:
    // A capture the panel started goes on after the panel closed; it ends before the services
    // it stands on go away with the test.
    void TearDown() override {
        const TextCaptureService& capture = *services.platform.expansion.textCapture;
        EXPECT_TRUE(
            test::waitUntil([&] { return capture.status().kind != CaptureStatus::capturing; }));
    }
    InMemoryKeyGrabber& hotkeyGrabber() {
        return static_cast<InMemoryKeyGrabber&>(*services.platform.expansion.hotkeyGrabber);
    }
    PWHotkeyManager& hotkeys() { return *services.platform.expansion.hotkeyManager; }
    // Signs in as this computer's account, after the first appearance that starts listening.
    void signIn() {
        shell.show();
        AuthService& auth = *services.auth.accounts.auth;
        spawn([&auth]() -> Task<void> { co_await auth.signInWithGoogle(); });
        ASSERT_TRUE(test::waitUntil([&] { return shell.app().isSignedIn(); }));
        ASSERT_TRUE(test::waitUntil([&] { return shell.gate()->mainContent() != nullptr; }));
        // The sign-in's own writes land before the test can end and take their services away.
        ASSERT_TRUE(test::waitUntil(
            [&] { return log.contains(QStringLiteral("User metadata synced to Firestore")); }));
    }
    QMessageBox* keepRunningBox() const {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("keep_running_notice") &&
                widget->isVisible())
                return qobject_cast<QMessageBox*>(widget);
        }
        return nullptr;
    }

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
    // The link went on to the account gate, which shows it once someone is signed in.
    ASSERT_TRUE(test::waitUntil([&] { return shell.gate()->model().pendingInvite().has_value(); }));
    EXPECT_EQ(log.count(QStringLiteral("Received URL")), 1);
    EXPECT_EQ(shell.app().pendingInvite(), nullptr);
    const auto& pending = shell.gate()->model().pendingInvite();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->orgId, QStringLiteral("o"));
    EXPECT_FALSE(log.contains(QStringLiteral("t0ken")));

    // One cut short goes there too, with why it cannot be used.
    shell.handleArguments({QStringLiteral("penwick://invite?org=o&id=i")});
    ASSERT_TRUE(
        test::waitUntil([&] { return !shell.gate()->model().pendingInvite()->problem.isEmpty(); }));
    EXPECT_EQ(shell.gate()->model().pendingInvite()->problem, InvitationMessages::incompleteLink());
}

// Ten thousand links in one request (a desktop's Open, a script) are opened a batch a turn, so
// the loop keeps running between them; each repeated link once, the last invitation shown, and a
// quit under way drops what still waits.
TEST_F(AppShellTest, AFloodOfLinksIsOpenedABatchATurnAndRepeatsOnce) {
    LaunchRequest request;
    for (int n = 0; n < 10'000; ++n)
        request.urls.append(
            QUrl(QStringLiteral("penwick://invite?org=o%1&id=i&token=t").arg(n % 5000)));
    shell.perform(request);
    EXPECT_EQ(log.count(QStringLiteral("Received URL")), 0) << "nothing opened in the call itself";
    // Other work asked for after the links gets its turn long before the last of them.
    qsizetype openedBeforeOtherWork = -1;
    QTimer::singleShot(0,
                       [&] { openedBeforeOtherWork = log.count(QStringLiteral("Received URL")); });
    ASSERT_TRUE(
        test::waitUntil([&] { return log.count(QStringLiteral("Received URL")) == 5000; }, 60000));
    EXPECT_LE(openedBeforeOtherWork, LinkQueue::kBatch);
    EXPECT_GE(openedBeforeOtherWork, 0);
    // The sheet follows each batch's last invitation a turn later: in the end, the very last.
    const auto pendingOrg = [&] {
        const auto& pending = shell.gate()->model().pendingInvite();
        return pending ? pending->orgId : QString();
    };
    EXPECT_TRUE(test::waitUntil([&] { return pendingOrg() == QStringLiteral("o4999"); }))
        << pendingOrg().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Links not opened {overLimit=0, repeated=5000}")), 1);

    // A quit drops what waits.
    for (int n = 0; n < 1000; ++n)
        request.urls[n] = QUrl(QStringLiteral("penwick://invite?org=late%1&id=i&token=t").arg(n));
    log.clear();
    shell.perform(request);
    shell.requestQuit();
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.contains(QStringLiteral("All services stopped")); }, 20000));
    EXPECT_LE(log.count(QStringLiteral("Received URL")), LinkQueue::kBatch);
}

// The start afresh after Reset All Data is given the program's own options again, not the links
// and commands of the start before: an invitation link would wait for whoever signs in next.
TEST(LaunchRequestTest, AStartAfreshKeepsOptionsButNotLinksOrCommands) {
    const QStringList given{QStringLiteral("-platform"),
                            QStringLiteral("xcb"),
                            QStringLiteral("penwick://invite?org=o&id=i&token=t0ken"),
                            QStringLiteral("--toggle-helper"),
                            QStringLiteral("https://penwick.example/invite?org=o&id=i&token=t"),
                            QStringLiteral("--some-flag"),
                            QStringLiteral("notes.txt")};
    const QStringList kept = LaunchRequest::withoutRequests(given);
    EXPECT_EQ(kept, (QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"),
                                 QStringLiteral("--some-flag"), QStringLiteral("notes.txt")}));
    EXPECT_TRUE(LaunchRequest::parse(kept).isEmpty());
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

// The Penwick menu always offers the helper panel, with the shortcut that works now, in Linux
// words; the tray row says the same.
TEST_F(AppShellTest, ThePenwickMenuOpensHelperWickWithTheCurrentShortcut) {
    QAction* item = shell.mainWindow()->helperAction();
    EXPECT_EQ(item->text(), QStringLiteral("Open HelperWick"));
    EXPECT_FALSE(item->isEnabled()) << "not before a sign-in";
    EXPECT_TRUE(
        shell.mainWindow()->menuBar()->actions().value(0)->menu()->actions().contains(item));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Space));
    EXPECT_EQ(shell.helperShortcut(), QStringLiteral("Alt+Space"));

    services.platform.expansion.hotkeyStore->setOverrides(
        {{"toggleHelperWick", R"({"carbonKeyCode":4,"carbonModifiers":2304})"}});
    EXPECT_EQ(shell.helperShortcut(), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H));
    services.platform.expansion.hotkeyStore->setOverrides({{"toggleHelperWick", false}});
    EXPECT_EQ(shell.helperShortcut(), std::nullopt);
    EXPECT_TRUE(item->shortcut().isEmpty());

    EXPECT_EQ(AppShell::helperItemText(false, QStringLiteral("Alt+Space")),
              QStringLiteral("Open HelperWick (Alt+Space)"));
    EXPECT_EQ(AppShell::helperItemText(true, QStringLiteral("Ctrl+Alt+H")),
              QStringLiteral("Close HelperWick (Ctrl+Alt+H)"));
    EXPECT_EQ(AppShell::helperItemText(false, std::nullopt), QStringLiteral("Open HelperWick"));
}

// The desktop took Alt+Space: the window says so with a way to another shortcut, the menus stop
// naming it, and once a working one is bound the notice goes.
TEST_F(AppShellTest, AShortcutTheDesktopTookIsANoticeThatLeadsToTheShortcutsTab) {
    signIn();
    hotkeys().stop();
    hotkeyGrabber().setTakenElsewhere({PWKeyCombo::defaultCombo().chord()});
    hotkeys().start();
    ASSERT_EQ(shell.notices().notices().size(), 1);
    const ShellNotices::Notice notice = shell.notices().notices().front();
    EXPECT_EQ(notice.text, QStringLiteral("Alt+Space is used by your desktop — choose another "
                                          "shortcut for HelperWick"));
    EXPECT_EQ(notice.actionLabel, QStringLiteral("Choose Shortcut…"));
    EXPECT_EQ(shell.helperShortcut(), std::nullopt) << "a refused shortcut is not offered";
    EXPECT_TRUE(shell.mainWindow()->helperAction()->shortcut().isEmpty());
    EXPECT_TRUE(shell.mainWindow()->helperAction()->isEnabled()) << "the menu item still works";

    shell.notices().trigger(notice.id);
    auto* content = qobject_cast<ContentView*>(shell.gate()->mainContent());
    ASSERT_NE(content, nullptr);
    auto* settings = qobject_cast<SettingsView*>(content->settingsLayer());
    ASSERT_NE(settings, nullptr) << "Choose Shortcut… opened no settings";
    EXPECT_EQ(settings->model().selectedTab(), SettingsTab::shortcuts);
    // Asked again while the settings show, the tab is chosen in place.
    settings->model().selectTab(SettingsTab::general);
    shell.notices().trigger(notice.id);
    EXPECT_EQ(settings->model().selectedTab(), SettingsTab::shortcuts);

    services.platform.expansion.hotkeyStore->setOverrides(
        {{"toggleHelperWick", R"({"carbonKeyCode":4,"carbonModifiers":2304})"}});
    EXPECT_TRUE(shell.notices().notices().isEmpty());
    EXPECT_EQ(shell.helperShortcut(), QStringLiteral("Ctrl+Alt+H"));
}

// Closing the window leaves Penwick running (snippets and the shortcut go on) and says so once;
// a later start shows the window again.
TEST_F(AppShellTest, ClosingTheWindowKeepsPenwickRunningAndSaysSoOnce) {
    MainWindow& window = *shell.mainWindow();
    shell.show();
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(shell.isQuitting());
    EXPECT_TRUE(log.contains("Main window closed — Penwick keeps running"));
    QMessageBox* box = keepRunningBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Penwick keeps running: your snippets still expand. To "
                                          "quit, start Penwick again and choose Penwick ▸ Quit"));
    box->accept();

    shell.handleArguments({}); // `penwick` started again
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(keepRunningBox(), nullptr) << "said once";
    EXPECT_FALSE(shell.isQuitting());
}

// Quitting closes the window too (Qt closes every window on the way out): that is no window the
// user closed, so nothing says Penwick keeps running, and a later close still explains it.
TEST_F(AppShellTest, QuittingWithTheWindowOpenDoesNotSayPenwickKeepsRunning) {
    MainWindow& window = *shell.mainWindow();
    shell.show();
    bool finished = false;
    QObject::connect(&shell, &AppShell::quitFinished, [&] { finished = true; });
    shell.requestQuit();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(log.contains("Main window closed — Penwick keeps running"));
    EXPECT_EQ(keepRunningBox(), nullptr);
    EXPECT_FALSE(defaults.boolValue(AppShell::kKeepRunningToldKey).value_or(false))
        << "the first close in a later run still explains it";
}

// `penwick --toggle-helper` and its kin: a helper command never brings the main window over the
// application it is for; without a signed-in account it shows the window instead, and during a
// sign-in under way it waits for it.
TEST_F(AppShellTest, HelperCommandsRunForASignedInUserAndOtherwiseShowTheWindow) {
    MainWindow& window = *shell.mainWindow();
    shell.show();
    ASSERT_TRUE(test::waitUntil(
        [&] { return services.auth.accounts.auth->authState() == AuthState::unauthenticated; }));
    window.hide();
    shell.perform(LaunchRequest::parse({QStringLiteral("--toggle-helper")}));
    EXPECT_TRUE(log.contains("HelperWick needs a signed-in account — showing the window "
                             "{action=toggle-helper}"));
    EXPECT_TRUE(window.isVisible());

    signIn();
    window.hide();
    log.clear();
    shell.perform(LaunchRequest::parse({QStringLiteral("--toggle-helper")}));
    EXPECT_TRUE(log.contains("HelperWick command {action=toggle-helper}", "hotkey"));
    QAction* item = window.helperAction();
    ASSERT_TRUE(test::waitUntil([&] { return item->text() == QStringLiteral("Close HelperWick"); }))
        << "the panel did not open";
    EXPECT_FALSE(window.isVisible()) << "the window stayed out of the panel's way";
    shell.perform(LaunchRequest::parse({QStringLiteral("--close-helper")}));
    EXPECT_TRUE(test::waitUntil([&] { return item->text() == QStringLiteral("Open HelperWick"); }));

    shell.perform(LaunchRequest::parse({QStringLiteral("--show-window")}));
    EXPECT_TRUE(window.isVisible());
}

// A command given to the very start waits while the sign-in is still being settled; when it
// settles on nobody signed in, the window with the sign-in shows instead.
TEST_F(AppShellTest, AHelperCommandAtTheStartWaitsForTheSignInToSettle) {
    ASSERT_EQ(services.auth.accounts.auth->authState(), AuthState::loading);
    shell.perform(LaunchRequest::parse({QStringLiteral("--toggle-helper")}));
    EXPECT_TRUE(log.contains("HelperWick command waits for the sign-in {action=toggle-helper}"));
    EXPECT_FALSE(shell.mainWindow()->isVisible());
    shell.show(); // the start's own window: its first appearance settles the sign-in
    ASSERT_TRUE(test::waitUntil(
        [&] { return services.auth.accounts.auth->authState() == AuthState::unauthenticated; }));
    EXPECT_TRUE(log.contains("HelperWick needs a signed-in account — showing the window"));
    EXPECT_TRUE(shell.mainWindow()->isVisible());
    EXPECT_FALSE(log.contains("HelperWick command {action=toggle-helper}"));
}

// In a Wayland session the window says, a moment after the start (the engine's hello), whether
// Penwick's input method is on and how to switch it on; the same state is told once.
TEST(AppShellWaylandTest, AWaylandSessionTellsTheInputMethodsStateOnce) {
    test::LogCapture log;
    QTemporaryDir components;
    QFile component(components.filePath("penwick.xml"));
    ASSERT_TRUE(component.open(QIODevice::WriteOnly));
    component.close();
    qputenv("IBUS_COMPONENT_PATH", components.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    UserDefaults defaults;
    VirtualScheduler scheduler;
    const AppEnvironment environment{defaults, SystemClock::instance(), scheduler};
    for (int start = 0; start < 2; ++start) {
        AppBackends backends = AppBackends::inMemory(environment);
        backends.crossApplication = CrossApplicationPlatform::inMemory(false);
        backends.crossApplication.session.kind = DisplaySession::Kind::xwayland;
        AppServices services(environment, std::move(backends));
        AppShell shell(services);
        scheduler.advance(AppShell::InputMethodHelloWait - std::chrono::milliseconds(1));
        EXPECT_TRUE(shell.notices().notices().isEmpty()) << "waits for the engine's hello";
        scheduler.advance(std::chrono::milliseconds(1));
        if (start == 0) {
            ASSERT_EQ(shell.notices().notices().size(), 1);
            const QString text = shell.notices().notices().front().text;
            EXPECT_TRUE(text.contains("Settings ▸ Keyboard ▸ Input Sources")) << text.toStdString();
            EXPECT_TRUE(text.contains("only in X11 (XWayland) programs"));
            EXPECT_TRUE(text.contains("penwick --toggle-helper"));
        } else {
            EXPECT_TRUE(shell.notices().notices().isEmpty()) << "told once";
        }
    }
    qunsetenv("IBUS_COMPONENT_PATH");
    qunsetenv("XDG_CURRENT_DESKTOP");
}

// Under XWayland Penwick's own Alt+Space is grabbed but reaches no Wayland window: in a Wayland
// session the tray row names no key and its tooltip names the desktop's shortcut running
// `penwick --toggle-helper`, as "Did you know?" does; on X11 both name Alt+Space.
TEST(AppShellWaylandTest, TheTrayRowNamesTheDesktopsShortcutInAWaylandSession) {
    for (const auto kind : {DisplaySession::Kind::x11, DisplaySession::Kind::xwayland}) {
        const bool wayland = kind == DisplaySession::Kind::xwayland;
        SCOPED_TRACE(wayland ? "Wayland" : "X11");
        UserDefaults defaults;
        VirtualScheduler scheduler;
        const AppEnvironment environment{defaults, SystemClock::instance(), scheduler};
        AppBackends backends = AppBackends::inMemory(environment);
        backends.crossApplication = CrossApplicationPlatform::inMemory(true);
        backends.crossApplication.session.kind = kind;
        AppServices services(environment, std::move(backends));
        AppShell::Window ahead;
        ahead.trayAsked = true;
        ahead.tray = std::make_unique<QSystemTrayIcon>();
        ahead.trayMenu = std::make_unique<QMenu>();
        AppShell shell(services, std::move(ahead));
        ASSERT_NE(shell.trayIcon(), nullptr);
        ASSERT_FALSE(shell.trayMenu()->actions().isEmpty());
        const QString row = shell.trayMenu()->actions().first()->text();
        const QString tip = shell.trayIcon()->toolTip();
        if (wayland) {
            EXPECT_EQ(row, QStringLiteral("Open HelperWick"));
            EXPECT_TRUE(tip.startsWith(row) && tip.contains("“penwick --toggle-helper”") &&
                        !tip.contains("Alt+Space"))
                << tip.toStdString();
        } else {
            EXPECT_EQ(row, QStringLiteral("Open HelperWick (Alt+Space)"));
            EXPECT_EQ(tip, row);
        }
    }
}

// Under KDE, with no toolkit variable naming an input method, a running Fcitx5 (its name owned
// on the session bus) is the one the notice gives the steps for, not IBus.
TEST(AppShellWaylandTest, UnderKdeARunningFcitx5GetsItsOwnSteps) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    ASSERT_TRUE(daemon.waitForStarted());
    ASSERT_TRUE(test::waitUntil([&] { return daemon.canReadLine(); }));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection fcitx5 = QDBusConnection::connectToBus(address, "fcitx5");
    ASSERT_TRUE(fcitx5.registerService(InputMethodNotice::Fcitx5BusName));
    QTemporaryDir data;
    QTemporaryDir components;
    ASSERT_TRUE(QDir(data.path()).mkpath("fcitx5/addon"));
    for (const QString& file :
         {data.filePath("fcitx5/addon/penwick.conf"), components.filePath("penwick.xml")}) {
        QFile installed(file);
        ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_DATA_DIRS", data.path().toUtf8());
    qputenv("IBUS_COMPONENT_PATH", components.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    for (const char* name : {"GTK_IM_MODULE", "QT_IM_MODULE", "XMODIFIERS"})
        qunsetenv(name);
    {
        test::LogCapture log;
        UserDefaults defaults;
        VirtualScheduler scheduler;
        const AppEnvironment environment{defaults, SystemClock::instance(), scheduler};
        AppBackends backends = AppBackends::inMemory(environment);
        backends.crossApplication = CrossApplicationPlatform::inMemory(false);
        backends.crossApplication.session.kind = DisplaySession::Kind::xwayland;
        // Penwick's end of its engine, on the session bus where Fcitx5 runs; no engine has said
        // hello.
        backends.crossApplication.inputMethod = std::make_unique<InputMethodBridge>(
            QDBusConnection::connectToBus(address, "penwick"), QString());
        ASSERT_TRUE(backends.crossApplication.inputMethod->publish());
        AppServices services(environment, std::move(backends));
        AppShell shell(services);
        scheduler.advance(AppShell::InputMethodHelloWait);
        ASSERT_TRUE(test::waitUntil([&] { return !shell.notices().notices().isEmpty(); }));
        const QString text = shell.notices().notices().front().text;
        EXPECT_TRUE(text.contains("fcitx5-configtool")) << text.toStdString();
        EXPECT_FALSE(text.contains("IBus")) << text.toStdString();
    }
    QDBusConnection::disconnectFromBus("penwick");
    QDBusConnection::disconnectFromBus("fcitx5");
    daemon.kill();
    daemon.waitForFinished();
    qunsetenv("XDG_DATA_DIRS");
    qunsetenv("IBUS_COMPONENT_PATH");
    qunsetenv("XDG_CURRENT_DESKTOP");
}

// The notice in each state, on each desktop: how to switch the input method on there, and what
// works without it.
TEST(InputMethodNoticeTest, SaysHowToSwitchItOnWhereTheUserIs) {
    using State = InputMethodNotice::State;
    const DisplaySession xwayland{DisplaySession::Kind::xwayland};
    const DisplaySession wayland{DisplaySession::Kind::wayland};
    struct Case {
        DisplaySession session;
        State state;
        QString desktop;
        QStringList says;
    };
    const Case cases[] = {
        {xwayland, State::active, "", {"work in this Wayland session", "(penwick-us)"}},
        {xwayland, State::installed, "kde", {"Virtual Keyboard", "IBus Wayland", "XWayland"}},
        {wayland, State::installed, "", {"ibus engine penwick-us", "snippets do not expand"}},
        {xwayland,
         State::missing,
         "fcitx",
         {"not installed", "restart Fcitx5", "fcitx5-configtool"}},
        {wayland, State::installed, "fcitx", {"Fcitx5 menu in the tray", "snippets do not expand"}},
    };
    for (const Case& c : cases) {
        const QString text =
            InputMethodNotice::text(c.session, c.state, c.desktop, QStringLiteral("penwick-us"));
        for (const QString& said : c.says)
            EXPECT_TRUE(text.contains(said))
                << text.toStdString() << " lacks " << said.toStdString();
    }
    EXPECT_TRUE(
        InputMethodNotice::text(DisplaySession{DisplaySession::Kind::x11}, State::missing, "")
            .isEmpty());
    const auto environment = [](QHash<QString, QString> values) {
        return [values](const char* name) { return values.value(QString::fromLatin1(name)); };
    };
    // The toolkits' variables decide where they name an input method; where they name none
    // (KDE starts the one its settings choose), a running Fcitx5 is the session's.
    const struct {
        QHash<QString, QString> variables;
        bool fcitx5Runs;
        QString desktop;
    } desktops[] = {
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, false, "gnome"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, false, "kde"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"GTK_IM_MODULE", "fcitx"}}, false, "fcitx"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}}, true, "fcitx"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"QT_IM_MODULE", "wayland"}}, true, "fcitx"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"XMODIFIERS", "@im=ibus"}}, true, "kde"},
    };
    for (const auto& c : desktops)
        EXPECT_EQ(InputMethodNotice::desktopOf(environment(c.variables), c.fcitx5Runs), c.desktop)
            << c.variables.keys().join(',').toStdString() << " " << c.fcitx5Runs;
}

// Installed is where the session's input method reads it: under Fcitx5 the addon's description
// in a data folder of the user's or the system's, else the IBus component.
TEST(InputMethodNoticeTest, FindsTheEngineWhereTheSessionsInputMethodReadsIt) {
    QTemporaryDir home;
    QTemporaryDir system;
    QDir(home.path()).mkpath(".local/share/fcitx5/addon");
    QDir(system.path()).mkpath("fcitx5/addon");
    QDir(system.path()).mkpath("ibus");
    QFile(system.filePath("ibus/penwick.xml")).open(QIODevice::WriteOnly);
    const auto environment = [](QHash<QString, QString> values) {
        return [values](const char* name) { return values.value(QString::fromLatin1(name)); };
    };
    const QHash<QString, QString> fcitx{{"XMODIFIERS", "@im=fcitx"},
                                        {"HOME", home.path()},
                                        {"XDG_DATA_DIRS", system.path()},
                                        {"IBUS_COMPONENT_PATH", system.filePath("ibus")}};
    EXPECT_FALSE(InputMethodNotice::isInstalled(environment(fcitx), false))
        << "IBus's component is not Fcitx5's addon";
    QHash<QString, QString> ibus = fcitx;
    ibus.remove("XMODIFIERS");
    EXPECT_TRUE(InputMethodNotice::isInstalled(environment(ibus), false));
    EXPECT_FALSE(InputMethodNotice::isInstalled(environment(ibus), true))
        << "a running Fcitx5 reads its addons, not IBus's components";

    for (const QString& folder : {home.filePath(".local/share"), system.path()}) {
        QFile addon(folder + "/fcitx5/addon/penwick.conf");
        ASSERT_TRUE(addon.open(QIODevice::WriteOnly));
        EXPECT_TRUE(InputMethodNotice::isInstalled(environment(fcitx), false))
            << folder.toStdString();
        addon.remove();
    }
}

} // namespace
