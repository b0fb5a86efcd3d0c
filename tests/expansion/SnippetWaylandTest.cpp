// Snippet expansion in a Wayland session (tests/support/WaylandSession.h): a headless compositor
// with XWayland, its IBus daemon with Penwick's real engine, and Penwick's expansion services
// built as the program builds them, for the session this process joins. Typed with the
// session's own keyboard into a GTK 3 editor and a Qt field on Wayland and xterm under XWayland:
// the template arrives (plain where the field is plain, rich in a rich one), the keyword gone, a
// second keyword right after the first expanded too, the user's Wayland clipboard back; the
// suggestion panel picks a template by Down and Return, which never reach the editor.
// PENWICK_WAYLAND_COMPOSITOR picks the compositor (sway, kwin_wayland or gnome-shell).
#include "support/WaylandSnippetFixture.h"

#include "platform/input/InputMethodBridge.h"

#include <QCoreApplication>
#include <QDBusConnection>

using namespace penwick;
using namespace penwick::test;

namespace {

template <typename T> std::optional<T> await(Task<T> task) {
    std::optional<T> out;
    bool done = false;
    auto runner = [&]() -> QCoro::Task<void> {
        out = co_await task;
        done = true;
    };
    auto started = runner();
    waitUntil([&] { return done; }, 20000);
    return out;
}

Compositor chosenCompositor() {
    const QString name = qEnvironmentVariable("PENWICK_WAYLAND_COMPOSITOR");
    if (name == WaylandSession::compositorName(Compositor::KWin))
        return Compositor::KWin;
    if (name == WaylandSession::compositorName(Compositor::GnomeShell))
        return Compositor::GnomeShell;
    return Compositor::Sway;
}

// The session, joined by this process, and Penwick's engine in it.
class SessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        WaylandSessionOptions options;
        options.compositor = chosenCompositor();
        session = joinedSession(options);
        if (!session->isRunning())
            return;
        // Penwick's engine, registered with the session's daemon for the whole suite: it says
        // hello to each test's Penwick in turn.
        engine = std::make_unique<SessionProgram>(
            *session, QStringLiteral(PENWICK_IBUS_ENGINE),
            QStringList{"--register", "--penwick", QCoreApplication::applicationFilePath()},
            Surface::Wayland, false);
    }
    void TearDown() override {
        engine.reset();
        session.reset();
    }
    static inline std::unique_ptr<WaylandSession> session;
    static inline std::unique_ptr<SessionProgram> engine;
};

const auto* const joined = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

class SnippetWaylandTest : public WaylandSnippetFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(join(SessionEnvironment::session.get()));
        ASSERT_NO_FATAL_FAILURE(publish(PENWICK_IBUS_ENGINE));
        // Penwick's engine, switched on.
        ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-us"), 20000))
            << "active: " << session().activeEngine().toStdString();
        ASSERT_TRUE(waitUntil([&] { return platform.inputMethod->hasEngine(); }, 15000))
            << "the engine said hello";
        ASSERT_NO_FATAL_FAILURE(startSnippets());
    }

    // Bold, a list and a link, as the editor writes them.
    void startSnippets() {
        WaylandSnippetFixture::startSnippets(
            {{QStringLiteral("Kind regards, Ann"), QStringLiteral("Replies within a day"),
              QStringLiteral("Help centre")},
             QStringLiteral("<p>Kind regards, <strong>Ann</strong></p><ul><li><p>Replies "
                            "within a day</p></li></ul><p><a "
                            "href=\"https://help.example.com\">Help centre</a></p>")});
    }
    QString file(const QString& name) { return session().folder() + u'/' + name; }
    // Whether the engine told that a Qt field has the focus. Qt's IBus module hands keys to the
    // daemon only once its input context exists: typed before, they go straight to the field,
    // which takes them (so takesKeys() holds) with nobody hearing them.
    bool engineHasQtField() {
        return waitUntil(
            [&] {
                const auto field = platform.inputMethod->focusedField();
                return field && field->client.startsWith(QLatin1String("QIBusInputContext"));
            },
            15000);
    }
};

