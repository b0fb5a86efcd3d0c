#include "platform/windows/KWinWindows.h"
#include "platform/windows/SwayWindows.h"

#include "foundation/VirtualScheduler.h"
#include "platform/ai/EventLoopSpin.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// KWin's scripting interface as a program of the session sees it: loadScript, the loaded
// script's run, unloadScript. A run evaluates the script's file with `workspace` as given and
// KWin's callDBus, which calls from KWin's own connection.
class FakeKWin final : public QDBusVirtualObject {
    Q_OBJECT
public:
    explicit FakeKWin(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        if (message.member() == "loadScript") {
            scriptPath = args.value(0).toString();
            plugin = args.value(1).toString();
            scriptPermissions = QFileInfo(scriptPath).permissions();
            QFile file(scriptPath);
            script = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            connection.send(message.createReply(7));
        } else if (message.member() == "unloadScript") {
            unloaded.append(args.value(0).toString());
            connection.send(message.createReply(true));
        } else if (message.member() == "run" && message.path() == "/7") {
            connection.send(message.createReply());
            if (runs)
                run();
        } else {
            return false;
        }
        return true;
    }

    Q_INVOKABLE void callDBus(const QString& service, const QString& path, const QString& interface,
                              const QString& method, const QString& argument) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call << argument;
        m_bus.asyncCall(call);
    }

    bool runs = true;
    QString workspace;
    QString scriptPath;
    QString script;
    QString plugin;
    QFile::Permissions scriptPermissions;
    QStringList unloaded;

private:
    void run() {
        QJSEngine engine;
        engine.globalObject().setProperty("kwin", engine.newQObject(this));
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        engine.evaluate("var workspace = " + workspace + ";\n" +
                        "function callDBus(s, p, i, m, a) { kwin.callDBus(s, p, i, m, a); }");
        const QJSValue result = engine.evaluate(script);
        if (result.isError())
            ADD_FAILURE() << result.toString().toStdString();
    }

    QDBusConnection m_bus;
};

// A private bus with KWin's name on one connection, Penwick on another, and any other program
// of the session on a third.
class KWinWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        qunsetenv("SWAYSOCK");
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted());
        ASSERT_TRUE(spinUntil([&] { return daemon.canReadLine(); }));
        const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
        for (const char* name : {"kwin", "penwick", "other"})
            buses.append(QDBusConnection::connectToBus(address, QString::fromLatin1(name)));
        kwin = std::make_unique<FakeKWin>(buses[0]);
        ASSERT_TRUE(buses[0].registerVirtualObject("/", kwin.get(), QDBusConnection::SubPath));
        ASSERT_TRUE(buses[0].registerService("org.kde.KWin"));
        windows = std::make_unique<KWinWindows>(buses[1], scheduler);
        ASSERT_TRUE(windows->publish());
    }
    void TearDown() override {
        windows.reset();
        if (kwin)
            buses[0].unregisterObject("/", QDBusConnection::UnregisterTree);
        kwin.reset();
        buses.clear();
        for (const char* name : {"kwin", "penwick", "other"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
        daemon.kill();
        daemon.waitForFinished();
    }
    // The ask, ended, left nothing behind: its script unloaded from KWin, its file gone.
    void expectCleanedUp() {
        EXPECT_TRUE(spinUntil([&] { return kwin->unloaded.contains(kwin->plugin); }));
        EXPECT_FALSE(kwin->plugin.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(kwin->scriptPath)) << kwin->scriptPath.toStdString();
    }

    QProcess daemon;
    QList<QDBusConnection> buses;
    std::unique_ptr<FakeKWin> kwin;
    VirtualScheduler scheduler;
    std::unique_ptr<KWinWindows> windows;
};

// KWin's answer: a Wayland window's caret moved by where its surface is; an X11 window's and
// no window's left as the program reported it. The script is this user's alone to read.
TEST_F(KWinWindowsTest, TheFocusedWindowAsKWinsScriptTellsIt) {
    struct Case {
        const char* name;
        const char* workspace;
        std::optional<KWinFocusedWindow> window;
        QRect caretOnScreen;
    };
    const QRect caret(8, 38, 1, 18);
    const std::vector<Case> cases{
        {"a Wayland window",
         R"({activeClient: {bufferGeometry: {x: 430.4, y: 320, width: 420, height: 160}}})",
         KWinFocusedWindow{QRect(430, 320, 420, 160), true}, QRect(438, 358, 1, 18)},
        {"KWin 6's name for it",
         R"({activeWindow: {bufferGeometry: {x: 10, y: 20, width: 300, height: 200}}})",
         KWinFocusedWindow{QRect(10, 20, 300, 200), true}, QRect(18, 58, 1, 18)},
        {"an X11 window",
         R"({activeClient: {windowId: 4194311,
             bufferGeometry: {x: 100, y: 100, width: 300, height: 200}}})",
         KWinFocusedWindow{QRect(100, 100, 300, 200), false}, caret},
        {"no window", R"({activeClient: null})", std::nullopt, caret},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        kwin->workspace = QString::fromLatin1(each.workspace);
        windows->ask();
        ASSERT_TRUE(windows->isAsking());
        ASSERT_TRUE(spinUntil([&] { return !windows->isAsking(); }));
        const auto found = windows->focusedWindow();
        ASSERT_EQ(found.has_value(), each.window.has_value());
        if (found) {
            EXPECT_EQ(found->surface, each.window->surface);
            EXPECT_EQ(found->wayland, each.window->wayland);
        }
        EXPECT_EQ(caretOnScreen(caret), each.caretOnScreen);
        EXPECT_TRUE(kwin->scriptPermissions & QFile::ReadOwner);
        EXPECT_FALSE(kwin->scriptPermissions &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
        expectCleanedUp();
    }
}

