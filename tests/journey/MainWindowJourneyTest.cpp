// The main window's own menus and the smaller screens a user meets around the library: About,
// Check for Updates..., What's New and Download Logs… from the menu bar (the exported file read
// back from disk and searched for the secrets the keyring holds), the Playbook placeholder, a
// TextExpander export imported from the settings, and its keyword typed in another program:
// first picked from the suggestion panel at the caret, then in copy-only mode, where the
// "Copied" toast tells the user to paste it themselves.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

namespace penwick::test {
namespace {

class MainWindowJourney : public Journey {
protected:
    MainWindowJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // Chooses `entry` from the menu bar's `menu`, the way a user does.
    bool choose(const QString& menu, const QString& entry) {
        return desk().raise() && screen().click(MenuItem, menu) && screen().click(MenuItem, entry);
    }

    // Whether a showing element's name or text holds `words`, within `timeoutMs`.
    bool shows(const QString& words, int timeoutMs = 10000) const {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : screen().showing()) {
                    if (node.name.contains(words) || node.text.contains(words))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // The program's log as written so far.
    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // The X window showing under `name` (a regular expression), or 0.
    static quint64 visibleWindow(const QString& name) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), name});
        waitUntil([&] { return search.state() == QProcess::NotRunning; });
        return QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0).toULongLong();
    }

    // Where the X window `id` lies on the screen.
    static QRect geometry(quint64 id) {
        QProcess query;
        query.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                QStringLiteral("--shell"), QString::number(id)});
        waitUntil([&] { return query.state() == QProcess::NotRunning; });
        QRect rect;
        for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n')) {
            const int value = line.section('=', 1).toInt();
            if (line.startsWith(QLatin1String("X=")))
                rect.moveLeft(value);
            else if (line.startsWith(QLatin1String("Y=")))
                rect.moveTop(value);
            else if (line.startsWith(QLatin1String("WIDTH=")))
                rect.setWidth(value);
            else if (line.startsWith(QLatin1String("HEIGHT=")))
                rect.setHeight(value);
        }
        return rect;
    }
};

