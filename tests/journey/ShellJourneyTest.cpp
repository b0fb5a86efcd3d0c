// The program's presence on the desktop, around its windows: the tray item as a panel host drives
// it (a click on the item opens the helper panel over the program in front; the item's menu opens
// and closes the panel, brings a closed main window back and quits), the loading screen while a
// hosted sign-in service keeps a restored session waiting ("Unable to connect" and Retry), and
// the files the program writes about itself: the analytics events, and the report a crash leaves
// behind, which the next start keeps as it was.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>

namespace penwick::test {
namespace {

class ShellJourney : public Journey {
protected:
    ShellJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // The labels of the tray menu's rows a user sees, "-" for a separator.
    QStringList menuLabels() const {
        QStringList labels;
        for (const TrayWatcher::MenuRow& row : TrayWatcher::menu(m_item)) {
            if (row.visible)
                labels.append(row.separator ? QStringLiteral("-") : row.label);
        }
        return labels;
    }

    bool panelShows() const {
        return desk().named(QStringLiteral("Template Quick Paste"), 10000).has_value();
    }
    bool panelGone() const {
        return screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste"));
    }

    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString m_item;
};

TEST_F(ShellJourney, TrayItemClickAndMenu) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(waitUntil([&] { return !m_tray.items().isEmpty(); }));
    m_item = m_tray.items().constFirst();
    ASSERT_EQ(m_tray.ownerOf(m_item), desk().program().processId());

    // The menu a panel shows under the item.
    const QString openHelper = QStringLiteral("Open HelperWick (Alt+Space)");
    const QString closeHelper = QStringLiteral("Close HelperWick (Alt+Space)");
    EXPECT_EQ(menuLabels(), QStringList({openHelper, QStringLiteral("Open Penwick"),
                                         QStringLiteral("-"), QStringLiteral("Quit Penwick")}));

    // The user writes in another program, the caret in its text; a click on the tray item opens
    // the helper panel over it, on the library.
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Dear customer, . Bye")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    ASSERT_EQ(mail.ask(QStringLiteral("caret 15")), QStringLiteral("ok"));
    QElapsedTimer click;
    click.start();
    ASSERT_TRUE(TrayWatcher::activate(m_item));
    ASSERT_TRUE(panelShows()) << "a click on the tray item opened no panel";
    timing(QStringLiteral("tray click to panel"), click);
    EXPECT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Collections")))
        << "the panel does not offer the library";
    pause(300);
    screenshot(QStringLiteral("1-tray-click-panel"));

    // While the panel shows, the menu's first row closes it, and the other program is as it was.
    EXPECT_TRUE(waitUntil([&] { return menuLabels().value(0) == closeHelper; }))
        << qPrintable(menuLabels().join('|'));
    ASSERT_TRUE(TrayWatcher::clickMenuRow(m_item, closeHelper));
    ASSERT_TRUE(panelGone()) << "the menu's Close HelperWick left the panel open";
    EXPECT_TRUE(waitUntil([&] { return menuLabels().value(0) == openHelper; }));
    EXPECT_EQ(mail.ask(QStringLiteral("text")), QStringLiteral("text Dear customer, . Bye"));
    screenshot(QStringLiteral("2-menu-closed-panel"));

    // Open HelperWick from the menu: a template found in the panel lands at the other program's
    // caret.
    ASSERT_TRUE(TrayWatcher::clickMenuRow(m_item, openHelper));
    ASSERT_TRUE(panelShows()) << "the menu's Open HelperWick opened no panel";
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Collections")));
    type(QStringLiteral("welcome"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Results")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text"))
            .startsWith(QStringLiteral("text Dear customer, Hello! Thank you for reaching out."));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    EXPECT_TRUE(panelGone());
    screenshot(QStringLiteral("3-menu-panel-pasted"));

    // The main window closed the way a window manager closes it: the program stays in the tray,
    // and Open Penwick brings the window back on the library.
    const quint64 window = desk().mainWindow();
    ASSERT_NE(window, 0u);
    Desk::closeWindow(window);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; })) << "the window did not close";
    pause(500);
    EXPECT_TRUE(desk().running()) << "closing the window ended the program";
    screenshot(QStringLiteral("4-window-closed"));
    ASSERT_TRUE(TrayWatcher::clickMenuRow(m_item, QStringLiteral("Open Penwick")));
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; }))
        << "Open Penwick showed no window";
    EXPECT_TRUE(screen().find(ListItem, QStringLiteral("Greetings")));
    screenshot(QStringLiteral("5-open-penwick"));

    // Quit Penwick: the program ends cleanly and its item leaves the bus.
    ASSERT_TRUE(TrayWatcher::clickMenuRow(m_item, QStringLiteral("Quit Penwick")));
    EXPECT_TRUE(desk().program().hasQuit(15000)) << "Quit Penwick did not end the program";
    EXPECT_TRUE(waitUntil([&] { return m_tray.ownerOf(m_item) == 0; }))
        << "the tray item outlived the program";
}

