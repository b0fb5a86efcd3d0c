#include "accounts/AuthService.h"
#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/FirstWindowWarmUp.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "kit/PWControl.h"
#include "kit/PWSortButton.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "support/LogCapture.h"
#include "support/X11TestUtil.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/account/AuthGate.h"
#include "ui/editor/TemplateEditorLayer.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/PWSidebarView.h"
#include "ui/shell/PWTeamSwitcher.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

using namespace penwick;

namespace {

// Holds the session's system-tray selection, as a tray host of the desktop does, so the program
// finds a tray on the bare Xvfb display. Docking requests are left unanswered.
class FakeTrayHost {
public:
    FakeTrayHost() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) {
            return;
        }
        const int screen = DefaultScreen(m_display);
        m_window =
            XCreateSimpleWindow(m_display, RootWindow(m_display, screen), 0, 0, 1, 1, 0, 0, 0);
        const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen);
        XSetSelectionOwner(m_display, XInternAtom(m_display, name.constData(), False), m_window,
                           CurrentTime);
        XSync(m_display, False);
    }
    ~FakeTrayHost() {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

QString screenshotPath(const QString& name) {
    const QString folder = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

// Runs against a real X server (Xvfb) to prove the window maps there, not only offscreen.
TEST(MainWindowOnX11, IsExposedOnARealDisplay) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    MainWindow window;
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(1120, 720));
}

// The program's start: the tray's item is made before the window goes on screen (making it asks
// the tray host, which may be busy asking about the window once it shows), then the shell
// takes both over and gives the item its rows.
TEST(AppShellOnX11, TheWindowShownAheadComesWithTheTrayItemTheShellFills) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FakeTrayHost trayHost;
    AppShell::Window ahead = AppShell::showWindowAhead();
    ASSERT_TRUE(ahead.window->isVisible());
    ASSERT_NE(ahead.tray, nullptr) << "the fake tray host owns the selection";
    EXPECT_EQ(ahead.tray->contextMenu(), ahead.trayMenu.get());
    EXPECT_TRUE(ahead.trayMenu->actions().isEmpty()) << "its rows are the shell's";
    QSystemTrayIcon* const tray = ahead.tray.get();
    UserDefaults defaults;
    const AppEnvironment environment{
        defaults, SystemClock::instance(), QtScheduler::main(), {}, true};
    AppServices services(environment, AppBackends::inMemory(environment));
    AppShell shell(services, std::move(ahead));
    EXPECT_EQ(shell.trayIcon(), tray);
    EXPECT_EQ(tray->parent(), &shell);
    EXPECT_TRUE(tray->isVisible());
    ASSERT_EQ(tray->contextMenu(), shell.trayMenu());
    const QList<QAction*> rows = shell.trayMenu()->actions();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.first(), shell.helperAction());
    EXPECT_EQ(rows.at(1)->text(), QStringLiteral("Open Penwick"));
    EXPECT_EQ(rows.at(3)->text(), QStringLiteral("Quit Penwick"));
}

// The program reports its icon from its start: every window and dialog shows it, and the sign-in
// card heads with it.
TEST(AppShellOnX11, TheProgramReportsItsIconFromTheWindowShownAhead) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QApplication::setWindowIcon(QIcon());
    AppShell::Window ahead = AppShell::showWindowAhead();
    ASSERT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(QApplication::windowIcon().pixmap(72, 72).isNull());
    QDialog dialog;
    EXPECT_EQ(dialog.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// The program's start as main() makes it: the fonts and image plugins are made on a worker while
// the window is built and shown on the main thread; neither waits on the other for good, and what
// the worker opened then serves the main thread.
TEST(AppShellOnX11, TheWindowShownAheadWhileAWorkerWarmsUpWhatItNeeds) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    warmUpForFirstWindow();
    AppShell::Window ahead = AppShell::showWindowAhead();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(ahead.window.get()));
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10000)) << "the warm-up ends";
    const QImage icon(QStringLiteral(":/icons/penwick.svg"));
    EXPECT_FALSE(icon.isNull()) << "the image plugin opened on the worker reads on the main thread";
    EXPECT_FALSE(QFontDatabase::families().isEmpty());
}