TEST_F(MainWindowJourney, MenusPlaybookAndSnippetSuggestions) {
    // Debug lines show what the suggestion panel was given.
    desk().start({QStringLiteral("PENWICK_LOG_LEVEL=debug")});
    QElapsedTimer signIn;
    signIn.start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    timing(QStringLiteral("sign-in"), signIn);

    // Penwick ▸ About Penwick: the version and the three pages of the web site.
    QElapsedTimer menus;
    menus.start();
    ASSERT_TRUE(choose(QStringLiteral("Penwick"), QStringLiteral("About Penwick")));
    EXPECT_TRUE(shows(QStringLiteral("Penwick ") + QStringLiteral(PENWICK_VERSION_TEXT)))
        << "the About window does not name the version";
    EXPECT_TRUE(shows(QStringLiteral("Privacy Policy")));
    EXPECT_TRUE(shows(QStringLiteral("Terms of Service")));
    screenshot(QStringLiteral("1-about"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("OK")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("OK")));

    // Penwick ▸ Check for Updates...: there is no update feed on Linux; the answer says where
    // updates come from, at once.
    ASSERT_TRUE(choose(QStringLiteral("Penwick"), QStringLiteral("Check for Updates")));
    EXPECT_TRUE(shows(QStringLiteral("updated by your system's package manager"), 5000))
        << "the check for updates ends without an answer";
    screenshot(QStringLiteral("2-check-for-updates"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("OK")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("OK")));

    // Help ▸ What's New: this release has no What's New pages, so the item is greyed out and
    // choosing it opens nothing.
    ASSERT_TRUE(desk().raise() && screen().click(MenuItem, QStringLiteral("Help")));
    ASSERT_TRUE(screen().click(MenuItem, QStringLiteral("What's New")));
    screenshot(QStringLiteral("3-whats-new-greyed"));
    key(QStringLiteral("Escape"));
    pause(300);
    EXPECT_FALSE(log().contains(QStringLiteral("What's New: re-opened from Help menu")));
    EXPECT_FALSE(shows(QStringLiteral("What's New"), 500)) << "a What's New window opened";

    // Help ▸ Download Logs…: the save dialog proposes "Penwick-Logs.txt"; the user saves it in
    // the home folder.
    const QString exported = desk().path(QStringLiteral("home/Penwick-Logs.txt"));
    ASSERT_TRUE(choose(QStringLiteral("Help"), QStringLiteral("Download Logs")));
    ASSERT_TRUE(shows(QStringLiteral("Penwick-Logs.txt"))) << "the dialog proposes another name";
    screenshot(QStringLiteral("4-download-logs"));
    // The home folder by its usual short name.
    key(QStringLiteral("ctrl+a"));
    type(QStringLiteral("~/Penwick-Logs.txt"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(exported); })) << "no file written";
    timing(QStringLiteral("the four menu items"), menus);
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    EXPECT_EQ(text.toUtf8(), bytes) << "not UTF-8 text";
    const QStringList lines = text.split('\n');
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("Penwick Logs"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Exported: ")));
    EXPECT_EQ(lines[2], QStringLiteral("App Version: %1 (%2)")
                            .arg(QStringLiteral(PENWICK_VERSION_TEXT),
                                 QString(QStringLiteral(PENWICK_VERSION_TEXT)).section('.', 2)));
    EXPECT_EQ(lines[4], QString(80, '='));
    // The day's lines, the sign-in among them.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\\n\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[INFO \\] "
                       "\\[auth\\] "))))
        << qPrintable(text.left(3000));
    // Nothing the keyring keeps for the signed-in user is in the file.
    const QStringList secrets = keyringSecrets();
    EXPECT_FALSE(secrets.isEmpty()) << "no saved session found in the keyring";
    for (const QString& secret : secrets)
        EXPECT_FALSE(text.contains(secret)) << "the exported log holds a secret of the keyring";
    for (const char* word : {"refresh_token", "id_token", "access_token", "Bearer "})
        EXPECT_FALSE(text.contains(QLatin1String(word))) << word;

    // The sidebar's Playbook: a placeholder that says what is coming.
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Playbook")));
    EXPECT_TRUE(shows(QStringLiteral("Playbook is coming soon")));
    EXPECT_TRUE(shows(QStringLiteral("Your team's docs and notes will power a personal Playbook")));
    screenshot(QStringLiteral("5-playbook"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Templates")));

    // Settings ▸ General ▸ Data & Storage ▸ Import Templates: a TextExpander export picked with
    // Browse becomes a collection of templates with their keywords; the strip says how many.
    const QString exportFile = desk().path(QStringLiteral("home/Journey Snippets.textexpander"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(JOURNEY_FIXTURES "/Journey Snippets.textexpander"), exportFile));
    QElapsedTimer import;
    import.start();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("General")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Data & Storage.")));
    ASSERT_TRUE(shows(QStringLiteral("Drag a .textexpander file here, or")));
    screenshot(QStringLiteral("6-import-strip"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Browse")));
    ASSERT_TRUE(screen().find(QStringLiteral("dialog"), QStringLiteral("Import Templates")));
    pause(500);
    type(QStringLiteral("~/Journey Snippets.textexpander"));
    key(QStringLiteral("Return"));
    // The outcome stays 5 s; a reading of the screen on a saturated machine can miss it, and
    // the collection it names is checked in the library below either way.
    if (!shows(QStringLiteral("Imported 2 templates into Journey Snippets \u00B7 1 skipped"), 4000))
        std::printf("the import's outcome was not read in time; checking the library\n");
    timing(QStringLiteral("import an export"), import);
    screenshot(QStringLiteral("7-imported"));
    // Done brings the prompt back; on a slow machine the strip may have gone back by itself
    // (5 s after the outcome) before the click lands.
    screen().click(Button, QStringLiteral("Done"), 2000);
    EXPECT_TRUE(shows(QStringLiteral("Drag a .textexpander file here, or")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Close")));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Journey Snippets")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Signature")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Follow-up")));
    screenshot(QStringLiteral("8-imported-collection"));

    // In another program, the start of the keyword brings up the suggestion panel at the caret,
    // listing the template; Return takes it, and the typed start becomes the template's text.
    OtherApplication field(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(field.isRunning());
    // Below the main window, so that the panel and the toast are seen over it.
    xdotool({QStringLiteral("windowmove"), QString::number(field.windowId()), QStringLiteral("100"),
             QStringLiteral("560")});
    xdotool({QStringLiteral("windowraise"), QString::number(field.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    QElapsedTimer suggestion;
    suggestion.start();
    type(QStringLiteral("Thanks! ;si"));
    quint64 panel = 0;
    ASSERT_TRUE(waitUntil([&] {
        return (panel = visibleWindow(QStringLiteral("^Penwick snippet suggestions$")));
    })) << "no suggestion panel";
    timing(QStringLiteral("keyword start to suggestion panel"), suggestion);
    EXPECT_TRUE(waitUntil([&] {
        return log().contains(QStringLiteral("Suggestion panel shown {matches=1}"));
    })) << "the panel does not list the one template";
    // Near the text the user types in: inside the other program's window or just below it.
    QRect where;
    const QRect fieldArea = geometry(field.windowId()).adjusted(-20, -20, 20, 80);
    EXPECT_TRUE(waitUntil([&] { return fieldArea.contains((where = geometry(panel)).topLeft()); }))
        << "the panel shows at " << where.x() << "," << where.y() << ", away from the text";
    screenshot(QStringLiteral("9-suggestion-panel"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("text")) ==
               QStringLiteral("text Thanks! Warm regards, Ann");
    })) << qPrintable(field.ask(QStringLiteral("text")));
    EXPECT_TRUE(waitUntil([&] {
        return !visibleWindow(QStringLiteral("^Penwick snippet suggestions$"));
    })) << "the panel stays after the pick";
    screenshot(QStringLiteral("10-suggestion-picked"));

    // Settings ▸ General ▸ Snippet Expansion: Expansion Mode "Copy to clipboard".
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("General")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Snippet Expansion.")));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Auto-expand")));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Copy to clipboard")));
    ASSERT_TRUE(shows(QStringLiteral("Copy to clipboard")));
    screenshot(QStringLiteral("11-copy-only-mode"));

    // Now the keyword stays as typed, the template goes to the clipboard and the toast says so.
    ASSERT_EQ(field.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(field.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    type(QStringLiteral("Again ;sig "));
    // The toast shows for two seconds, over the middle of the screen.
    quint64 toast = 0;
    EXPECT_TRUE(waitUntil(
        [&] { return (toast = visibleWindow(QStringLiteral("^Penwick: Copied$"))); }, 2000))
        << "no Copied toast";
    screenshot(QStringLiteral("12-copied-toast"));
    EXPECT_TRUE(toast && QRect(0, 0, 1280, 800).contains(geometry(toast).center()));
    EXPECT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("clipboard")).contains(QStringLiteral("Warm regards, Ann"));
    })) << qPrintable(field.ask(QStringLiteral("clipboard")));
    EXPECT_EQ(field.ask(QStringLiteral("text")), QStringLiteral("text Again ;sig "));
    key(QStringLiteral("ctrl+v"));
    EXPECT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("text")) ==
               QStringLiteral("text Again ;sig Warm regards, Ann");
    })) << qPrintable(field.ask(QStringLiteral("text")));

    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