// Another program of the session cannot say where the window is, and a KWin that never runs
// the script costs the ask AnswerLimit at most.
TEST_F(KWinWindowsTest, OnlyKWinAnswersAndOnlyInTime) {
    kwin->runs = false;
    windows->ask();
    ASSERT_TRUE(spinUntil([&] { return !kwin->script.isEmpty(); }));
    const QString serial = kwin->script.section("serial: ", 1).section('}', 0, 0);
    QDBusMessage forged = QDBusMessage::createMethodCall(buses[1].baseService(), KWinWindows::Path,
                                                         KWinWindows::Interface, "Window");
    forged << QStringLiteral(R"({"serial": %1, "wayland": true, "x": 900, "y": 900,
                                 "width": 10, "height": 10})")
                  .arg(serial);
    QDBusPendingCall call = buses[2].asyncCall(forged);
    ASSERT_TRUE(spinUntil([&] { return call.isFinished(); }));
    const QDBusMessage refused = call.reply();
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_TRUE(windows->isAsking());
    EXPECT_FALSE(windows->focusedWindow());

    scheduler.advance(KWinWindows::AnswerLimit);
    EXPECT_FALSE(windows->isAsking());
    EXPECT_FALSE(windows->focusedWindow());
    EXPECT_EQ(caretOnScreen(QRect(8, 38, 1, 18)), QRect(8, 38, 1, 18));
    expectCleanedUp();
}

// A refresh, as the caret moves, asks only once the answer is old and keeps it meanwhile: a
// panel shown then is still put at the window. A new focus forgets it.
TEST_F(KWinWindowsTest, ARefreshKeepsWhatIsKnownUntilTheNewAnswer) {
    kwin->workspace =
        R"({activeClient: {bufferGeometry: {x: 40, y: 50, width: 300, height: 200}}})";
    windows->ask();
    ASSERT_TRUE(spinUntil([&] { return !windows->isAsking(); }));
    windows->refresh();
    EXPECT_FALSE(windows->isAsking()) << "just answered";

    scheduler.advance(KWinWindows::RefreshAfter);
    kwin->runs = false;
    windows->refresh();
    EXPECT_TRUE(windows->isAsking());
    ASSERT_TRUE(windows->focusedWindow());
    EXPECT_EQ(windows->focusedWindow()->surface, QRect(40, 50, 300, 200));

    windows->ask();
    EXPECT_FALSE(windows->focusedWindow());
}

} // namespace

#include "KWinWindowsTest.moc"