// A hosted sign-in service that takes connections and never answers: a signed-in user's next
// start waits on the loading screen, tells after 15 seconds that it cannot connect, waits again
// after Retry, and shows the sign-in screen once the service answers that the session is over.
TEST_F(ShellJourney, LoadingWhileTheHostedServiceKeepsTheSessionWaiting) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QString requests = output() + QStringLiteral("/hosted-requests.log");
    QFile::remove(requests + QStringLiteral(".answer"));
    QProcess service;
    service.start(QStringLiteral("python3"),
                  {QStringLiteral(FAKE_HOSTED_SERVICE), QString::number(port), requests});
    ASSERT_TRUE(waitUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }));
    const auto stopService = qScopeGuard([&] {
        service.kill();
        service.waitForFinished(3000);
    });

    // The team's hosted backend, at this computer's address, and the session of an earlier
    // sign-in in the keyring.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    desk().setPreference(QStringLiteral("Cloud/backend"), QStringLiteral("remote"));
    desk().setPreference(QStringLiteral("Cloud/projectId"), QStringLiteral("journey-project"));
    desk().setPreference(QStringLiteral("Cloud/apiKey"), QStringLiteral("journey-api-key"));
    desk().setPreference(QStringLiteral("Cloud/authEmulatorHost"), host);
    desk().setPreference(QStringLiteral("Cloud/documentsEmulatorHost"), host);
    const QJsonObject session{
        {QStringLiteral("localId"), QStringLiteral("journey-user")},
        {QStringLiteral("refreshToken"), QStringLiteral("journey-refresh-token-0001")},
        {QStringLiteral("email"), QStringLiteral("ann@example.com")},
        {QStringLiteral("emailVerified"), true},
        {QStringLiteral("providerUserInfo"),
         QJsonArray{QJsonObject{{QStringLiteral("providerId"), QStringLiteral("google.com")},
                                {QStringLiteral("rawId"), QStringLiteral("journey-google")},
                                {QStringLiteral("email"), QStringLiteral("ann@example.com")}}}}};
    QProcess store;
    store.start(QStringLiteral("secret-tool"),
                {QStringLiteral("store"), QStringLiteral("--label=Penwick session"),
                 QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain"),
                 QStringLiteral("server"), QStringLiteral("com.vantu.penwick.auth-session"),
                 QStringLiteral("user"), QStringLiteral("session"), QStringLiteral("type"),
                 QStringLiteral("plaintext")});
    store.write("pwk1:" + QJsonDocument(session).toJson(QJsonDocument::Compact).toBase64());
    store.closeWriteChannel();
    ASSERT_TRUE(waitUntil([&] { return store.state() == QProcess::NotRunning; }));
    ASSERT_EQ(store.exitCode(), 0);

    // The start waits on the service: the loading screen.
    QElapsedTimer sinceStart;
    sinceStart.start();
    desk().start();
    ASSERT_TRUE(desk().named(QStringLiteral("Loading Penwick"), 20000))
        << "no loading screen while the service is silent";
    EXPECT_TRUE(desk().holdsText(QStringLiteral("Loading..."), 3000) ||
                desk().named(QStringLiteral("Loading..."), 3000));
    EXPECT_TRUE(waitUntil([&] {
        QFile asked(requests);
        return asked.open(QIODevice::ReadOnly) &&
               asked.readAll().contains("POST /securetoken.googleapis.com/v1/token");
    })) << "the program asked nothing of the service";
    EXPECT_FALSE(screen().find(Button, QStringLiteral("Continue with Google"), 500));
    screenshot(QStringLiteral("6-loading"));

    // After 15 seconds: "Unable to connect" with Retry.
    QElapsedTimer waiting;
    waiting.start();
    ASSERT_TRUE(desk().named(QStringLiteral("Unable to connect to Penwick"), 20000))
        << "the loading screen never gave up";
    timing(QStringLiteral("loading to Unable to connect"), waiting);
    EXPECT_GE(sinceStart.elapsed(), 15000) << "the loading screen gave up early";
    EXPECT_TRUE(desk().named(QStringLiteral("Unable to connect"), 1000));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Retry"), 3000));
    screenshot(QStringLiteral("7-unable-to-connect"));

    // Retry brings the loading screen back.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Retry")));
    ASSERT_TRUE(desk().named(QStringLiteral("Loading Penwick"), 5000))
        << "Retry did not bring back the loading screen";
    EXPECT_TRUE(screen().waitGone(Button, QStringLiteral("Retry"), 3000));
    screenshot(QStringLiteral("8-retry-loading"));

    // The service answers that the session is over: the sign-in screen, and the session is gone
    // from the keyring.
    QFile(requests + QStringLiteral(".answer")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 15000))
        << "no sign-in screen once the service answered";
    screenshot(QStringLiteral("9-sign-in"));
    EXPECT_TRUE(waitUntil([] {
        return !keyringSecrets().contains(QStringLiteral("journey-refresh-token-0001"));
    })) << "the ended session stayed in the keyring";
    EXPECT_TRUE(desk().quit());
}

