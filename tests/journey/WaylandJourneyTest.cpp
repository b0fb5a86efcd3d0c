// Penwick in a Wayland session, as a person has one: a headless compositor with XWayland, IBus
// as its input method with Penwick's engine installed (the daemon starts it when it is switched
// on), and the real program, which runs under XWayland as Penwick asks for.
// PENWICK_WAYLAND_COMPOSITOR picks the compositor (sway, kwin_wayland or gnome-shell).

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"
#include "support/WaylandPrograms.h"
#include "support/WaylandSession.h"

#include <QFile>
#include <QHash>

namespace penwick::test {
namespace {

Compositor chosenCompositor() {
    const QString name = qEnvironmentVariable("PENWICK_WAYLAND_COMPOSITOR");
    if (name == WaylandSession::compositorName(Compositor::KWin))
        return Compositor::KWin;
    if (name == WaylandSession::compositorName(Compositor::GnomeShell))
        return Compositor::GnomeShell;
    return Compositor::Sway;
}

// The session, started before the journey's program: this process then lives in it (its bus,
// its XWayland), as the program does.
class SessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        WaylandSessionOptions options;
        options.compositor = chosenCompositor();
        options.ibusComponents = {QStringLiteral(PENWICK_IBUS_COMPONENT)};
        options.keyring = true;
        options.accessibility = true;
        session = std::make_unique<WaylandSession>(options);
        if (!session->isRunning())
            return;
        // The journey's clicks and keys go through the compositor, as a person's do.
        setPointerClick([](QPoint at) { session->click(at); });
        setJourneyKeyboard({[](const QString& text) { session->type(text); },
                            [](const QString& keys) { session->key(keys); }});
        const QProcessEnvironment environment = session->environment(Surface::XWayland);
        for (const QString& name : environment.keys())
            qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
    }
    void TearDown() override { session.reset(); }

    static inline std::unique_ptr<WaylandSession> session;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

class WaylandJourney : public Journey {
protected:
    // Each compositor's screenshots apart, as their suites run side by side.
    WaylandJourney()
        : Journey(QStringLiteral(JOURNEY_OUTPUT) + u'/' +
                  WaylandSession::compositorName(chosenCompositor())) {}

    void SetUp() override {
        ASSERT_TRUE(SessionEnvironment::session && SessionEnvironment::session->isRunning())
            << (SessionEnvironment::session ? SessionEnvironment::session->failure().toStdString()
                                            : std::string());
        Journey::SetUp();
    }
    void TearDown() override {
        if (HasFailure()) {
            shot(QStringLiteral("failure-session"));
            std::printf("Session:\n%s\n", qPrintable(session().logs()));
        }
        Journey::TearDown();
    }

