#include "app/AppServices.h"
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "app/PenwickApp.h"
#include "app/ShellNotices.h"
#include "app/SingleInstance.h"
#include "support/LogCapture.h"
#include "ui/account/AuthGate.h"

#include "accounts/AuthService.h"
#include "accounts/NetworkMonitor.h"
#include "ai/RetrievalAssembly.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "logging/BreadcrumbService.h"
#include "logging/Log.h"
#include "model/WorkspaceManager.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "settings/Preferences.h"
#include "templates/TemplateStore.h"
#include "templates/TemplatesAssembly.h"
#include "ui/account/AuthGate.h"
#include "voice/dictation/DictationAssembly.h"
#include "voice/dictation/KeyDictationService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/time.h>

using namespace penwick;

namespace {

// The program as the composition root wires it, on virtual time: nothing that the main window's
// first frame does not need is built or run before it.
class StartupWork : public ::testing::Test {
protected:
    bool dictationBuilt() const { return services.dictation.isBuilt(); }
    bool recorderBuilt() const { return services.ai.voice.isBuilt(); }

    UserDefaults defaults;
    VirtualScheduler scheduler;
    // Under the harness the first appearance starts no telemetry of the process's own.
    AppEnvironment environment{defaults, scheduler, scheduler, {}, true};
    AppServices services{environment, AppBackends::inMemory(environment)};
    AppShell shell{services};
};

// The library's lists read every template: the main window's first frame is drawn before them,
// and they are worked out on the scheduler's turn after that frame is on screen (in the wait for
// the start's session check), so that a library screen built after it shows its tiles at once.
TEST_F(StartupWork, TheFirstFrameIsDrawnBeforeTheLibrarysListsAreWorkedOut) {
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_TRUE(store);
    EXPECT_FALSE(store->listsComputed()) << "not as the services are built";
    QSignalSpy painted(shell.mainWindow(), &MainWindow::firstFramePainted);
    shell.show();
    scheduler.runPending();
    EXPECT_FALSE(store->listsComputed()) << "not while the window is being shown";
    for (int i = 0; i < 20 && painted.isEmpty(); ++i) {
        EXPECT_FALSE(store->listsComputed()) << "not before the first frame is on screen";
        QApplication::processEvents();
    }
    ASSERT_EQ(painted.count(), 1);
    scheduler.runPending();
    EXPECT_TRUE(store->listsComputed()) << "on the turn after the first frame";
    // The seeded library: four collections of one template each.
    EXPECT_EQ(store->totalTemplateCount(), 4);
}

// The gate's loading page stays off the screen while it is empty; a start whose account state
// takes a while to settle (here it never does: the harness starts no listening) shows its face.
TEST_F(StartupWork, AStartThatWaitsShowsTheLoadingFaceInTime) {
    shell.show();
    AuthGate& gate = *shell.gate();
    scheduler.advance(AuthGateViewModel::kLoadingFaceDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(gate.isVisible()) << "nothing to show yet";
    scheduler.advance(std::chrono::milliseconds(1));
    ASSERT_EQ(gate.model().screen(), AuthGateViewModel::Screen::loading);
    EXPECT_TRUE(gate.isVisible());
    QWidget* text = gate.findChild<QWidget*>(QStringLiteral("gate_loadingText"));
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isVisible());
}

// Whatever reads the lists before the first frame gets them whole at once, not an empty start.
TEST_F(StartupWork, AReadBeforeTheFirstFrameWorksTheListsOutAtOnce) {
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_TRUE(store);
    ASSERT_FALSE(store->listsComputed());
    EXPECT_EQ(store->totalTemplateCount(), 4);
    EXPECT_TRUE(store->listsComputed());
    EXPECT_TRUE(store->pinnedTemplates().empty());
}

TEST_F(StartupWork, DictationAndItsRecorderAreBuiltByTheWarmUpAfterTheFirstFrame) {
    EXPECT_FALSE(dictationBuilt());
    EXPECT_FALSE(recorderBuilt());
    shell.show();
    scheduler.runPending();
    EXPECT_FALSE(dictationBuilt()) << "not in the turn that draws the first frame";
    scheduler.advance(StartupWorkDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(dictationBuilt());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(dictationBuilt());
    EXPECT_TRUE(recorderBuilt());
}

TEST_F(StartupWork, KeyDictationStartedBeforeTheWarmUpIsBuiltThenAndOnlyStartingBuildsIt) {
    const test::LogCapture log;
    PerUserService& keyDictation = *shell.app().perUserServices().keyDictation;
    // A sign-out or quit before anything used dictation has nothing to stop.
    keyDictation.stop();
    EXPECT_FALSE(keyDictation.isRunning());
    EXPECT_FALSE(dictationBuilt());

    defaults.setValue(PreferenceKeys::keyDictationEnabled.toString(), true);
    keyDictation.start();
    ASSERT_TRUE(dictationBuilt()) << "the sign-in's start builds it at once";
    EXPECT_TRUE(log.contains(QStringLiteral("PWKeyDictationService.start() called")));
    DictationAssembly* built = services.dictation.ifBuilt();
    shell.show();
    scheduler.advance(StartupWorkDelay);
    EXPECT_EQ(services.dictation.ifBuilt(), built) << "the warm-up builds nothing twice";
}

// The translation engine looks its data up on disk: not at start, but by the warm-up, or at once
// when a screen asks what it can translate before that.
TEST_F(StartupWork, TheTranslationEngineIsLookedUpByTheWarmUpOrByItsFirstQuestion) {
    DeferredTranslationEngine& engine = *services.ai.translationEngine;
    EXPECT_FALSE(engine.isLoaded());
    shell.show();
    scheduler.runPending();
    EXPECT_FALSE(engine.isLoaded());
    scheduler.advance(StartupWorkDelay);
    EXPECT_TRUE(engine.isLoaded());

    // Before the warm-up, the first question makes it; the answers are the engine's own.
    int made = 0;
    DeferredTranslationEngine asked([&made] {
        ++made;
        auto fake = std::make_shared<FakeTranslationEngine>();
        fake->install(QStringLiteral("en"), QStringLiteral("es"), {{"Hello", "Hola"}});
        fake->offer(QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("apertium-en-de"));
        return fake;
    });
    const LanguagePair spanish{QStringLiteral("en"), QStringLiteral("es")};
    EXPECT_EQ(asked.status(spanish), PairStatus::installed);
    EXPECT_TRUE(asked.isLoaded());
    EXPECT_EQ(asked.packageName({QStringLiteral("en"), QStringLiteral("de")}),
              QStringLiteral("apertium-en-de"));
    EXPECT_EQ(asked.translate(QStringLiteral("Hello"), spanish), QStringLiteral("Hola"));
    EXPECT_EQ(made, 1);
}

// The program as a user starts it (not under the harness), so that its first appearance runs.
class StartupOutsideTheHarness : public ::testing::Test {
protected:
    // The telemetry's log hooks post to the main thread's scheduler, which the program keeps
    // for the whole process and this fixture does not.
    ~StartupOutsideTheHarness() override {
        Log::setErrorHook({});
        Log::setCrashLogHook({});
        Log::setAnalyticsErrorHook({});
        BreadcrumbService::setCrashKeysHook({});
    }

    bool monitorStarted() const { return services.platform.networkMonitor->isStarted(); }

    test::LogCapture log;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    AppEnvironment environment{defaults, scheduler, scheduler};
    AppServices services{environment, AppBackends::inMemory(environment)};
    AppShell shell{services};
};

// Its backend is a plugin and a question on the bus: the monitor starts once the screen the
// account state settles on (the sign-in screen here) is drawn after the first frame, and once.
TEST_F(StartupOutsideTheHarness, TheNetworkMonitorStartsAfterTheSettledScreenIsDrawnOnce) {
    QSignalSpy painted(shell.mainWindow(), &MainWindow::firstFramePainted);
    shell.show();
    ASSERT_TRUE(shell.app().hasAppeared());
    EXPECT_TRUE(log.contains(QStringLiteral("App launched")));
    EXPECT_FALSE(monitorStarted()) << "not while the window is being shown";
    for (int i = 0; i < 20 && painted.isEmpty(); ++i)
        QApplication::processEvents();
    ASSERT_EQ(painted.count(), 1);
    EXPECT_FALSE(monitorStarted()) << "not in the turn that drew the first frame";
    QSignalSpy drawn(shell.mainWindow(), &MainWindow::framePainted);
    for (int i = 0; i < 50 && !monitorStarted(); ++i) {
        const bool settled = shell.gate()->model().screen() != AuthGateViewModel::Screen::loading;
        const int frames = int(drawn.count());
        scheduler.runPending();
        if (monitorStarted()) {
            EXPECT_TRUE(settled) << "not while the gate still shows that it is loading";
            EXPECT_GE(frames, 1) << "not before the settled screen is drawn";
        }
        QApplication::processEvents();
    }
    EXPECT_TRUE(monitorStarted());
    EXPECT_EQ(shell.gate()->model().screen(), AuthGateViewModel::Screen::signIn);
    // The window's fallback for a frame never drawn comes later, and starts nothing again.
    scheduler.advance(StartupWorkDelay);
    EXPECT_FALSE(log.contains(QStringLiteral("NetworkMonitor already started")));
}

// A window the display never draws still gets its monitor, by the fallback.
TEST_F(StartupOutsideTheHarness, AWindowNeverDrawnStartsTheMonitorAtTheWarmUp) {
    shell.show();
    scheduler.advance(StartupWorkDelay - std::chrono::milliseconds(1));
    EXPECT_FALSE(monitorStarted());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(monitorStarted());
}

// The program puts its main window on screen before it builds the services (showWindowAhead);
// the shell then takes it over. What the window's showing and its first frame start must run
// all the same, as the user starts the program (not under the harness).
class StartupWithTheWindowAhead : public ::testing::Test {
protected:
    ~StartupWithTheWindowAhead() override {
        shell.reset();
        // The indexers the sign-in started stop, and their loops end on the scheduler's turn
        // before the services go.
        services.ai.retrieval->stopEmbeddingIndexers();
        scheduler.runPending();
        Log::setErrorHook({});
        Log::setCrashLogHook({});
        Log::setAnalyticsErrorHook({});
        BreadcrumbService::setCrashKeysHook({});
    }

    // Draws the window's first frame, as the loop does while the services are being built.
    void drawFirstFrame() {
        MainWindow& main = *window.window;
        for (int i = 0; i < 20 && !main.firstFrameWasPainted(); ++i)
            QApplication::processEvents();
        ASSERT_TRUE(main.firstFrameWasPainted());
    }
    void takeOver() { shell = std::make_unique<AppShell>(services, std::move(window)); }
    bool monitorStarted() const { return services.platform.networkMonitor->isStarted(); }
    // Turns of the loop and the scheduler until the monitor starts, at most fifty.
    void settle() {
        for (int i = 0; i < 50 && !monitorStarted(); ++i) {
            scheduler.runPending();
            QApplication::processEvents();
        }
    }

    test::LogCapture log;
    AppShell::Window window = AppShell::showWindowAhead();
    MainWindow* const shown = window.window.get();
    UserDefaults defaults;
    VirtualScheduler scheduler;
    AppEnvironment environment{defaults, scheduler, scheduler};
    AppServices services{environment, AppBackends::inMemory(environment)};
    std::unique_ptr<AppShell> shell;
};

TEST_F(StartupWithTheWindowAhead,
       TheShellTakingTheShownWindowRunsItsFirstAppearanceAndStartupWork) {
    ASSERT_TRUE(shown->isVisible()) << "on screen before the services";
    drawFirstFrame();
    EXPECT_FALSE(log.contains(QStringLiteral("App launched")));
    takeOver();
    EXPECT_EQ(shell->mainWindow(), shown);
    EXPECT_TRUE(shell->app().hasAppeared());
    EXPECT_TRUE(log.contains(QStringLiteral("App launched")));
    // The monitor starts once the gate's settled screen is drawn in the window it took.
    EXPECT_FALSE(monitorStarted());
    settle();
    EXPECT_TRUE(monitorStarted());
    EXPECT_NE(shell->gate()->model().screen(), AuthGateViewModel::Screen::loading);
    EXPECT_FALSE(services.dictation.isBuilt());
    scheduler.advance(StartupWorkDelay);
    EXPECT_TRUE(services.dictation.isBuilt()) << "the warm-up was scheduled";
    EXPECT_TRUE(services.ai.translationEngine->isLoaded());
    EXPECT_FALSE(log.contains(QStringLiteral("NetworkMonitor already started")));
    // The shell's content is in the window it took.
    EXPECT_EQ(shown->content(), static_cast<QWidget*>(shell->gate()));
}

// The library's lists wait for the first frame even when the shell comes after it, and the
// store's lists then follow on the scheduler's next turn.
TEST_F(StartupWithTheWindowAhead, TheLibrarysListsFollowAFirstFrameDrawnBeforeTheShell) {
    drawFirstFrame();
    const auto before = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->listsComputed());
    takeOver();
    scheduler.runPending();
    // The first appearance may have opened the workspace's store anew: the one current now.
    const auto store = TemplatesAssembly::currentStore(*services.workspace.manager);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->listsComputed());
}

