// Penwick on a desktop whose panel starts after it, as an autostart race leaves it: under openbox
// with its stock rc.xml, tint2 (its stock configuration: a taskbar and an XEmbed tray) started
// once Penwick runs gets Penwick's tray icon, whose click opens the helper panel; the panel keeps
// out of tint2's taskbar and any pager, as a utility window; closing the main window then names
// the tray. And a StatusNotifier host that appears late (the panels of KDE, Xfce, LXQt) gets the
// item too.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"
#include "support/StockOpenbox.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace penwick::test {
namespace {

// A program the desktop runs beside Penwick, ended by its process id.
class DesktopProgram {
public:
    DesktopProgram(const QString& program, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Its stock configuration, not a user's.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        environment.insert(QStringLiteral("HOME"), m_home.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        m_process.waitForStarted(10000);
    }
    ~DesktopProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGTERM);
            m_process.waitForFinished(5000);
        }
    }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

class DesktopJourney : public Journey {
protected:
    DesktopJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static QString run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    // Where Penwick's icon sits in tint2's tray: a window of Penwick's among the descendants of
    // tint2's panel, as the X server's window tree has it; empty while there is none.
    static QRect dockedIcon() {
        const QStringList lines =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
                .split(u'\n');
        static const QRegularExpression geometry(
            QStringLiteral("\\)\\s+(\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+\\s+\\+(-?\\d+)\\+(-?\\d+)"));
        const auto indent = [](const QString& line) { return line.size() - line.trimmed().size(); };
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].contains(QStringLiteral("(\"tint2\" \"Tint2\")")))
                continue;
            for (qsizetype j = i + 1; j < lines.size() && indent(lines[j]) > indent(lines[i]);
                 ++j) {
                if (!lines[j].contains(QStringLiteral("(\"penwick\" \"Penwick\")")))
                    continue;
                const QRegularExpressionMatch m = geometry.match(lines[j]);
                if (m.hasMatch())
                    return QRect(m.captured(3).toInt(), m.captured(4).toInt(),
                                 m.captured(1).toInt(), m.captured(2).toInt());
            }
        }
        return {};
    }
    // The mapped window named `name`, 0 when none shows.
    static quint32 windowNamed(const QString& name) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), u'^' + name + u'$'})
            .section(u'\n', 0, 0)
            .toUInt();
    }
    // A window property as xprop prints it ("_NET_WM_STATE(ATOM) = _NET_WM_STATE_ABOVE, ...").
    static QString property(quint32 window, const QString& name) {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), name})
            .trimmed();
    }
    void expectOutOfTaskbarAndPager(quint32 window, const QString& type, const char* what) {
        const QString state = property(window, QStringLiteral("_NET_WM_STATE"));
        EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")))
            << what << ": " << qPrintable(state);
        EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER")))
            << what << ": " << qPrintable(state);
        EXPECT_TRUE(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << what;
        const QString types = property(window, QStringLiteral("_NET_WM_WINDOW_TYPE"));
        EXPECT_TRUE(types.startsWith(QStringLiteral("_NET_WM_WINDOW_TYPE(ATOM) = ") + type))
            << what << ": " << qPrintable(types);
    }
};

TEST_F(DesktopJourney, APanelStartedAfterPenwickGetsItsIconAndNoTaskbarEntries) {
    StockOpenbox openbox;
    ASSERT_TRUE(openbox.isRunning()) << "openbox did not start";
    m_tray.withdraw();
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(log().contains(QStringLiteral("No system tray yet")));
    ASSERT_TRUE(dockedIcon().isEmpty());

    // The panel starts now, in its stock configuration: the icon docks in its tray.
    DesktopProgram tint2(QStringLiteral("tint2"), {});
    ASSERT_TRUE(tint2.isRunning()) << "tint2 did not start";
    QRect icon;
    ASSERT_TRUE(waitUntil([&] { return !(icon = dockedIcon()).isEmpty(); }, 15000))
        << "tint2's tray got no icon of Penwick's\n"
        << qPrintable(log());
    EXPECT_TRUE(log().contains(QStringLiteral("A system tray started {kind=xembed}")));
    pause(500);
    screenshot(QStringLiteral("1-icon-in-tint2"));

    // A click on it opens the helper panel, which tint2's taskbar and any pager leave out.
    clickAt(icon);
    ASSERT_TRUE(desk().named(QStringLiteral("Template Quick Paste"), 10000))
        << "a click on the tray icon opened no panel";
    quint32 panel = 0;
    ASSERT_TRUE(waitUntil([&] { return (panel = windowNamed(QStringLiteral("Penwick Helper"))); }))
        << "no helper panel window";
    expectOutOfTaskbarAndPager(panel, QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"),
                               "the helper panel");
    screenshot(QStringLiteral("2-panel-from-the-icon"));
    // Shown again after the window manager took its states away on the way out.
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    clickAt(icon);
    ASSERT_TRUE(desk().named(QStringLiteral("Template Quick Paste"), 10000));
    ASSERT_TRUE(waitUntil([&] { return (panel = windowNamed(QStringLiteral("Penwick Helper"))); }));
    expectOutOfTaskbarAndPager(panel, QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY"),
                               "the helper panel shown again");
    key(QStringLiteral("Escape"));

    // Closing the main window now says where Penwick goes on: the tray.
    const quint64 window = desk().mainWindow();
    ASSERT_NE(window, 0u);
    Desk::closeWindow(window);
    ASSERT_TRUE(desk().named(QStringLiteral("Penwick keeps running in the tray")))
        << qPrintable(screen().describe());
    screenshot(QStringLiteral("3-keeps-running-in-the-tray"));
    EXPECT_TRUE(desk().running());
}

TEST_F(DesktopJourney, AStatusNotifierHostStartedAfterPenwickGetsTheItem) {
    m_tray.withdraw();
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(log().contains(QStringLiteral("No system tray yet")));
    EXPECT_TRUE(m_tray.items().isEmpty());

    // The desktop's panel starts its watcher and host now.
    ASSERT_TRUE(m_tray.publish());
    ASSERT_TRUE(waitUntil([&] { return !m_tray.items().isEmpty(); }, 15000))
        << "the late host got no item\n"
        << qPrintable(log());
    const QString item = m_tray.items().constFirst();
    EXPECT_EQ(m_tray.ownerOf(item), desk().program().processId());
    EXPECT_TRUE(log().contains(QStringLiteral("A system tray started {kind=status-notifier}")));
    // And the item works: its menu quits Penwick.
    ASSERT_TRUE(TrayWatcher::clickMenuRow(item, QStringLiteral("Quit Penwick")));
    EXPECT_TRUE(desk().program().hasQuit(15000)) << "Quit Penwick did not end the program";
}

} // namespace
} // namespace penwick::test