    WaylandSession& session() { return *SessionEnvironment::session; }
    QString log() const {
        QFile file(desk().path(QStringLiteral("penwick.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Whether the program's log tells `line` (once more than it did at the last ask).
    bool logged(const QString& line, int timeoutMs = 20000) {
        const bool found = waitUntil([&] { return log().count(line) > m_told[line]; }, timeoutMs);
        m_told[line] = int(log().count(line));
        return found;
    }
    // Whether the program tells the `count`th expansion done.
    bool expanded(int count) {
        return waitUntil(
            [&] { return log().count(QLatin1String("Snippet expanded successfully")) >= count; },
            20000);
    }
    QHash<QString, int> m_told;
    // The window in front, for a failure's message.
    std::string front() const {
        const auto window = SessionEnvironment::session->focusedWindow();
        return window ? (window->appId + u' ' + window->title).toStdString() : "nothing";
    }

    // The platform left to the program, which picks XWayland itself; the suggestion panel's
    // showing told in its log. The journey clicks the moment it has typed, sooner than a person
    // does: in IBus's asynchronous mode a click could overtake keys still on their way through
    // the input method, so the program's window handles each key before the next event.
    static QStringList programEnvironment() {
        return {QStringLiteral("QT_QPA_PLATFORM="), QStringLiteral("PENWICK_LOG_LEVEL=debug"),
                QStringLiteral("IBUS_ENABLE_SYNC_MODE=1")};
    }
    void shot(const QString& name) { session().screenshot(output() + u'/' + name + ".png"); }
};

// The real program in the session: it tells, in its window, that its input method is not on
// yet; switched on as the user switches it on, the engine the daemon starts (the installed
// component's, which talks only to the program installed beside it) says hello, and the window
// tells it works.
TEST_F(WaylandJourney, TellsWhetherItsInputMethodIsOn) {
    // What the window tells, as its log records each notice (the screenshots show them).
    const auto told = [&](const QString& state) {
        return waitUntil(
            [&] {
                QFile log(desk().path(QStringLiteral("penwick.log")));
                return log.open(QIODevice::ReadOnly) &&
                       QString::fromUtf8(log.readAll())
                           .contains("telling what works where {inputMethod=" + state);
            },
            30000);
    };
    desk().start(programEnvironment());
    ASSERT_TRUE(told(QStringLiteral("installed")))
        << "the window tells the input method is installed and off";
    shot(QStringLiteral("1-input-method-off"));
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-us")))
        << "active: " << session().activeEngine().toStdString();
    ASSERT_TRUE(told(QStringLiteral("active"))) << "the window tells the input method is on";
    shot(QStringLiteral("2-input-method-on"));
}

// What the user's own clipboard holds while templates expand.
const QByteArray kOwnClipboard = "the user's own words";

// The rich template as a plain-text program shows it, and no keyword left.
bool holdsSignature(const QString& text, int times = 1) {
    return text.count(QStringLiteral("Kind regards, Ann")) == times &&
           text.count(QStringLiteral("Replies within a day")) == times &&
           text.count(QStringLiteral("Weekends off")) == times &&
           text.count(QStringLiteral("Help centre")) == times && !text.contains(u';');
}

// A user of a Wayland desktop with Penwick's input method switched on: signed in, two templates
// written in the program's own editor (one with bold, a list and a link), then typed by their
// keyword into the session's programs — a GTK editor and a Qt field on Wayland, xterm under
// XWayland — where the template arrives, rich where the program takes it, the keyword gone, the
// user's clipboard back; a second keyword right after the first expands too, and the suggestion
// panel picks a template by Down and Return that never reach the editor. The engine runs on from
// the case before, for the Penwick that case started: it says hello to this one only once this
// one has its name, when it may already watch the keys.
TEST_F(WaylandJourney, SnippetsAndSuggestionsInTheSessionsPrograms) {
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-us")))
        << "active: " << session().activeEngine().toStdString();
    desk().setPreference(QStringLiteral("useWebTemplateEditor"), false);
    desk().start(programEnvironment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(logged(QStringLiteral("Penwick's input method is switched on")));
    shot(QStringLiteral("3-library"));

    ASSERT_TRUE(screen().click(ListItem, QStringLiteral("Greetings")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    // The link by its shortcut, as a keyboard user adds it.
    ASSERT_TRUE(desk().writeSignature(
        QStringLiteral("Signature"), QStringLiteral("sg"),
        [&](const QString& step) { shot("4-editor-" + step); }, Desk::LinkBy::shortcut));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Template")));
    ASSERT_TRUE(desk().writeTemplate(QStringLiteral("Short"), QStringLiteral("sg2"), [&] {
        type(QStringLiteral("Best, Bo"));
        return true;
    }));
    shot(QStringLiteral("5-templates"));

    {
        // A GTK 3 editor on Wayland: the template pasted from the Wayland side (mousepad takes
        // its plain text), twice in a row. The user's words are copied with the editor in
        // front: GNOME Shell offers no data control, and wl-copy's offer made without it while
        // Penwick's window was in front never reached the clipboard there.
        SessionMousepad editor(session(), session().folder() + "/letter.txt", Surface::Wayland);
        ASSERT_TRUE(editor.takesKeys());
        ASSERT_TRUE(session().setClipboard(kOwnClipboard));
        ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
        ASSERT_TRUE(expanded(1)) << editor.text().toStdString() << "\nin front: " << front();
        ASSERT_TRUE(session().type(QStringLiteral(";sg ")));
        ASSERT_TRUE(expanded(2)) << editor.text().toStdString();
        const QString twice = editor.text();
        EXPECT_TRUE(twice.startsWith("Marker Kind regards, Ann") && holdsSignature(twice, 2))
            << twice.toStdString();
        EXPECT_TRUE(waitUntil([&] { return session().clipboard() == kOwnClipboard; }))
            << "the user's clipboard: " << session().clipboard().toStdString();
        shot(QStringLiteral("6-gtk-editor"));

        // The suggestion panel under the caret: Down picks the second row, Return expands it,
        // and neither key reaches the editor.
        // The keys go once this show is on screen, as a person presses them on seeing it.
        editor.clear();
        const QString placed = QStringLiteral("Suggestion panel placed");
        m_told[placed] = int(log().count(placed));
        ASSERT_TRUE(session().type(QStringLiteral("Hi ;sg")));
        ASSERT_TRUE(logged(placed));
        shot(QStringLiteral("7-suggestions"));
        ASSERT_TRUE(session().key(QStringLiteral("Down")));
        ASSERT_TRUE(session().key(QStringLiteral("Return")));
        ASSERT_TRUE(expanded(3));
        EXPECT_EQ(editor.text(), QStringLiteral("Hi Best, Bo"))
            << "the second row, no line break, the keyword gone";

        // The helper panel over the editor, opened by the command a desktop shortcut runs: a
        // starter template (plain text) found by its name and chosen with Return is typed into
        // the editor through the input method, with no paste key. As the panel goes, the
        // compositor gives the focus back to the editor.
        editor.clear();
        ASSERT_EQ(desk().startAgain({QStringLiteral("--toggle-helper")}, programEnvironment()), 0);
        ASSERT_TRUE(desk().named(QStringLiteral("Template Quick Paste")));
        ASSERT_TRUE(logged(QStringLiteral("HelperWick shown")));
        type(QStringLiteral("thank"));
        ASSERT_TRUE(screen().find(Button, QStringLiteral("Thank You Note"), 5000));
        shot(QStringLiteral("7-helper-panel"));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(logged(QStringLiteral("Template pasted successfully into external app "
                                          "{through=input method}")))
            << "in front: " << front();
        EXPECT_TRUE(waitUntil([&] {
            return editor.text() ==
                   QStringLiteral("Thank you for your patience. We appreciate your understanding "
                                  "and are glad we could resolve this for you. Have a wonderful "
                                  "day!");
        })) << editor.text().toStdString();
        // The chosen template stays on the clipboard, as a copy leaves it; the user copies
        // their own words again, with the editor back in front.
        EXPECT_TRUE(session().clipboard().startsWith("Thank you for your patience."))
            << session().clipboard().toStdString();
        ASSERT_TRUE(session().waitForFocus(editor.appId())) << "in front: " << front();
        ASSERT_TRUE(session().setClipboard(kOwnClipboard));
    }
    {
        // A Qt field on Wayland takes the bold, the link and the list.
        SessionQtField field(session(), QStringLiteral(TEXT_FIELD_HELPER), Surface::Wayland, {});
        ASSERT_TRUE(field.takesKeys());
        ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
        ASSERT_TRUE(expanded(4)) << field.text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return holdsSignature(field.text()); }))
            << field.text().toStdString();
        EXPECT_TRUE(field.text().startsWith(QStringLiteral("Marker Kind regards, Ann")));
        QString formats;
        EXPECT_TRUE(waitUntil([&] {
            return (formats = field.ask(QStringLiteral("formats"))) ==
                   QStringLiteral("formats Ann|https://help.example.com|Replies within a "
                                  "day,Weekends off");
        })) << formats.toStdString();
        EXPECT_TRUE(waitUntil([&] { return session().clipboard() == kOwnClipboard; }))
            << "the user's clipboard: " << session().clipboard().toStdString();
        shot(QStringLiteral("8-qt-field"));
    }
    // xterm under XWayland, reached through X11: the template's lines, each handed to the
    // shell as the terminal takes a pasted line break.
    SessionXterm terminal(session(), session().folder());
    ASSERT_TRUE(terminal.takesKeys());
    ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
    ASSERT_TRUE(expanded(5));
    terminal.text();
    const QString lines = terminal.lines().section(QStringLiteral("Marker"), 1).prepend("Marker");
    EXPECT_TRUE(lines.startsWith(QStringLiteral("Marker Kind regards, Ann")) &&
                holdsSignature(lines))
        << lines.toStdString();
    EXPECT_TRUE(waitUntil([&] { return session().clipboard() == kOwnClipboard; }))
        << "the user's clipboard: " << session().clipboard().toStdString();
    shot(QStringLiteral("9-xterm"));
}

} // namespace
} // namespace penwick::test
