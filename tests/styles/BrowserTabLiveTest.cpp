// The front page of a real browser read through AT-SPI: Firefox ESR with a profile of its own, on
// a page served from 127.0.0.1, under Xvfb inside a private session bus whose accessibility
// switch the test turns on and off. The browser is ended by its process id.

#include "foundation/QtScheduler.h"
#include "platform/accessibility/AtspiReader.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "styles/BrowserTabDetector.h"
#include "support/X11TestUtil.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace penwick;
using test::waitUntil;

namespace {

template <typename T> std::optional<T> await(Task<T> task, int timeoutMs = 20000) {
    std::optional<T> out;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        out = co_await task;
        done = true;
    };
    auto started = runner();
    waitUntil([&] { return done; }, timeoutMs);
    return out;
}

// Answers every request with one small page.
class PageServer {
public:
    PageServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    const QByteArray body = "<!doctype html><html><head><title>Penwick test "
                                            "page</title></head><body><p>Hello from the test "
                                            "page.</p></body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/page.html").arg(m_server.serverPort());
    }

private:
    QTcpServer m_server;
};

bool setAccessibilitySwitch(bool on) {
    return QProcess::execute(QStringLiteral("gdbus"),
                             {"call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                              "/org/a11y/bus", "--method", "org.freedesktop.DBus.Properties.Set",
                              "org.a11y.Status", "IsEnabled", on ? "<true>" : "<false>"}) == 0;
}

class BrowserTabLiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
        if (QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty())
            GTEST_SKIP() << "needs firefox-esr";
    }
    ~BrowserTabLiveTest() override {
        // Reads past their time limit end when their calls time out; none is left behind.
        waitUntil([&] { return m_detector.readsInFlight() == 0; }, 30000);
        if (m_firefox) {
            // Ended by its own process id, never by name.
            ::kill(pid_t(m_firefox->processId()), SIGCONT);
            m_firefox->terminate();
            if (!m_firefox->waitForFinished(5000)) {
                m_firefox->kill();
                m_firefox->waitForFinished(5000);
            }
        }
    }

    void startFirefox(const QString& url) {
        QFile prefs(m_profile.filePath(QStringLiteral("user.js")));
        prefs.open(QIODevice::WriteOnly);
        prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                    "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                    "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                    "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                    "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                    "user_pref(\"app.update.enabled\", false);\n");
        prefs.close();
        m_firefox = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("MOZ_DISABLE_CONTENT_SANDBOX"), QStringLiteral("1"));
        m_firefox->setProcessEnvironment(environment);
        m_firefox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_firefox->start(QStringLiteral("firefox-esr"),
                         {QStringLiteral("--no-remote"), QStringLiteral("--new-instance"),
                          QStringLiteral("--profile"), m_profile.path(), url});
        ASSERT_TRUE(m_firefox->waitForStarted(10000));
        ApplicationIdentity identity;
        identity.wmClass = QStringLiteral("firefox-esr");
        identity.wmInstance = QStringLiteral("Navigator");
        identity.processId = m_firefox->processId();
        m_frontmost.setFrontmost(identity);
    }

    QtScheduler m_scheduler;
    AtspiReader m_reader{m_scheduler};
    InMemoryFrontmostApplication m_frontmost;
    BrowserTabDetector m_detector{m_frontmost, m_reader, m_scheduler};
    QTemporaryDir m_profile;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_firefox;
};

TEST_F(BrowserTabLiveTest, ReadsTheSiteAndTitleOfFirefoxsFrontPage) {
    ASSERT_EQ(await(m_reader.prepare()), true);
    ASSERT_EQ(await(m_reader.enableAccessibility()), true);
    PageServer server;
    startFirefox(server.url());

    // Detects until the page shows; waitUntil asks once more at the end, so the answer is kept.
    // The page shows once its own title does: while it loads, its document has no name yet and
    // the reader reports the window's title.
    std::optional<BrowserTabDetection> result;
    auto detectUntil = [&](std::optional<BrowserTabDetection>& out, int timeoutMs) {
        bool seen = false;
        return waitUntil(
            [&] {
                if (!seen) {
                    out = await(m_detector.detect());
                    const auto* page = out ? std::get_if<BrowserTabSnapshot>(&*out) : nullptr;
                    seen = page && page->title == QStringLiteral("Penwick test page");
                }
                return seen;
            },
            timeoutMs);
    };
    const bool found = detectUntil(result, 90000);
    ASSERT_TRUE(found)
        << (result && std::holds_alternative<BrowserTabDetectionError>(*result)
                ? std::get<BrowserTabDetectionError>(*result).description().toStdString()
                : std::string("no answer"));
    const auto& snapshot = std::get<BrowserTabSnapshot>(*result);
    EXPECT_EQ(snapshot.channelIdentifier, "web.127.0.0.1");
    EXPECT_EQ(snapshot.title, "Penwick test page");
    EXPECT_EQ(snapshot.url, QUrl(server.url()));
    EXPECT_EQ(snapshot.appName, "Firefox");
    EXPECT_EQ(await(m_detector.warmUpAutomation()), AutomationWarmUpOutcome::granted);

    // A browser that does not answer costs at most the time limit, and the event loop turns.
    ASSERT_EQ(::kill(pid_t(m_firefox->processId()), SIGSTOP), 0);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    const auto stalled = await(m_detector.detect(), 5000);
    const qint64 elapsed = clock.elapsed();
    ticker.stop();
    ::kill(pid_t(m_firefox->processId()), SIGCONT);
    ASSERT_TRUE(stalled);
    ASSERT_TRUE(std::holds_alternative<BrowserTabDetectionError>(*stalled));
    EXPECT_EQ(std::get<BrowserTabDetectionError>(*stalled).kind,
              BrowserTabDetectionError::Kind::scriptError);
    EXPECT_LT(elapsed, 1500);
    EXPECT_GE(ticks, 10);

    // Running again, the browser answers; the late answer of the stalled query has come back
    // first, since the queries take turns on the accessibility thread.
    std::optional<BrowserTabDetection> again;
    EXPECT_TRUE(detectUntil(again, 30000))
        << (again && std::holds_alternative<BrowserTabDetectionError>(*again)
                ? std::get<BrowserTabDetectionError>(*again).description().toStdString()
                : std::string("no answer"));

    // With the session's switch off the browser counts as refusing.
    ASSERT_TRUE(setAccessibilitySwitch(false));
    const auto denied = await(m_detector.detect());
    ASSERT_TRUE(denied && std::holds_alternative<BrowserTabDetectionError>(*denied));
    EXPECT_EQ(std::get<BrowserTabDetectionError>(*denied).kind,
              BrowserTabDetectionError::Kind::automationDenied);
    EXPECT_EQ(await(m_detector.warmUpAutomation()), AutomationWarmUpOutcome::denied);
    ASSERT_TRUE(setAccessibilitySwitch(true));
}

} // namespace
