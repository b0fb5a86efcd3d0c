// The settings pages in the real program, driven as a person drives it: switching snippet
// expansion off and on in the General tab stops and restores a keyword in another X client, a
// new trigger character takes effect at once, every page shows, a link rule made in the editor
// localises the link of a translation, the AI provider card tests its connection, the About tab
// answers "Check for Updates", and Reset All Data erases the program's folders and keychain items
// and starts it afresh. Each step saves a screenshot.

#include "platform/ai/FakeChatServer.h"
#include "support/CrossAppTestUtil.h"
#include "support/ScreenReader.h"
#include "support/X11TestUtil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

namespace penwick::test {
namespace {

const QString Button = QStringLiteral("push button");
const QString ListItem = QStringLiteral("list item");
const QString Text = QStringLiteral("text");
const QString Switch = QStringLiteral("check box");

// The loopback stand-in for the AI service that the tools journeys use: it answers a translation
// with the text it was sent, a few English words in Spanish and everything else kept.
class LoopbackAIService {
public:
    explicit LoopbackAIService(const QString& log) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(FAKE_AI_SERVICE), QString::number(m_port), log});
        m_process.waitForStarted(5000);
        waitUntil([&] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        });
    }
    ~LoopbackAIService() {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1/v1").arg(m_port); }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// "service/account" of every item in the session's keyring (the journey's own, from
// with-keyring.sh), as the Secret Service lists them.
QStringList keyringItems() {
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    const QString secrets = QStringLiteral("org.freedesktop.secrets");
    QDBusMessage search = QDBusMessage::createMethodCall(
        secrets, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{});
    const QDBusMessage found = QDBusConnection::sessionBus().call(search);
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2)
        return {QStringLiteral("no keyring: ") + found.errorMessage()};
    QStringList items;
    for (const QVariant& paths : found.arguments()) {
        for (const QDBusObjectPath& item : qdbus_cast<QList<QDBusObjectPath>>(paths)) {
            QDBusMessage get = QDBusMessage::createMethodCall(
                secrets, item.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"));
            get << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Attributes");
            const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
            Attributes attributes;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>() >>
                    attributes;
            items.append(attributes.value(QStringLiteral("server")) + u'/' +
                         attributes.value(QStringLiteral("user")));
        }
    }
    return items;
}

// Stores a secret of another program in the session's keyring, as that program would.
bool storeForeignSecret(const QString& server, const QString& user) {
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=") + server,
                QStringLiteral("server"), server, QStringLiteral("user"), user});
    tool.waitForStarted(5000);
    tool.write("not Penwick's");
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// The files below `folder` (relative to it), sorted.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(folder).relativeFilePath(it.next()));
    out.sort();
    return out;
}

// The processes whose parent is `parent`, from /proc.
QList<qint64> childrenOf(qint64 parent) {
    QList<qint64> out;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            out.append(pid);
    }
    return out;
}

// The files below `folder`, but for those below `except`, whose bytes hold `needle`.
QStringList filesHolding(const QString& folder, const QByteArray& needle, const QString& except) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!except.isEmpty() && path.startsWith(except + u'/'))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            out.append(path);
    }
    return out;
}