// The whole shell on a display, over in-memory backends: first appearance, a sign-in, the
// signed-in window, the tray's menu, the log export through its file dialog and Ctrl+Q.
TEST(AppShellOnX11, SignedInWindowTrayLogExportAndQuit) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FakeTrayHost trayHost;
    test::LogCapture log;
    QTemporaryDir dir;
    UserDefaults defaults;
    const AppEnvironment environment{defaults, SystemClock::instance(), QtScheduler::main()};
    AppServices services(environment, AppBackends::inMemory(environment));
    AppShell shell(services);
    MainWindow& window = *shell.mainWindow();
    shell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(shell.app().hasAppeared());
    EXPECT_TRUE(log.contains(QStringLiteral("App launched")));

    // Signing in with the embedded Google step (this computer's account) opens the main window.
    AuthService& auth = *services.auth.accounts.auth;
    spawn([&auth]() -> Task<void> { co_await auth.signInWithGoogle(); });
    ASSERT_TRUE(test::waitUntil([&] { return auth.authState() == AuthState::authenticated; }));
    AuthGate* gate = shell.gate();
    ASSERT_EQ(window.content(), gate);
    ASSERT_TRUE(test::waitUntil([&] { return gate->mainContent() != nullptr; }));
    auto* content = qobject_cast<ContentView*>(gate->mainContent());
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return content->isVisible(); }));
    EXPECT_TRUE(content->sidebar()->isVisible());
    // The templates destination is the template library over the signed-in workspace's store.
    EXPECT_EQ(content->currentScreen()->objectName(), QStringLiteral("templates_destination"));
    ASSERT_TRUE(test::waitUntil([&] {
        auto* library =
            content->currentScreen()->findChild<QWidget*>(QStringLiteral("templates_screen"));
        return library && library->isVisible();
    }));
    EXPECT_TRUE(log.contains(QStringLiteral("Auth settled — configuring workspace & sync")));
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("main-window.png"))));

    // A real click on "Playbook" shows its screen; the team row shows the coming-soon screen.
    PWSidebarNavRow* playbook = content->sidebar()->navRows().at(2);
    QTest::mouseClick(playbook, Qt::LeftButton, {}, playbook->rect().center());
    EXPECT_EQ(content->currentScreen()->objectName(), QStringLiteral("playbook_screen"));
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("playbook.png"))));
    auto* team = content->sidebar()->teamSwitcher()->rows().at(1);
    QTest::mouseClick(team, Qt::LeftButton, {}, team->rect().center());
    ASSERT_TRUE(test::waitUntil([&] {
        return content->currentScreen()->objectName() == QStringLiteral("team_coming_soon");
    }));
    QTest::qWait(50);
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("team.png"))));
    team = content->sidebar()->teamSwitcher()->rows().at(0);
    QTest::mouseClick(team, Qt::LeftButton, {}, team->rect().center());
    ASSERT_TRUE(test::waitUntil([&] {
        return content->currentScreen()->objectName() == QStringLiteral("playbook_screen");
    })) << "back on the personal workspace, the chosen destination again";

    // "Open in editor" from the helper panel names a template: the library comes to the front
    // with that template's editor over it.
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_TRUE(store && !store->categories().empty());
    const std::shared_ptr<Template> item = store->categories().front()->sortedTemplates().at(0);
    services.notifications.post(QStringLiteral("com.vantu.penwick.openInEditor"),
                                QVariant::fromValue(item->persistentModelID()));
    auto* editors = content->findChild<TemplateEditorLayer*>();
    ASSERT_NE(editors, nullptr);
    ASSERT_TRUE(test::waitUntil([&] {
        return editors->editor() && editors->editor()->isVisible();
    })) << "no editor for the named template";
    EXPECT_EQ(editors->editor()->model().mode().item, item);
    EXPECT_EQ(content->currentScreen()->objectName(), QStringLiteral("templates_destination"));
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("open-in-editor.png"))));
    QTest::keyClick(editors->editor(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return editors->editor() == nullptr; }));

    // The helper panel's way to choose an AI service: settings open on their Tools tab.
    services.notifications.post(QStringLiteral("com.vantu.penwick.openSettings"),
                                QStringLiteral("tools"));
    ASSERT_TRUE(test::waitUntil([&] { return content->settingsLayer() != nullptr; }));
    auto* settings = qobject_cast<SettingsView*>(content->settingsLayer());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->model().selectedTab(), SettingsTab::tools);
    settings->model().escapePressed();
    ASSERT_TRUE(test::waitUntil([&] { return content->settingsLayer() == nullptr; }));

    // Learn opens over the window from the sidebar, and Escape closes it again.
    PWSidebarBottomRow* learn = content->sidebar()->learnRow();
    ASSERT_TRUE(learn->isEnabled());
    QTest::mouseClick(learn, Qt::LeftButton, {}, learn->rect().center());
    ASSERT_TRUE(test::waitUntil(
        [&] { return content->learnLayer() && content->learnLayer()->isVisible(); }));
    QTest::qWait(100);
    EXPECT_TRUE(window.grab().save(screenshotPath(QStringLiteral("learn.png"))));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                : content->learnLayer(),
                    Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return content->learnLayer() == nullptr; }));
    EXPECT_TRUE(content->sidebar()->isEnabled());

    // The tray item, with the helper panel's row first.
    ASSERT_NE(shell.trayIcon(), nullptr) << "the fake tray host owns the selection";
    EXPECT_EQ(shell.trayIcon()->toolTip(), QStringLiteral("Open HelperWick (Alt+Space)"));
    QMenu& tray = *shell.trayMenu();
    ASSERT_FALSE(tray.actions().isEmpty());
    EXPECT_EQ(tray.actions().first()->text(), QStringLiteral("Open HelperWick (Alt+Space)"));
    tray.popup(QPoint(200, 200));
    ASSERT_TRUE(test::waitUntil([&] { return tray.isVisible(); }));
    QTest::qWait(100);
    EXPECT_TRUE(tray.grab().save(screenshotPath(QStringLiteral("tray-menu.png"))));
    log.clear();
    tray.actions().first()->trigger();
    EXPECT_TRUE(log.contains(QStringLiteral("Tray item clicked")));
    tray.hide();

    // "Download Logs…" asks where to save through its dialog and writes the export there.
    const QString target = dir.filePath(QStringLiteral("Penwick-Logs.txt"));
    // The dialog runs modally inside the trigger; a timer answers it as the user would.
    QString proposed;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("download_logs_dialog"));
        if (!dialog || !dialog->isVisible()) {
            return;
        }
        answer.stop();
        proposed = dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1);
        dialog->selectFile(target);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    answer.start(50);
    window.downloadLogsAction()->trigger();
    EXPECT_EQ(proposed, QStringLiteral("Penwick-Logs.txt"));
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.contains(QStringLiteral("Logs exported successfully")); }));
    EXPECT_TRUE(log.contains(QStringLiteral("Logs exported successfully {path=Penwick-Logs.txt}")));
    QFile exported(target);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(exported.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Penwick Logs\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[app] Tray item clicked")));

    // Mouse-only use leaves no focus ring, also once the window was left and activated again;
    // the ring is the keyboard's, and Tab brings it.
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    auto clickOn = [](QWidget* widget) {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    };
    auto ringed = [&] {
        QStringList out;
        for (const PWControl* control : window.findChildren<PWControl*>())
            if (control->isVisible() && control->hasState(PWControl::State::Focused))
                out << control->objectName();
        return out.join(u',').toStdString();
    };
    clickOn(content->sidebar()->navRows().at(2));
    ASSERT_TRUE(test::waitUntil([&] {
        return content->currentScreen()->objectName() == QStringLiteral("playbook_screen");
    }));
    clickOn(content->sidebar()->navRows().at(0));
    clickOn(content->sidebar()->teamSwitcher()->rows().at(0));
    PWSortButton* sort = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        for (PWSortButton* button : content->findChildren<PWSortButton*>())
            if (button->isVisible())
                sort = button;
        return sort != nullptr;
    }));
    clickOn(sort);
    QTest::qWait(300);
    test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTest::qWait(300);
    EXPECT_EQ(ringed(), "") << "after clicks";
    MainWindow other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return other.isActiveWindow(); }));
    other.close();
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    QTest::qWait(100);
    EXPECT_EQ(ringed(), "") << "after the window was activated again";
    test::xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    EXPECT_TRUE(test::waitUntil([&] { return !ringed().empty(); })) << "Tab shows no ring";

    // Ctrl+Q stops every service in order and leaves.
    log.clear();
    bool quit = false;
    QObject::connect(&shell, &AppShell::quitFinished, [&] { quit = true; });
    window.activateWindow();
    ASSERT_TRUE(test::waitUntil([&] { return window.isActiveWindow(); }));
    // A real key press through the X server, as the user makes it.
    EXPECT_EQ(test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")}), 0);
    ASSERT_TRUE(test::waitUntil([&] { return quit; }));
    const QStringList app = log.lines(QStringLiteral("app"));
    const QStringList expected = {
        QStringLiteral("Removed the tray item"),    QStringLiteral("Quitting — stopping services"),
        QStringLiteral("Stopped the helper panel"), QStringLiteral("Stopped snippet expansion"),
        QStringLiteral("Stopped key dictation"),    QStringLiteral("Library saved"),
        QStringLiteral("All services stopped")};
    EXPECT_EQ(app.join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(log.contains(QStringLiteral("SnippetService stopped")))
        << "snippet expansion ran while signed in and was stopped at quit";
}

} // namespace
