// A new user's first session with the real program, on a fresh machine: sign in, find the seeded
// library, write a first template with its keyword, find everything again after a restart, edit it
// in the web editor, and have the keyword expand in another program. Everything is done the way a
// person does it: clicks on what the screen shows (found through the accessibility tree, as a
// screen reader finds it) and keys typed into the X server. Each step saves a screenshot.

#include "journey/TrayWatcher.h"
#include "support/CrossAppTestUtil.h"
#include "support/ScreenReader.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace penwick::test {
namespace {

class Penwick {
public:
    explicit Penwick(const QString& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("PENWICK_TEST"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--disable-gpu"));
        environment.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(home + QStringLiteral("/penwick.log"), QIODevice::Append);
        m_process.start(QStringLiteral(PENWICK_BINARY), {});
        m_process.waitForStarted(10000);
    }
    ~Penwick() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 processId() const { return m_process.processId(); }
    bool hasQuit(int timeoutMs) {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs) &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

class FirstRunJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        for (const char* folder : {"home", "config/Penwick", "data", "cache"})
            QDir().mkpath(m_home.filePath(QString::fromLatin1(folder)));
        m_output = QStringLiteral(JOURNEY_OUTPUT);
        QDir(m_output).removeRecursively();
        QDir().mkpath(m_output);
        ASSERT_TRUE(m_tray.publish()) << "another tray watcher runs on this bus";
    }

    void TearDown() override {
        std::printf("Timings: %s\n", qPrintable(m_timings.join(QStringLiteral(", "))));
        if (HasFailure()) {
            screenshot(QStringLiteral("failure"));
            if (m_reader)
                std::printf("What the screen showed:\n%s\n", qPrintable(m_reader->describe()));
            QFile log(m_home.filePath(QStringLiteral("penwick.log")));
            if (log.open(QIODevice::ReadOnly))
                std::printf("--- penwick.log\n%s\n", log.readAll().constData());
        }
    }

    void start() {
        m_reader.reset();
        m_penwick = std::make_unique<Penwick>(m_home.path());
        m_reader = std::make_unique<ScreenReader>(m_penwick->processId());
    }

    // A preference as the program keeps it, written while it is not running.
    void setPreference(const QString& key, const std::optional<bool>& value) {
        QFile file(m_home.filePath(QStringLiteral("config/Penwick/preferences.json")));
        QJsonObject root;
        if (file.open(QIODevice::ReadOnly))
            root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject values = root.value(QStringLiteral("values")).toObject();
        if (value)
            values.insert(key, QJsonObject{{QStringLiteral("bool"), *value}});
        else
            values.remove(key);
        root.insert(QStringLiteral("values"), values);
        root.insert(QStringLiteral("version"), 1);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(root).toJson());
    }

    void screenshot(const QString& name) {
        QProcess::execute(QStringLiteral("import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           m_output + '/' + name + QStringLiteral(".png")});
    }

    void type(const QString& text) {
        // "--": a text that starts with a dash is not an option.
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                 QStringLiteral("--"), text});
    }
    void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

    void timing(const QString& what, const QElapsedTimer& timer) {
        m_timings.append(QStringLiteral("%1 %2 ms").arg(what).arg(timer.elapsed()));
    }

    const ScreenReader& screen() const { return *m_reader; }

    // Quits from the application menu, as a user does, and waits for the program to end.
    bool quit() {
        const QString menuItem = QStringLiteral("menu item");
        return screen().click(menuItem, QStringLiteral("Penwick")) &&
               screen().click(menuItem, QStringLiteral("Quit Penwick")) &&
               m_penwick->hasQuit(15000);
    }