// The files the program writes about itself: analytics events, and the report of a crash.
TEST_F(ShellJourney, AnalyticsEventsAndTheReportOfACrash) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(desk().quit());

    // The events of the session, one JSON object a line, flushed at the quit.
    QFile events(desk().path(QStringLiteral("data/Penwick/Analytics/events.jsonl")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly)) << "no analytics file";
    const QString eventText = QString::fromUtf8(events.readAll());
    events.close();
    QStringList names;
    for (const QString& line : eventText.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_FALSE(event.isEmpty()) << "not a JSON line: " << qPrintable(line.left(200));
        names.append(event.value(QStringLiteral("event_type")).toString());
    }
    EXPECT_TRUE(names.contains(QStringLiteral("App Launched"))) << qPrintable(names.join('|'));
    const QStringList secrets = keyringSecrets();
    ASSERT_FALSE(secrets.isEmpty()) << "no saved session found in the keyring";
    for (const QString& secret : secrets)
        EXPECT_FALSE(eventText.contains(secret)) << "an analytics event holds a keyring secret";

    // The next start finds the user signed in; the program then dies from a fatal signal.
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    ASSERT_TRUE(waitUntil([&] {
        return log().contains(QStringLiteral("Crashlytics configured {enabled=true}"));
    })) << "crash reporting never started";
    screenshot(QStringLiteral("10-before-the-crash"));
    const qint64 crashed = desk().program().processId();
    ::kill(pid_t(crashed), SIGSEGV);
    ASSERT_TRUE(desk().program().diedFrom(SIGSEGV, 10000)) << "the program survived SIGSEGV";

    // Its report, readable by the user alone, with the signal, the version, the trail of what
    // it did and a backtrace, and none of the keyring's secrets.
    const QDir reports(desk().path(QStringLiteral("data/Penwick/CrashReports")));
    const QStringList crashes = reports.entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(crashes.size(), 1) << "the crash left no report";
    const QString reportPath = reports.filePath(crashes.first());
    EXPECT_TRUE(crashes.first().endsWith(QStringLiteral("-%1.txt").arg(crashed)));
    EXPECT_EQ(QFileInfo(reportPath).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "others can read the report";
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QByteArray reportBytes = report.readAll();
    report.close();
    const QString text = QString::fromUtf8(reportBytes);
    // Kept beside the screenshots, for a reader of the journey.
    QFile::remove(output() + QStringLiteral("/crash-report.txt"));
    QFile::copy(reportPath, output() + QStringLiteral("/crash-report.txt"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Penwick crash report\nsignal: 11 (SIGSEGV)")))
        << qPrintable(text.left(300));
    EXPECT_TRUE(
        text.contains(QStringLiteral("app_version = ") + QStringLiteral(PENWICK_VERSION_TEXT)))
        << qPrintable(text.left(2000));
    EXPECT_TRUE(text.contains(QStringLiteral("recent_trail = ")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nlog:\n")));
    EXPECT_GT(text.section(QStringLiteral("backtrace:\n"), 1).count('\n'), 2) << "no backtrace";
    for (const QString& secret : keyringSecrets())
        EXPECT_FALSE(text.contains(secret)) << "the crash report holds a keyring secret";
    for (const char* word : {"refresh_token", "id_token", "access_token", "Bearer "})
        EXPECT_FALSE(text.contains(QLatin1String(word))) << word;

    // The start after the crash: the user is still signed in, and the report is kept on this
    // computer as it was (there is no service to send it to).
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "the start after a crash lost the session";
    screenshot(QStringLiteral("11-after-the-crash"));
    EXPECT_EQ(reports.entryList({QStringLiteral("crash-*.txt")}, QDir::Files), crashes);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), reportBytes) << "the next start changed the report";
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
