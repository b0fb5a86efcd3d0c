// The settings pages in the real program, driven as a person drives it: switching snippet
// expansion off and on in the General tab stops and restores a keyword in another X client, a
// new trigger character takes effect at once, every page shows, and the AI provider card tests
// its connection. Each step saves a screenshot.

#include "platform/ai/FakeChatServer.h"
#include "support/CrossAppTestUtil.h"
#include "support/ScreenReader.h"
#include "support/X11TestUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

namespace penwick::test {
namespace {

const QString Button = QStringLiteral("push button");
const QString ListItem = QStringLiteral("list item");
const QString Text = QStringLiteral("text");
const QString Switch = QStringLiteral("check box");

class SettingsJourney : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        for (const char* folder : {"home", "config/Penwick", "data", "cache"})
            QDir().mkpath(m_home.filePath(QString::fromLatin1(folder)));
        m_output = QStringLiteral(JOURNEY_OUTPUT);
        QDir(m_output).removeRecursively();
        QDir().mkpath(m_output);
    }

    void TearDown() override {
        if (HasFailure()) {
            screenshot(QStringLiteral("failure"));
            if (m_reader)
                std::printf("What the screen showed:\n%s\n", qPrintable(m_reader->describe()));
            QFile log(m_home.filePath(QStringLiteral("penwick.log")));
            if (log.open(QIODevice::ReadOnly))
                std::printf("--- penwick.log (tail)\n%s\n", log.readAll().right(6000).constData());
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start() {
        // A layout with an em dash key, as many have: xdotool then types it with that key.
        QProcess::execute(QStringLiteral("xmodmap"),
                          {QStringLiteral("-e"), QStringLiteral("keycode 253 = emdash")});
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("PENWICK_TEST"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--disable-gpu"));
        environment.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"),
                           m_home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           m_home.filePath(QStringLiteral("cache")));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_home.filePath(QStringLiteral("penwick.log")),
                                        QIODevice::Append);
        m_process.start(QStringLiteral(PENWICK_BINARY), {});
        m_process.waitForStarted(10000);
        m_reader = std::make_unique<ScreenReader>(m_process.processId());
    }

    // A preference as the program keeps it, written while it is not running.
    void setPreference(const QString& key, bool value) {
        QFile file(m_home.filePath(QStringLiteral("config/Penwick/preferences.json")));
        QJsonObject root;
        if (file.open(QIODevice::ReadOnly))
            root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonObject values = root.value(QStringLiteral("values")).toObject();
        values.insert(key, QJsonObject{{QStringLiteral("bool"), value}});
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
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                 QStringLiteral("--"), text});
    }
    void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }
    const ScreenReader& screen() const { return *m_reader; }

    // The showing elements of `role` named exactly `name`, in tree order.
    QList<AccessibleNode> named(const QString& role, const QString& name) const {
        QList<AccessibleNode> out;
        for (const AccessibleNode& node : m_reader->showing()) {
            if ((role.isEmpty() || node.role == role) && node.name == name &&
                !node.extents.isEmpty())
                out.append(node);
        }
        return out;
    }
    bool clickNamed(const QString& name, const QString& role = {}) {
        QList<AccessibleNode> found;
        waitUntil([&] { return !(found = named(role, name)).isEmpty(); });
        if (found.isEmpty())
            return false;
        clickAt(found.constFirst().extents);
        waitUntil([] { return false; }, 400);
        return true;
    }
    // The settings header's back button (the main window's own lies under the settings).
    bool back() {
        QList<AccessibleNode> found;
        waitUntil([&] { return !(found = named(Button, QStringLiteral("Back"))).isEmpty(); });
        if (found.isEmpty())
            return false;
        clickAt(found.constLast().extents);
        waitUntil([] { return false; }, 400);
        return true;
    }

    // Whether a label showing now holds `text`.
    bool showsLabel(const QString& text, int timeoutMs = 10000) const {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : m_reader->showing()) {
                    if ((node.name.contains(text) || node.text.contains(text)))
                        return true;
                }
                return false;
            },
            timeoutMs);
    }

    // Types `typed` into the other program and says whether `expansion` replaced the keyword.
    bool expands(OtherApplication& field, const QString& typed, const QString& expansion) {
        EXPECT_EQ(field.ask(QStringLiteral("set ")), QStringLiteral("ok"));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(field.windowId())});
        type(typed);
        const bool expanded =
            waitUntil([&] { return field.ask(QStringLiteral("text")).contains(expansion); }, 4000);
        std::printf("typed \"%s\": %s\n", qPrintable(typed),
                    qPrintable(field.ask(QStringLiteral("text"))));
        return expanded;
    }

    // Presses Ctrl+Alt+H in the other program: the helper panel shows; Escape closes it.
    bool opensPanel(OtherApplication& field) {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(field.windowId())});
        key(QStringLiteral("ctrl+alt+h"));
        const bool shown = waitUntil(
            [&] { return !named({}, QStringLiteral("Template Quick Paste")).isEmpty(); }, 8000);
        if (shown) {
            screenshot(QStringLiteral("panel"));
            key(QStringLiteral("Escape"));
            waitUntil([&] { return named({}, QStringLiteral("Template Quick Paste")).isEmpty(); },
                      5000);
        }
        return shown;
    }

    void focusPenwick() {
        xdotool({QStringLiteral("search"), QStringLiteral("--pid"),
                 QString::number(m_process.processId()), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QStringLiteral("Penwick"),
                 QStringLiteral("windowactivate"), QStringLiteral("--sync")});
        waitUntil([] { return false; }, 300);
    }

    QTemporaryDir m_home;
    QString m_output;
    QProcess m_process;
    std::unique_ptr<ScreenReader> m_reader;
};