class SettingsJourney : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.start();
        ASSERT_TRUE(m_home.isValid());
        for (const char* folder : {"home", "config/Penwick", "data", "cache", "tmp", "runtime"})
            QDir().mkpath(m_home.filePath(QString::fromLatin1(folder)));
        // Each case has its own folder: the cases run side by side as tests of their own.
        m_output =
            QStringLiteral(JOURNEY_OUTPUT "/") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir(m_output).removeRecursively();
        QDir().mkpath(m_output);
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
        // A temporary folder and runtime folder of its own: a reset clears Penwick's entries
        // in the temporary folder, and other tests' runs keep theirs in the shared one.
        environment.insert(QStringLiteral("TMPDIR"), m_home.filePath(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           m_home.filePath(QStringLiteral("runtime")));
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
        std::printf("step %s at %lld ms\n", qPrintable(name), m_clock.elapsed());
        std::fflush(stdout); // kept when a timeout ends the test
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

    // Signs in as Ann and saves a template "Signature" ("Warm regards, Ann") in Greetings, under
    // `keyword` when one is given.
    void signInAndSaveSignature(const QString& keyword = {}) {
        ASSERT_TRUE(screen().click(Button, QStringLiteral("Continue with Google"), 30000));
        ASSERT_TRUE(screen().find(Text, QStringLiteral("Email")));
        type(QStringLiteral("ann@example.com"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000));
        ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
        ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
        ASSERT_TRUE(screen().click(Text, QStringLiteral("Template name")));
        type(QStringLiteral("Signature"));
        ASSERT_TRUE(screen().click(Text, QStringLiteral("Template editor")));
        type(QStringLiteral("Warm regards, Ann"));
        if (!keyword.isEmpty()) {
            ASSERT_TRUE(screen().click(Text, QStringLiteral("Keyword")));
            type(keyword);
        }
        ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
        ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Template name")));
    }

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
    // The showing switches, in tree order.
    QList<AccessibleNode> switches() const {
        QList<AccessibleNode> out;
        for (const AccessibleNode& node : m_reader->showing()) {
            if (node.role == Switch && !node.extents.isEmpty())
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
    // Turns the wheel over the settings page a notch at a time until every element named in
    // `names` lies wholly inside the page's visible part (the span of its scroll bar), as a
    // user scrolls to what they look for.
    bool scrollUntilWhole(const QStringList& names) {
        const auto whole = [&] {
            QRect view;
            for (const AccessibleNode& node : m_reader->showing()) {
                if (node.role == QStringLiteral("scroll bar") && !node.extents.isEmpty())
                    view = node.extents;
            }
            if (view.isEmpty())
                return false;
            for (const QString& name : names) {
                const QList<AccessibleNode> found = named({}, name);
                if (found.isEmpty() || found.constFirst().extents.top() < view.top() ||
                    found.constFirst().extents.bottom() > view.bottom())
                    return false;
            }
            return true;
        };
        for (int notch = 0; notch < 30; ++notch) {
            if (whole())
                return true;
            xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("400"),
                     QStringLiteral("click"), QStringLiteral("5")});
            waitUntil([] { return false; }, 150);
        }
        return false;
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

    // Picks the row `name` in the open dropdown list whose first option row is `first`, turning
    // the wheel over the list, as a person does, until the row shows among its visible rows.
    bool pickScrolled(const QString& first, const QString& name) {
        QList<AccessibleNode> top;
        if (!waitUntil([&] { return !(top = named(Button, first)).isEmpty(); }))
            return false;
        const QRect row = top.constFirst().extents;
        // Eight rows below the placeholder's show without scrolling.
        const QRect shown(row.topLeft(), QSize(row.width(), row.height() * 8));
        for (int turn = 0; turn < 12; ++turn) {
            const QList<AccessibleNode> found = named(Button, name);
            if (found.isEmpty())
                return false;
            const QRect target = found.constFirst().extents;
            if (shown.contains(target.center())) {
                clickAt(target);
                waitUntil([] { return false; }, 400);
                return true;
            }
            // A notch scrolls a row or more: enough notches for the rows in between, upwards
            // when the row lies above.
            const int rows = (target.center().y() - shown.center().y()) / row.height();
            xdotool({QStringLiteral("mousemove"), QString::number(row.center().x()),
                     QString::number(row.center().y()), QStringLiteral("click"),
                     QStringLiteral("--repeat"), QString::number(qMax(1, qAbs(rows) / 2)),
                     QStringLiteral("--delay"), QStringLiteral("20"),
                     rows > 0 ? QStringLiteral("5") : QStringLiteral("4")});
            waitUntil([] { return false; }, 200);
        }
        return false;
    }

    // Clicks the element once it has stopped moving (a layer that slides in reports where it is
    // at each frame).
    bool clickSettled(const QString& role, const QString& name) {
        std::optional<AccessibleNode> last;
        for (int look = 0; look < 60; ++look) {
            const std::optional<AccessibleNode> now = screen().find(role, name);
            if (!now)
                return false;
            if (last && last->extents == now->extents) {
                clickAt(now->extents);
                return true;
            }
            last = now;
            waitUntil([] { return false; }, 150);
        }
        return false;
    }

    QString penwickLog() const {
        QFile log(m_home.filePath(QStringLiteral("penwick.log")));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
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
    QElapsedTimer m_clock;
};

TEST_F(SettingsJourney, SnippetSwitchTriggerAndEveryPage) {
    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    LoopbackAIService ai(m_output + QStringLiteral("/ai-requests.log"));
    start();
    // A template with the keyword "sig".
    ASSERT_NO_FATAL_FAILURE(signInAndSaveSignature(QStringLiteral("sig")));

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
    ASSERT_TRUE(waitUntil([&] { return switches().size() == 3; }))
        << "the master, suggestion panel and sound switches";
    screenshot(QStringLiteral("02-snippet-expansion"));

    // Off: the keyword stays as typed in the other program.
    ASSERT_TRUE(clickNamed(QStringLiteral("Snippet Expansion"), Switch));
    ASSERT_TRUE(waitUntil([&] { return switches().size() == 1; }))
        << "the rows under the master switch stay";
    screenshot(QStringLiteral("03-snippet-expansion-off"));
    EXPECT_FALSE(expands(field, QStringLiteral("B ;sig "), expansion));
    EXPECT_EQ(field.ask(QStringLiteral("text")), QStringLiteral("text B ;sig "));

    // On again: it expands again.
    focusPenwick();
    ASSERT_TRUE(clickNamed(QStringLiteral("Snippet Expansion"), Switch));
    ASSERT_TRUE(waitUntil([&] { return switches().size() == 3; }));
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
        ASSERT_EQ(switches().size(), 3) << "sound, Localize URLs, translation header";
        ASSERT_TRUE(clickNamed(QStringLiteral("Localize URLs"), Switch));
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
    ASSERT_TRUE(clickNamed(QStringLiteral("Add"), Button));
    ASSERT_TRUE(showsLabel(QStringLiteral("Language Mappings, 1 entry")));
    // Spanish lies far down the list of languages.
    ASSERT_TRUE(clickNamed(QStringLiteral("Language\u2026")));
    ASSERT_TRUE(pickScrolled(QStringLiteral("\U0001F1F8\U0001F1E6 Arabic"),
                             QStringLiteral("\U0001F1F2\U0001F1FD Spanish (Latin America)")));
    ASSERT_TRUE(screen().click(Text, QStringLiteral("New locale")));
    type(QStringLiteral("es"));
    screenshot(QStringLiteral("08a-rule-editor-second-language"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Save")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Domain")));
    EXPECT_TRUE(showsLabel(QStringLiteral("help.example.com — 2 languages")));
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
    // The card lies below the tool cards, with dictation's speech-to-text part after it: the
    // wheel moves down until the chat provider's controls are all in view.
    ASSERT_TRUE(scrollUntilWhole({QStringLiteral("Not set up"), QStringLiteral("Test connection")}))
        << qPrintable(screen().describe());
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
    // Pointed at a service that answers, with an API key, which the keychain keeps.
    ASSERT_TRUE(screen().click(Text, QStringLiteral("Endpoint")));
    key(QStringLiteral("ctrl+a"));
    type(ai.baseURL());
    ASSERT_TRUE(screen().click(QStringLiteral("password text"), QStringLiteral("API key")));
    type(QStringLiteral("sk-journey-0123"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Test connection")));
    EXPECT_TRUE(showsLabel(QStringLiteral("answered."), 15000));
    ASSERT_TRUE(clickNamed(QStringLiteral("Save"), Button));
    EXPECT_TRUE(showsLabel(QStringLiteral("Saved."), 15000));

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

    // The link rule at work: Tools ▸ Translate… over the AI service set up above, into the
    // Spanish the tool offers first; a link to the site's Arabic pages now leads to its Spanish
    // ones, in the text and behind a linked word.
    OtherApplication source(QStringLiteral(CLIPBOARD_HELPER), {});
    ASSERT_EQ(source.ask(QStringLiteral(
                  "sethtml <p>Read the guide at https://help.example.com/ar/start or the "
                  "<a href=\"https://help.example.com/ar/faq\">FAQ</a>.</p>")),
              QStringLiteral("ok"));
    focusPenwick();
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Tools")));
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Translate")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("To:  Spanish (Latin America)")));
    ASSERT_TRUE(clickSettled(Button, QStringLiteral("Paste")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Read the guide at https://help.example.com/ar/start")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Translate")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Enable AI Features")));
    EXPECT_TRUE(showsLabel(QStringLiteral("Lea la guía at https://help.example.com/es/start or "
                                          "la FAQ."),
                           20000))
        << "the link in the translation is not localised";
    screenshot(QStringLiteral("18-translated-link-localised"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Copy")));
    ASSERT_EQ(field.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(field.windowId())});
    key(QStringLiteral("ctrl+v"));
    QString formats;
    EXPECT_TRUE(waitUntil([&] {
        return (formats = field.ask(QStringLiteral("formats")))
            .contains(QStringLiteral("https://help.example.com/es/faq"));
    })) << qPrintable(formats);
    focusPenwick();
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Back")));

    // About: the version the program reports, and "Check for Updates" answered under its row
    // (the system's package manager updates Penwick here; nothing is fetched).
    QProcess version;
    version.start(QStringLiteral(PENWICK_BINARY), {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(10000));
    const QString number =
        QString::fromUtf8(version.readAllStandardOutput()).section(u' ', 1).trimmed();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(clickNamed(QStringLiteral("About"), Button));
    EXPECT_TRUE(showsLabel(QStringLiteral("Version %1 (Build ").arg(number)));
    ASSERT_TRUE(clickNamed(QStringLiteral("Check Now"), Button));
    EXPECT_TRUE(showsLabel(QStringLiteral("updated by your system's package manager"), 5000));
    screenshot(QStringLiteral("19-about-check-for-updates"));
}

// Reset All Data, from a signed-in start with a template of the user's: it asks first, then the
// same process starts afresh at the sign-in screen with Penwick's folders, temporary files and
// keychain items gone, and what belongs to other programs (and the online account) kept.
TEST_F(SettingsJourney, ResetAllDataErasesThisComputersDataAndStartsAfresh) {
    setPreference(QStringLiteral("useWebTemplateEditor"), false);
    start();
    // A template of the user's own (the seeded ones come back with a fresh library).
    ASSERT_NO_FATAL_FAILURE(signInAndSaveSignature());
    screenshot(QStringLiteral("01-signed-in"));

    // Beforehand the folders hold the library and the settings, the keyring the session of
    // Penwick's and a password of another program, the temporary folder a scratch file.
    ASSERT_TRUE(storeForeignSecret(QStringLiteral("mail.example.com"), QStringLiteral("ann")));
    const QStringList keysBefore = keyringItems();
    ASSERT_TRUE(std::any_of(keysBefore.begin(), keysBefore.end(), [](const QString& item) {
        return item.startsWith(QStringLiteral("com.vantu.penwick"));
    })) << qPrintable(keysBefore.join(QStringLiteral(", ")));
    const QStringList penwickFolders = {QStringLiteral("config/Penwick"),
                                        QStringLiteral("data/Penwick"),
                                        QStringLiteral("cache/Penwick")};
    for (const QString& folder : penwickFolders)
        std::printf("before the reset, %s: %s\n", qPrintable(folder),
                    qPrintable(filesBelow(m_home.filePath(folder)).join(QStringLiteral(", "))));
    // The account stays with the (embedded) online service, which keeps it below "cloud".
    const QString account = m_home.filePath(QStringLiteral("data/Penwick/cloud"));
    const auto userData = [&](const QByteArray& needle) {
        QStringList found;
        for (const QString& folder : penwickFolders)
            found += filesHolding(m_home.filePath(folder), needle, account);
        return found;
    };
    const QList<QByteArray> traces = {"Warm regards, Ann", "useWebTemplateEditor"};
    for (const QByteArray& trace : traces)
        ASSERT_FALSE(userData(trace).isEmpty()) << trace.constData();
    for (const auto& [name, content] :
         {std::pair{QStringLiteral("tmp/penwick-voice-left.wav"), QByteArray("RIFF")},
          std::pair{QStringLiteral("data/another-app/notes.txt"), QByteArray("mine")}}) {
        QDir().mkpath(QFileInfo(m_home.filePath(name)).path());
        QFile file(m_home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const qint64 pid = m_process.processId();

    ASSERT_TRUE(screen().click(Button, QStringLiteral("Settings")));
    ASSERT_TRUE(clickNamed(QStringLiteral("General"), Button));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Data & Storage.")));
    ASSERT_TRUE(showsLabel(QStringLiteral("Permanently delete all local templates")));
    ASSERT_TRUE(clickNamed(QStringLiteral("Reset"), Button));
    EXPECT_TRUE(showsLabel(QStringLiteral("Reset all data on this computer?")));
    EXPECT_TRUE(showsLabel(QStringLiteral("Your online account and what is synced to it are not "
                                          "deleted.")));
    screenshot(QStringLiteral("02-reset-asks"));
    ASSERT_TRUE(clickNamed(QStringLiteral("Reset All Data"), Button));

    // The same process starts afresh: signed out, at the sign-in screen, in a new window.
    ASSERT_TRUE(waitUntil(
        [&] { return penwickLog().contains(QStringLiteral("Local data erased")); }, 20000));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Continue with Google"), 30000));
    EXPECT_EQ(m_process.state(), QProcess::Running);
    EXPECT_EQ(m_process.processId(), pid);
    // Its output goes on in the same log: nothing kept back, then a new launch.
    const QString log = penwickLog();
    const qsizetype erased = log.lastIndexOf(QStringLiteral("Local data erased {kept=0}"));
    EXPECT_GE(erased, 0) << "the reset kept something";
    EXPECT_GT(log.indexOf(QStringLiteral("App launched"), erased), erased);
    screenshot(QStringLiteral("03-after-reset"));
    for (const QString& folder : penwickFolders)
        std::printf("after the reset, %s: %s\n", qPrintable(folder),
                    qPrintable(filesBelow(m_home.filePath(folder)).join(QStringLiteral(", "))));
    for (const QByteArray& trace : traces)
        EXPECT_EQ(userData(trace), QStringList()) << trace.constData();
    EXPECT_TRUE(QFileInfo(account).isDir()) << "the online account was not kept";

    // Penwick's items are gone from the keyring, the other program's password is not.
    const QStringList keysAfter = keyringItems();
    for (const QString& item : keysAfter)
        EXPECT_FALSE(item.startsWith(QStringLiteral("com.vantu.penwick"))) << qPrintable(item);
    EXPECT_TRUE(keysAfter.contains(QStringLiteral("mail.example.com/ann")))
        << qPrintable(keysAfter.join(QStringLiteral(", ")));
    EXPECT_FALSE(QFile::exists(m_home.filePath(QStringLiteral("tmp/penwick-voice-left.wav"))));
    EXPECT_TRUE(QFile::exists(m_home.filePath(QStringLiteral("data/another-app/notes.txt"))));

    // Quitting the fresh start ends the process the test started, cleanly, and leaves none of
    // its helpers behind.
    const QList<qint64> helpers = childrenOf(pid);
    focusPenwick();
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Penwick")));
    ASSERT_TRUE(screen().click(QStringLiteral("menu item"), QStringLiteral("Quit Penwick")));
    ASSERT_TRUE(waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] {
        for (const qint64 helper : helpers) {
            if (QFileInfo::exists(QStringLiteral("/proc/%1").arg(helper)))
                return false;
        }
        return true;
    })) << "a helper process of the program outlived it";
}

} // namespace
} // namespace penwick::test