// A GTK 3 editor on Wayland: a rich template twice in a row (pasted from the Wayland side, the
// user's clipboard back), a plain one typed by the engine, and the suggestion panel's keys.
TEST_F(SnippetWaylandTest, AGtkEditorOnWayland) {
    SessionMousepad editor(session(), file("editor.txt"), Surface::Wayland);
    ASSERT_TRUE(editor.takesKeys());
    ASSERT_NO_FATAL_FAILURE(typeKeywordsIntoAnEditor(editor));

    // The helper panel's capture: the editor's selection, read through the input method, with
    // no copy posted into it.
    editor.clear();
    ASSERT_TRUE(session().type(QStringLiteral("pick me")));
    ASSERT_TRUE(session().key(QStringLiteral("ctrl+a")));
    std::optional<QString> selected;
    EXPECT_TRUE(waitUntil([&] {
        const auto captured = await(services->textCapture->captureSelectedText());
        selected =
            captured && *captured ? std::optional<QString>((*captured)->plainText) : std::nullopt;
        return selected == QStringLiteral("pick me");
    })) << (selected ? selected->toStdString() : std::string("nothing"));
    EXPECT_TRUE(log.contains("Selection read through the input method"));
}

// A Qt rich-text field on Wayland gets the bold and the link; xterm under XWayland is typed into
// through X11.
TEST_F(SnippetWaylandTest, AQtFieldOnWaylandAndXtermUnderXWayland) {
    {
        SessionQtField field(session(), QStringLiteral(PENWICK_TEXT_FIELD_HELPER), Surface::Wayland,
                             {});
        ASSERT_TRUE(field.takesKeys());
        ASSERT_TRUE(engineHasQtField());
        ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
        ASSERT_TRUE(expanded(1)) << field.text().toStdString();
        EXPECT_TRUE(waitUntil([&] { return holdsTemplate(field.text()); }))
            << field.text().toStdString();
        EXPECT_TRUE(field.text().startsWith("Marker Kind regards, Ann"));
        EXPECT_TRUE(waitUntil([&] { return platform.pasteboard->writesTaken(); }))
            << "the compositor took the writes";
        EXPECT_TRUE(field.ask(QStringLiteral("formats")).startsWith("formats Ann|"))
            << field.ask(QStringLiteral("formats")).toStdString();

        // The suggestion panel at the caret Qt reports, relative to its window on Wayland, put
        // where the window is: sway tells any program of the session, KWin runs a script for
        // it; GNOME Shell does neither.
        if (session().compositor() != Compositor::GnomeShell) {
            field.clear();
            SnippetSuggestionPanel& panel = snippets().expander().suggestionPanel();
            const int before = panel.placements();
            ASSERT_TRUE(session().type(QStringLiteral(";sg")));
            ASSERT_TRUE(
                waitUntil([&] { return panel.isVisible() && panel.placements() > before; }));
            const auto window = session().focusedWindow();
            ASSERT_TRUE(window);
            EXPECT_TRUE(window->rect.contains(panel.geometry().topLeft()))
                << "the panel at " << panel.geometry().x() << "," << panel.geometry().y()
                << ", the field's window at " << window->rect.x() << "," << window->rect.y();
            ASSERT_TRUE(session().key(QStringLiteral("Escape")));
            ASSERT_TRUE(waitUntil([&] { return !panel.isVisible(); }));
        }

        // The helper panel's capture: the field's selection, with no copy posted into it.
        ASSERT_EQ(field.ask(QStringLiteral("set pick me")), "ok");
        ASSERT_EQ(field.ask(QStringLiteral("select 0 4")), "ok");
        std::optional<QString> selected;
        EXPECT_TRUE(waitUntil([&] {
            const auto captured = await(services->textCapture->captureSelectedText());
            selected = captured && *captured ? std::optional<QString>((*captured)->plainText)
                                             : std::nullopt;
            return selected == QStringLiteral("pick");
        })) << (selected ? selected->toStdString() : std::string("nothing"));
        EXPECT_TRUE(log.contains("Selection read through the input method"));
        EXPECT_FALSE(log.contains("Ctrl+C simulated"));
    }
    SessionXterm terminal(session(), session().folder());
    ASSERT_TRUE(terminal.takesKeys());
    ASSERT_TRUE(session().type(QStringLiteral("y ;sg2 ")));
    ASSERT_TRUE(expanded(2));
    EXPECT_EQ(terminal.text(), "y Best, Bo");
}