TEST_F(SettingsJourney, SnippetSwitchTriggerAndEveryPage) {
    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    start();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Continue with Google"), 30000));
    ASSERT_TRUE(screen().find(Text, QStringLiteral("Email")));
    type(QStringLiteral("ann@example.com"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));

    // A template with the keyword "sig".
    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Template name")));
    type(QStringLiteral("Signature"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Template editor")));
    type(QStringLiteral("Warm regards, Ann"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Keyword")));
    type(QStringLiteral("sig"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));

    OtherApplication field(QStringLiteral(TEXT_FIELD_HELPER), {});
    ASSERT_TRUE(field.isRunning());
    // Out of the way of the settings (there is no window manager to stack the windows).
    xdotool({QStringLiteral("windowmove"), QString::number(field.windowId()),
             QStringLiteral("1000"), QStringLiteral("720")});
    const QString expansion = QStringLiteral("Warm regards, Ann");
    ASSERT_TRUE(expands(field, QStringLiteral("A ;sig "), expansion));

    // Settings → General → Snippet Expansion.
    focusPenwick();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(clickNamed(QStringLiteral("General"), Button));
    screenshot(QStringLiteral("01-general-cards"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Snippet Expansion.")));
    ASSERT_TRUE(waitUntil([&] { return named(Switch, QStringLiteral("Toggle")).size() == 3; }))
        << "the master, suggestion panel and sound switches";
    screenshot(QStringLiteral("02-snippet-expansion"));

    // Off: the keyword stays as typed in the other program.
    clickAt(named(Switch, QStringLiteral("Toggle")).constFirst().extents);
    ASSERT_TRUE(waitUntil([&] { return named(Switch, QStringLiteral("Toggle")).size() == 1; }))
        << "the rows under the master switch stay";
    screenshot(QStringLiteral("03-snippet-expansion-off"));
    EXPECT_FALSE(expands(field, QStringLiteral("B ;sig "), expansion));
    EXPECT_EQ(field.ask(QStringLiteral("text")), QStringLiteral("text B ;sig "));

    // On again: it expands again.
    focusPenwick();
    clickAt(named(Switch, QStringLiteral("Toggle")).constFirst().extents);
    ASSERT_TRUE(waitUntil([&] { return named(Switch, QStringLiteral("Toggle")).size() == 3; }));
    EXPECT_TRUE(expands(field, QStringLiteral("C ;sig "), expansion));

    // The em dash as trigger: it starts the keyword at once, and the semicolon no longer does.
    focusPenwick();
    ASSERT_TRUE(clickNamed(QStringLiteral("Semicolon  ;")));
    ASSERT_TRUE(clickNamed(QStringLiteral("Em dash  \u2014")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Em dash  \u2014")));
    screenshot(QStringLiteral("04-trigger-em-dash"));
    EXPECT_TRUE(expands(field, QStringLiteral("D \u2014sig "), expansion));
    EXPECT_FALSE(expands(field, QStringLiteral("E ;sig "), expansion));

    // The other General pages.
    focusPenwick();
    ASSERT_TRUE(back());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("HelperWick.")));
    ASSERT_TRUE(showsLabel(QStringLiteral("After Template Select")));
    screenshot(QStringLiteral("05-helperwick"));
    ASSERT_TRUE(back());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Voice Dictation.")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Tap to dictate")));
    screenshot(QStringLiteral("06-voice-dictation"));

    // The Tools tab: its cards, the AI provider card and the four pages.
    ASSERT_TRUE(clickNamed(QStringLiteral("Tools"), Button));
    ASSERT_TRUE(showsLabel(QStringLiteral("AI provider")));
    screenshot(QStringLiteral("07-tools"));
    const struct {
        const char* card;
        const char* shows;
        const char* shot;
    } pages[] = {
        {"Translate.", "Localize URLs", "08-translate"},
        {"Fix Grammar.", "After Fix Grammar", "09-fix-grammar"},
        {"Reply to This.", "Add a second-language copy", "10-reply-to-this"},
        {"Save as Text Template.", "Defaults for Save as Text Template", "11-save-as-template"},
    };
    for (const auto& page : pages) {
        ASSERT_TRUE(screen().click(Button, QString::fromUtf8(page.card))) << page.card;
        EXPECT_TRUE(showsLabel(QString::fromUtf8(page.shows))) << page.shows;
        screenshot(QString::fromUtf8(page.shot));
        ASSERT_TRUE(back());
    }

    // Link localisation: a rule made in the editor, then a rules file imported.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Translate.")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Localize URLs")));
    {
        const auto switches = named(Switch, QStringLiteral("Toggle"));
        ASSERT_EQ(switches.size(), 3) << "sound, Localize URLs, translation header";
        clickAt(switches[1].extents);
    }
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Add Rule")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Name")));
    type(QStringLiteral("Docs"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Domain")));
    type(QStringLiteral("help.example.com/de"));
    ASSERT_TRUE(clickNamed(QStringLiteral("Language…")));
    ASSERT_TRUE(clickNamed(QStringLiteral("\U0001F1F8\U0001F1E6 Arabic")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("New locale")));
    type(QStringLiteral("ar"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
    EXPECT_TRUE(showsLabel(QStringLiteral("host name only")));
    screenshot(QStringLiteral("08a-rule-editor-refused"));
    // Refused and kept open; a new try with the host alone is stored.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Cancel")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Domain")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Add Rule")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Name")));
    type(QStringLiteral("Docs"));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Domain")));
    type(QStringLiteral("help.example.com"));
    ASSERT_TRUE(clickNamed(QStringLiteral("Language\u2026")));
    ASSERT_TRUE(clickNamed(QStringLiteral("\U0001F1F8\U0001F1E6 Arabic")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("New locale")));
    type(QStringLiteral("ar"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Domain")));
    EXPECT_TRUE(showsLabel(QStringLiteral("help.example.com — 1 language")));
    QFile rules(m_home.filePath(QStringLiteral("rules.json")));
    ASSERT_TRUE(rules.open(QIODevice::WriteOnly));
    rules.write(R"({"rules": [{"name": "Shop", "domain": "shop.example.com",
        "mappings": {"de": "de", "fr": "fr"}}, {"name": "Bad", "domain": "../x",
        "mappings": {"de": "de"}}]})");
    rules.close();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Import Config")));
    ASSERT_TRUE(screen().find(QStringLiteral("dialog"), QStringLiteral("Import Localization")));
    waitUntil([] { return false; }, 500);
    type(rules.fileName());
    key(QStringLiteral("Return"));
    EXPECT_TRUE(showsLabel(QStringLiteral("Imported 1 rule from rules.json. 1 entry left out")));
    EXPECT_TRUE(showsLabel(QStringLiteral("shop.example.com — 2 languages")));
    screenshot(QStringLiteral("08b-rules-imported"));
    ASSERT_TRUE(back());

    // "Test connection": a chat endpoint on this computer answers; once it is gone, the card
    // says what failed.
    auto server = std::make_unique<FakeChatServer>();
    // The card lies below the tool cards.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400"),
             QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("12"),
             QStringLiteral("5")});
    waitUntil([] { return false; }, 500);
    ASSERT_TRUE(clickNamed(QStringLiteral("Not set up")));
    ASSERT_TRUE(clickNamed(QStringLiteral("Chat completions (OpenAI-compatible)")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Endpoint")));
    type(server->baseURL());
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Model")));
    type(QStringLiteral("llama3.2"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Test connection")));
    EXPECT_TRUE(showsLabel(QStringLiteral("answered."), 15000));
    EXPECT_EQ(server->requests().size(), 1);
    screenshot(QStringLiteral("12-ai-provider-connected"));
    server.reset();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Test connection")));
    EXPECT_TRUE(showsLabel(QStringLiteral("127.0.0.1"), 15000));
    screenshot(QStringLiteral("13-ai-provider-down"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));

    ASSERT_TRUE(clickNamed(QStringLiteral("Shortcuts"), Button));
    ASSERT_TRUE(showsLabel(QStringLiteral("Save Template")));
    screenshot(QStringLiteral("14-shortcuts"));

    // A recorded Ctrl+Alt+H opens the helper panel from the other program.
    ASSERT_TRUE(clickNamed(QStringLiteral("Alt+Space")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Press shortcut")));
    key(QStringLiteral("ctrl+alt+h"));
    ASSERT_TRUE(showsLabel(QStringLiteral("Ctrl+Alt+H")));
    screenshot(QStringLiteral("15-recorded"));
    ASSERT_TRUE(opensPanel(field));

    // One another program holds is refused with its reason, and the old one still works.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const KeyCode j = XKeysymToKeycode(other, XK_j);
    XGrabKey(other, j, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);
    focusPenwick();
    ASSERT_TRUE(clickNamed(QStringLiteral("Ctrl+Alt+H")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Press shortcut")));
    key(QStringLiteral("ctrl+alt+j"));
    EXPECT_TRUE(showsLabel(QStringLiteral("Shortcut taken by another program"), 3000));
    screenshot(QStringLiteral("16-refused"));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(showsLabel(QStringLiteral("Ctrl+Alt+H")));
    XCloseDisplay(other);
    ASSERT_TRUE(opensPanel(field));

    // It survives a restart.
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Penwick")));
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Quit Penwick")));
    ASSERT_TRUE(waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 15000));
    start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
    EXPECT_TRUE(opensPanel(field));
    screenshot(QStringLiteral("17-after-restart"));
}

} // namespace
} // namespace penwick::test
