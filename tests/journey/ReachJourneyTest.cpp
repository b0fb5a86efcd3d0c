// Reaching Penwick on the desktops people have. Under openbox as it ships (its rc.xml binds
// Alt+Space, Alt+Tab, Alt+Escape and Ctrl+Alt+arrows, as every common desktop binds keys of its
// own) the taken Alt+Space is a notice in the window; a shortcut recorded from it opens the
// panel, and so do the Penwick menu and `penwick --toggle-helper` from a shell; the suggestion
// panel's keys work beside the desktop's. Without a tray, closing the window leaves Penwick
// running (snippets still expand) and starting it again shows the window; a start on the same
// data from another session hands over and never opens the library twice.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"
#include "support/StockOpenbox.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace penwick::test {
namespace {

const QString kRefusedNotice =
    QStringLiteral("Alt+Space is used by your desktop — choose another shortcut for HelperWick");

class ReachJourney : public Journey {
protected:
    ReachJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    bool panelShows() const {
        return desk().named(QStringLiteral("Template Quick Paste"), 10000).has_value();
    }
    bool panelGone() const {
        return screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste"));
    }
    static void focus(OtherApplication& program) {
        xdotool({QStringLiteral("windowraise"), QString::number(program.windowId())});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(program.windowId())});
    }
    static bool suggestionsShow(bool shown) {
        return waitUntil([&] {
            QProcess search;
            search.start(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"),
                          QStringLiteral("^Penwick snippet suggestions$")});
            waitUntil([&] { return search.state() == QProcess::NotRunning; });
            return search.readAllStandardOutput().trimmed().isEmpty() != shown;
        });
    }
    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Keeps "See you tomorrow at ten." of `mail` as the template "Meeting" under the keyword
    // "seeyou2", through the panel that `hotkey` opens over it.
    void saveMeetingTemplate(OtherApplication& mail, const QString& hotkey) {
        ASSERT_EQ(mail.ask(QStringLiteral("set See you tomorrow at ten.")), QStringLiteral("ok"));
        focus(mail);
        ASSERT_EQ(mail.ask(QStringLiteral("select 0 24")), QStringLiteral("ok"));
        key(hotkey);
        ASSERT_TRUE(panelShows()) << qPrintable(hotkey) << " opened no panel";
        ASSERT_TRUE(desk().clickNamed(QStringLiteral("Save as")));
        ASSERT_TRUE(desk().hasFocus(QStringLiteral("Template name")));
        type(QStringLiteral("Meeting"));
        key(QStringLiteral("Tab"));
        type(QStringLiteral("seeyou2"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(desk().named(QStringLiteral("Template Saved!"), 10000));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(panelGone());
    }
    // Types the keyword's start in `mail`, takes the suggestion with the keyboard and sees the
    // template in place of what was typed.
    void expandFromSuggestions(OtherApplication& mail) {
        ASSERT_EQ(mail.ask(QStringLiteral("set Note: ")), QStringLiteral("ok"));
        focus(mail);
        ASSERT_EQ(mail.ask(QStringLiteral("caret 6")), QStringLiteral("ok"));
        type(QStringLiteral(";seey"));
        ASSERT_TRUE(suggestionsShow(true)) << "no suggestion panel";
        // Down wraps round the one row; Return takes it. Both reach only the panel.
        key(QStringLiteral("Down"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(waitUntil([&] {
            return mail.ask(QStringLiteral("text")) ==
                   QStringLiteral("text Note: See you tomorrow at ten.");
        })) << qPrintable(mail.ask(QStringLiteral("text")));
        EXPECT_TRUE(suggestionsShow(false));
    }
};

TEST_F(ReachJourney, UnderAStockDesktopTheTakenShortcutIsReplacedAndEveryWayOpensThePanel) {
    ASSERT_TRUE(StockOpenbox::stockConfigBindsAltSpace());
    StockOpenbox openbox;
    ASSERT_TRUE(openbox.isRunning())
        << "openbox did not take its bindings: " << qPrintable(openbox.output());
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    // The desktop holds Alt+Space: the window says so, and the log says what the display said.
    ASSERT_TRUE(screen().find(Label, kRefusedNotice)) << qPrintable(screen().describe());
    EXPECT_TRUE(log().contains(QStringLiteral("error=BadAccess: another program holds it")));
    EXPECT_TRUE(log().contains(QStringLiteral("shortcut=Alt+Space}")));
    EXPECT_FALSE(log().contains(QStringLiteral("hotkeys registered")));
    EXPECT_FALSE(log().contains(QStringLiteral("status=-98")));
    pause(300);
    screenshot(QStringLiteral("1-shortcut-taken-notice"));

    // Its button opens Settings on Shortcuts, where the binding is marked refused; a new one is
    // recorded there and the notice goes.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Choose Shortcut")));
    ASSERT_TRUE(desk().named(QStringLiteral("Save Template")));
    EXPECT_TRUE(desk().named(kRefusedNotice + QStringLiteral(". Click the shortcut"), 3000));
    screenshot(QStringLiteral("2-shortcuts-refused"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Alt+Space")));
    ASSERT_TRUE(desk().named(QStringLiteral("Press shortcut")));
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Ctrl+Alt+H")));
    EXPECT_TRUE(screen().waitGone(Label, kRefusedNotice)) << "the notice stayed";
    screenshot(QStringLiteral("3-recorded"));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Close")));

    // Over another program the recorded shortcut opens the panel.
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Dear customer, ")), QStringLiteral("ok"));
    focus(mail);
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(panelShows()) << "Ctrl+Alt+H opened no panel";
    pause(300);
    screenshot(QStringLiteral("4-panel-on-the-new-shortcut"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(panelGone());

    // The Penwick menu's item opens it too.
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(screen().click(MenuItem, QStringLiteral("Penwick")));
    // "Open", though the panel went away by itself (Escape) without telling anyone.
    ASSERT_TRUE(screen().find(MenuItem, QStringLiteral("Open HelperWick")))
        << qPrintable(screen().describe());
    pause(200);
    screenshot(QStringLiteral("5-penwick-menu"));
    ASSERT_TRUE(screen().click(MenuItem, QStringLiteral("Open HelperWick")));
    ASSERT_TRUE(panelShows()) << "the menu item opened no panel";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(panelGone());

    // `penwick --toggle-helper` from a shell, as a desktop's own shortcut runs it: the running
    // Penwick opens and closes its panel, and the command leaves at once.
    focus(mail);
    const QString command = QStringLiteral("HelperWick command {action=toggle-helper}");
    const qsizetype before = log().count(command);
    QString said;
    EXPECT_EQ(desk().startAgain({QStringLiteral("--toggle-helper")}, {}, &said), 0)
        << qPrintable(said);
    ASSERT_TRUE(panelShows()) << "the command opened no panel";
    screenshot(QStringLiteral("6-toggled-from-a-shell"));
    EXPECT_EQ(desk().startAgain({QStringLiteral("--toggle-helper")}), 0);
    ASSERT_TRUE(panelGone()) << "the command did not close the panel";
    EXPECT_EQ(log().count(command), before + 2);
    EXPECT_EQ(log().count(QStringLiteral("App launched")), 1) << "a second Penwick started";

    // The suggestion panel's keys beside the desktop's Alt+Tab and Ctrl+Alt+arrows.
    saveMeetingTemplate(mail, QStringLiteral("ctrl+alt+h"));
    expandFromSuggestions(mail);
    screenshot(QStringLiteral("7-expanded-from-suggestions"));
    EXPECT_FALSE(log().contains(QStringLiteral("could not be taken")));
    EXPECT_TRUE(desk().quit());
}

TEST_F(ReachJourney, WithoutATrayTheClosedWindowLeavesPenwickRunningAndAStartShowsIt) {
    m_tray.withdraw();
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    EXPECT_TRUE(log().contains(QStringLiteral("No system tray")));
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    saveMeetingTemplate(mail, QStringLiteral("alt+space"));

    // Closed as a window manager closes it: Penwick stays and says so, once.
    const quint64 window = desk().mainWindow();
    ASSERT_NE(window, 0u);
    Desk::closeWindow(window);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() == 0; })) << "the window stayed";
    ASSERT_TRUE(desk().named(QStringLiteral("Penwick keeps running: your snippets still expand. "
                                            "To quit, start Penwick again and choose Penwick ▸ "
                                            "Quit")))
        << qPrintable(screen().describe());
    pause(300);
    screenshot(QStringLiteral("8-keeps-running"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("OK")));
    EXPECT_TRUE(desk().running());
    EXPECT_FALSE(log().contains(QStringLiteral("All services stopped")));

    // The snippets do expand with the window gone.
    expandFromSuggestions(mail);

    // Started again, as its launcher starts it: the running one shows its window.
    EXPECT_EQ(desk().startAgain({}), 0);
    ASSERT_TRUE(waitUntil([&] { return desk().mainWindow() != 0; })) << "no window came back";
    EXPECT_TRUE(screen().find(ListItem, QStringLiteral("Greetings")));
    screenshot(QStringLiteral("9-shown-again"));

    // A start on the same data from another session (its own runtime folder) hands over too:
    // the library is opened once and the account is created once.
    QDir().mkpath(desk().path(QStringLiteral("runtime-2")));
    QFile::setPermissions(desk().path(QStringLiteral("runtime-2")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString said;
    EXPECT_EQ(desk().startAgain(
                  {},
                  {QStringLiteral("XDG_RUNTIME_DIR=") + desk().path(QStringLiteral("runtime-2"))},
                  &said),
              0)
        << qPrintable(said);
    EXPECT_FALSE(said.contains(QStringLiteral("database is locked")));
    EXPECT_FALSE(said.contains(QStringLiteral("App launched")));
    ASSERT_TRUE(desk().quit());
    QFile events(desk().path(QStringLiteral("data/Penwick/Analytics/events.jsonl")));
    ASSERT_TRUE(events.open(QIODevice::ReadOnly));
    int created = 0;
    int launched = 0;
    for (const QByteArray& line : events.readAll().split('\n')) {
        const QString name =
            QJsonDocument::fromJson(line).object().value(QStringLiteral("event_type")).toString();
        created += name == QStringLiteral("Account Created") ? 1 : 0;
        launched += name == QStringLiteral("App Launched") ? 1 : 0;
    }
    EXPECT_EQ(created, 1);
    EXPECT_EQ(launched, 1);
    EXPECT_FALSE(log().contains(QStringLiteral("database is locked")));
}

} // namespace
} // namespace penwick::test