// GTK's own Wayland module and foot reach an input method only through the compositor's
// text-input protocol. KWin relays it to IBus's Wayland front end, GNOME Shell to the IBus it
// runs; sway offers it only to an input method that speaks a protocol IBus 1.5.27 does not.
// Neither relay takes a paste key the engine forwards (GNOME Shell drops its modifiers, KWin
// turns it into a key code the program does not know): a rich template arrives as its text.
constexpr const char* SwayRelaysNoIBus =
    "sway relays text-input only to an input-method-v2 program, which IBus 1.5.27 is not";

// Chords held as a hand holds them while it lasts (WaylandSession::holdChords).
class HeldChords {
public:
    explicit HeldChords(WaylandSession& session) : m_session(session) {
        held = m_session.holdChords(true);
    }
    ~HeldChords() { m_session.holdChords(false); }
    bool held = false;

private:
    WaylandSession& m_session;
};

// The GTK editor's keywords and suggestion panel through the relay.
TEST_F(SnippetWaylandTest, AGtkEditorThroughTheCompositorsTextInput) {
    if (session().compositor() == Compositor::Sway)
        GTEST_SKIP() << SwayRelaysNoIBus;
    const HeldChords chords(session());
    ASSERT_TRUE(chords.held) << session().inputError().toStdString();
    SessionMousepad editor(session(), file("text-input.txt"), Surface::WaylandTextInput);
    ASSERT_TRUE(editor.takesKeys());
    ASSERT_TRUE(engineHears(editor));
    ASSERT_NO_FATAL_FAILURE(typeKeywordsIntoAnEditor(editor));
}

// foot tells no surrounding text, though GNOME Shell offers its deletion: the keyword goes with
// BackSpaces before the template.
TEST_F(SnippetWaylandTest, FootThroughTheCompositorsTextInput) {
    if (session().compositor() == Compositor::Sway)
        GTEST_SKIP() << SwayRelaysNoIBus;
    if (session().compositor() == Compositor::KWin)
        GTEST_SKIP() << "foot 1.13 stops on a division by zero (SIGFPE) on KWin's virtual "
                        "output, which tells a physical size of -1 x -1 mm";
    const HeldChords chords(session());
    ASSERT_TRUE(chords.held) << session().inputError().toStdString();
    ASSERT_NO_FATAL_FAILURE(typeKeywordsIntoFoot());
}

// A Penwick started while the engine still runs for the one before it (as after a restart) has
// its services running by the time the engine finds its name and says hello: Penwick asks it to
// tell the keys before it has answered the hello, and the engine tells them.
TEST_F(SnippetWaylandTest, APenwickWatchingKeysBeforeItsEngineSaysHelloHearsThem) {
    stopPenwick();
    ASSERT_NO_FATAL_FAILURE(publish(PENWICK_IBUS_ENGINE));
    ASSERT_NO_FATAL_FAILURE(startSnippets());
    ASSERT_FALSE(platform.inputMethod->hasEngine());
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService("com.vantu.penwick"));
    ASSERT_TRUE(waitUntil([&] { return platform.inputMethod->hasEngine(); }, 15000))
        << "the engine said hello";
    SessionQtField field(session(), QStringLiteral(PENWICK_TEXT_FIELD_HELPER), Surface::Wayland);
    ASSERT_TRUE(field.takesKeys());
    ASSERT_TRUE(engineHasQtField());
    ASSERT_TRUE(session().type(QStringLiteral("z ;sg2 ")));
    ASSERT_TRUE(expanded(1)) << field.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return field.text() == QLatin1String("z Best, Bo"); }))
        << field.text().toStdString();
}

} // namespace