    // The showing element of `role` whose name is `name` and whose text is `text`.
    bool showsText(const QString& role, const QString& name, const QString& text,
                   int timeoutMs = 10000) {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : m_reader->showing()) {
                    if (node.role == role && node.name == name && node.text.contains(text))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // The collection tiles and template cards the library shows, by name, in order.
    QStringList listItems() const {
        QStringList names;
        for (const AccessibleNode& node : m_reader->showing()) {
            if (node.role == QLatin1String("list item"))
                names.append(node.name);
        }
        return names;
    }

    QTemporaryDir m_home;
    QString m_output;
    TrayWatcher m_tray;
    std::unique_ptr<Penwick> m_penwick;
    std::unique_ptr<ScreenReader> m_reader;
    QStringList m_timings;
};

const QString Button = QStringLiteral("push button");
const QString ListItem = QStringLiteral("list item");
const QString Text = QStringLiteral("text");

TEST_F(FirstRunJourney, FromSignInToFirstExpansion) {
    // Empty folders: the program starts on the sign-in screen. The template is first written in
    // the native editor, which the hidden switch chooses.
    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    QElapsedTimer startUp;
    startUp.start();
    start();
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 30000));
    timing(QStringLiteral("start-up to the sign-in screen"), startUp);
    screenshot(QStringLiteral("1-sign-in"));

    // Signing in through the local stand-in for Google's page: a new account goes straight to
    // the library (its address is verified by the identity provider; there is no onboarding).
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Continue with Google")));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Email")));
    type(QStringLiteral("ann@example.com"));
    key(QStringLiteral("Return"));

    // The seeded collections, and the tray item of this program.
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    const QStringList seeded = listItems();
    for (const char* name :
         {"Favorite Templates", "Greetings", "Follow-ups", "General", "Meetings"})
        EXPECT_TRUE(seeded.filter(QString::fromLatin1(name)).size() == 1) << name;
    ASSERT_TRUE(waitUntil([&] { return !m_tray.items().isEmpty(); }));
    EXPECT_EQ(m_tray.ownerOf(m_tray.items().constFirst()), m_penwick->processId());
    screenshot(QStringLiteral("2-library"));

    // A collection of the user's own.
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("New collection")));
    type(QStringLiteral("Support"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Support")));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Support")));

    // A first template in it, with bold text, a list and a link.
    QElapsedTimer openEditor;
    openEditor.start();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Template name")));
    timing(QStringLiteral("open the editor"), openEditor);
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Template name")));
    type(QStringLiteral("Signature"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Template editor")));
    type(QStringLiteral("Kind regards, "));
    key(QStringLiteral("ctrl+b"));
    type(QStringLiteral("Ann"));
    key(QStringLiteral("ctrl+b"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("- Replies within a day"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("Weekends off"));
    key(QStringLiteral("Return"));
    key(QStringLiteral("Return"));
    type(QStringLiteral("Help centre"));
    key(QStringLiteral("shift+Home"));
    ASSERT_TRUE(screen().click(QStringLiteral("check box"), QStringLiteral("Link")));
    // The link popover is a pop-up, which the accessibility tree leaves out; it opens with the
    // address field focused (the screenshot shows it).
    waitUntil([] { return false; }, 500);
    screenshot(QStringLiteral("3-link"));
    type(QStringLiteral("https://help.example.com"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Keyword")));
    type(QStringLiteral("sig"));
    screenshot(QStringLiteral("4-native-editor"));
    // Saving a new template closes the editor.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Signature")));
    screenshot(QStringLiteral("5-collection"));

    // After quitting, the next start finds the user signed in and the library as left.
    ASSERT_TRUE(quit());
    setPreference(QStringLiteral("useWebTemplateEditor"), std::nullopt);
    start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "not signed in after a restart";
    const QStringList order = listItems();
    // The new collection sits where the "New collection" tile was, the tile after it.
    EXPECT_EQ(order.indexOf(QRegularExpression(QStringLiteral("Support.*"))),
              seeded.indexOf(QRegularExpression(QStringLiteral("New collection.*"))))
        << qPrintable(order.join('|'));
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Support")));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Signature")));
    screenshot(QStringLiteral("6-after-restart"));

    // Opened again, now in the web editor (the default once the switch is gone): one word
    // changed, and the change saves itself.
    const std::optional<AccessibleNode> card = screen().find(ListItem, QStringLiteral("Signature"));
    ASSERT_TRUE(card);
    const QPoint middle = card->extents.center();
    xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y()),
             QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Edit")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Bullet list"))) << "not the web editor";
    const std::optional<AccessibleNode> bold = screen().find(Button, QStringLiteral("Bold"));
    ASSERT_TRUE(bold);
    // The page lies below its toolbar; a click anywhere in it puts the caret in the text.
    clickAt(QRect(bold->extents.x(), bold->extents.bottom() + 200, 40, 20));
    waitUntil([] { return false; }, 1000);
    key(QStringLiteral("ctrl+Home"));
    key(QStringLiteral("ctrl+shift+Right"));
    type(QStringLiteral("Warm"));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Unsaved changes")));
    screenshot(QStringLiteral("7-web-editor"));
    ASSERT_TRUE(screen().find(QStringLiteral("label"), QStringLiteral("Saved just now"), 25000))
        << "no autosave";
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Close editor")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));

    // In another program, the keyword becomes the template's text, formatting and all, and the
    // user's own clipboard is back afterwards.
    OtherApplication field(QStringLiteral(TEXT_FIELD_HELPER), {});
    ASSERT_TRUE(field.isRunning());
    ASSERT_EQ(field.ask(QStringLiteral("copy my own words")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    QElapsedTimer expansion;
    type(QStringLiteral("Thanks! ;sig "));
    expansion.start();
    ASSERT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("text")).contains(QStringLiteral("Warm regards, Ann"));
    })) << qPrintable(field.ask(QStringLiteral("text")));
    timing(QStringLiteral("keyword to expanded text"), expansion);
    const QString expanded = field.ask(QStringLiteral("text"));
    EXPECT_TRUE(expanded.startsWith(QStringLiteral("text Thanks! Warm regards, Ann")))
        << qPrintable(expanded);
    EXPECT_TRUE(expanded.contains(QStringLiteral("Replies within a day")));
    EXPECT_FALSE(expanded.contains(QStringLiteral(";sig")));
    // Bold, the link and exactly the two list items, once the paste has settled.
    const QString formats =
        QStringLiteral("formats Ann|https://help.example.com|Replies within a day,Weekends off");
    QString seen;
    EXPECT_TRUE(waitUntil([&] { return (seen = field.ask(QStringLiteral("formats"))) == formats; }))
        << seen.toStdString();
    EXPECT_TRUE(waitUntil([&] {
        return field.ask(QStringLiteral("clipboard")).endsWith(QStringLiteral("|my own words"));
    }));
    screenshot(QStringLiteral("8-expanded"));

    // Signing out from the settings: the sign-in screen shows, and the keyword no longer expands.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Profile")));
    std::optional<AccessibleNode> signOut;
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : screen().showing()) {
            if (node.name == QLatin1String("Sign Out") && !node.extents.isEmpty())
                signOut = node;
        }
        return signOut.has_value();
    })) << "no Sign Out in the settings";
    screenshot(QStringLiteral("9-settings"));
    clickAt(signOut->extents);
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 15000));
    screenshot(QStringLiteral("10-signed-out"));
    ASSERT_EQ(field.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    type(QStringLiteral("Again ;sig "));
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(field.ask(QStringLiteral("text")), QStringLiteral("text Again ;sig "))
        << "the keyword expanded after signing out";

    EXPECT_TRUE(quit());
}

} // namespace
} // namespace penwick::test