// A window not yet drawn when the shell takes it: its first frame, when it comes, starts what
// it starts, once; the window's fallback later starts nothing again.
TEST_F(StartupWithTheWindowAhead, AFrameDrawnAfterTheShellTookTheWindowStartsItsWorkOnce) {
    takeOver();
    EXPECT_TRUE(shell->app().hasAppeared());
    settle();
    EXPECT_TRUE(shown->firstFrameWasPainted());
    EXPECT_TRUE(monitorStarted());
    scheduler.advance(StartupWorkDelay);
    EXPECT_FALSE(log.contains(QStringLiteral("NetworkMonitor already started")));
}

// The window's repaints that drew one widget: its paint events, those of one repaint as one (a
// shadow's effect draws what lies under it again within the same repaint).
class FramesDrawn : public QObject {
public:
    FramesDrawn(MainWindow& window, QWidget& watched) {
        connect(&window, &MainWindow::framePainted, this, [this] { ++m_frame; });
        watched.installEventFilter(this);
    }
    int count() const { return int(m_drawn.size()); }

private:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_drawn.insert(m_frame);
        return false;
    }
    int m_frame = 0;
    std::set<int> m_drawn;
};

// In the window shown ahead the gate's empty loading page is not drawn at all, and each screen
// put in front after it (the account state's settled screen, the library once signed in) is
// drawn once, even when it arrives while the window has a repaint pending for something else:
// the updates Qt posts for the widgets it shows come behind that repaint.
TEST_F(StartupWithTheWindowAhead, EachScreenPutInFrontIsDrawnOnce) {
    drawFirstFrame();
    takeOver();
    AuthGate& gate = *shell->gate();
    {
        ASSERT_EQ(gate.currentScreen()->objectName(), QStringLiteral("gate_loading"));
        const FramesDrawn loading(*shown, *gate.currentScreen());
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        ASSERT_EQ(gate.model().screen(), AuthGateViewModel::Screen::loading);
        EXPECT_EQ(loading.count(), 0) << "the gate's empty loading page";
    }
    // Turns of the scheduler and the loop, each with a repaint pending, until `done`; then how
    // many repaints drew the screen in front.
    const auto framesOfTheScreenOnceIn = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            shown->update();
            scheduler.runPending();
            if (!done())
                QApplication::processEvents();
        }
        EXPECT_TRUE(done());
        const FramesDrawn frames(*shown, *gate.currentScreen());
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        return frames.count();
    };
    EXPECT_EQ(framesOfTheScreenOnceIn(
                  [&] { return gate.model().screen() == AuthGateViewModel::Screen::signIn; }),
              1)
        << "the sign-in screen";
    AuthService& auth = *services.auth.accounts.auth;
    spawn([&auth]() -> Task<void> { co_await auth.signInWithGoogle(); });
    EXPECT_EQ(framesOfTheScreenOnceIn(
                  [&] { return gate.mainContent() && gate.currentScreen() == gate.mainContent(); }),
              1)
        << "the library";
    // The sign-in's own work runs out before the services go.
    settle();
}

// A later start's request that arrives while the window goes on screen, before the shell is
// built and listens, is handed to the shell once it does, as the program connects them.
TEST(StartupHandOver, ARequestSentWhileTheWindowGoesOnScreenReachesTheShellLater) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    SingleInstance instance({data, SingleInstance::socketFor(data, dir.path())});
    ASSERT_EQ(instance.claim({}), SingleInstance::Outcome::running);
    QLocalSocket later;
    later.connectToServer(SingleInstance::socketFor(data, dir.path()));
    ASSERT_TRUE(later.waitForConnected(2000));
    // Taken in by the instance, so that its request is read as soon as its socket is looked at.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    later.write("[\"--toggle-helper\"]\n");
    ASSERT_TRUE(later.waitForBytesWritten(2000));

    AppShell::Window window = AppShell::showWindowAhead();
    ASSERT_TRUE(later.waitForReadyRead(2000)) << "answered while the program starts";
    EXPECT_TRUE(later.readAll().startsWith("ok"));
    QSignalSpy received(&instance, &SingleInstance::argumentsReceived);
    EXPECT_TRUE(received.wait(2000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.front().front().toStringList(), QStringList{"--toggle-helper"});
}

// What a killed Penwick left in the temporary folder is removed only once the window has shown.
TEST(StartupCleanUp, LeftoverRecordingsAreRemovedAfterTheFirstFrameNotBeforeIt) {
    QTemporaryDir temporary;
    const QByteArray previous = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString leftover = temporary.filePath(QStringLiteral("penwick-voice-Ab12Cd"));
    ASSERT_TRUE(QDir().mkpath(leftover));
    ASSERT_TRUE(QFile(leftover + QStringLiteral("/take.m4a")).open(QIODevice::WriteOnly));
    // Two days old, with no lock: a crashed run's.
    const timeval old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(leftover + QStringLiteral("/take.m4a")), old), 0);
    ASSERT_EQ(::utimes(QFile::encodeName(leftover), old), 0);
    {
        UserDefaults defaults;
        VirtualScheduler scheduler;
        const AppEnvironment environment{defaults, scheduler, scheduler, {}, true};
        AppServices services(environment, AppBackends::inMemory(environment));
        AppShell shell(services);
        shell.show();
        scheduler.runPending();
        EXPECT_TRUE(QFileInfo::exists(leftover)) << "no scan of the disk before the first frame";
        scheduler.advance(StartupWorkDelay);
        EXPECT_FALSE(QFileInfo::exists(leftover));
    }
    if (previous.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", previous);
}

} // namespace
