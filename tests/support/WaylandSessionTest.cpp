// The Wayland test session itself, without Penwick: keys typed with its keyboard reach a GTK
// editor and a Qt field on Wayland and xterm under XWayland, the Wayland clipboard carries text
// both ways, the screen can be read, and an IBus engine the session's daemon runs hears the keys
// of those programs and replaces a keyword. PENWICK_WAYLAND_COMPOSITOR picks the compositor
// (sway, kwin_wayland or gnome-shell; sway when unset).
#include "support/WaylandSession.h"
#include "support/WaylandPrograms.h"

#include <QImage>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace penwick::test;

namespace {

Compositor chosenCompositor() {
    const QString name = qEnvironmentVariable("PENWICK_WAYLAND_COMPOSITOR");
    if (name == WaylandSession::compositorName(Compositor::KWin))
        return Compositor::KWin;
    if (name == WaylandSession::compositorName(Compositor::GnomeShell))
        return Compositor::GnomeShell;
    return Compositor::Sway;
}

QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The lines the test engine printed.
QStringList engineLines(const QString& log) {
    return readFile(log).split('\n', Qt::SkipEmptyParts);
}

// The capabilities the field that last took the focus told the engine.
unsigned focusCapabilities(const QString& log) {
    unsigned capabilities = 0;
    for (const QString& line : engineLines(log)) {
        if (line.startsWith(QLatin1String("focus-in ")))
            capabilities = line.mid(9).toUInt(nullptr, 16);
    }
    return capabilities;
}

constexpr unsigned kSurroundingText = 1u << 5; // IBUS_CAP_SURROUNDING_TEXT

class WaylandSessionTest : public ::testing::Test {
protected:
    // A component description for the engine `name` that the daemon starts with `exec`.
    static QString writeComponent(const QString& name, const QString& exec) {
        const QString path = s_files->filePath(name + QStringLiteral(".xml"));
        QFile xml(path);
        xml.open(QIODevice::WriteOnly);
        xml.write(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<component>
  <name>org.penwick.test.%1</name>
  <description>Penwick's test engine %1</description>
  <exec>%2</exec>
  <version>1</version>
  <author>Penwick</author>
  <license>LGPL</license>
  <homepage></homepage>
  <textdomain>penwick</textdomain>
  <engines>
    <engine>
      <name>%1</name>
      <language>en</language>
      <license>LGPL</license>
      <author>Penwick</author>
      <layout>us</layout>
      <longname>Penwick test %1</longname>
      <description>Penwick's test engine %1</description>
      <rank>0</rank>
    </engine>
  </engines>
</component>
)")
                      .arg(name, exec.toHtmlEscaped())
                      .toUtf8());
        return path;
    }

    static void SetUpTestSuite() {
        s_files = std::make_unique<QTemporaryDir>();
        // An engine listed for the daemon, as a package installs one: the daemon starts it.
        s_listedLog = s_files->filePath(QStringLiteral("listed-engine.log"));
        const QString listed =
            writeComponent(QStringLiteral("penwick-listed"),
                           QStringLiteral("%1 --ibus --name penwick-listed --log %2")
                               .arg(QStringLiteral(TEST_IBUS_ENGINE), s_listedLog));
        // One whose program ends at once the first time the daemon starts it.
        s_lateMark = s_files->filePath(QStringLiteral("late-engine-failed"));
        const QString late = writeComponent(
            QStringLiteral("penwick-late"),
            QStringLiteral("/bin/sh -c 'test -e %1 || { touch %1; exit 1; }; exec %2 --ibus --name "
                           "penwick-late'")
                .arg(s_lateMark, QStringLiteral(TEST_IBUS_ENGINE)));
        WaylandSessionOptions options;
        options.compositor = chosenCompositor();
        options.ibusComponents = {listed, late};
        s_session = std::make_unique<WaylandSession>(options);
    }
    static void TearDownTestSuite() {
        s_session.reset();
        s_files.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(s_session->isRunning()) << s_session->failure().toStdString();
    }
    WaylandSession& session() { return *s_session; }
    QString file(const QString& name) const { return s_files->filePath(name); }

    // Waits until `target`'s window is in front and takes keys.
    void waitInFront(SessionTarget& target) {
        ASSERT_TRUE(target.takesKeys())
            << "in front: "
            << (session().focusedWindow() ? session().focusedWindow()->appId.toStdString()
                                          : std::string("nothing"));
    }

    // A Qt field on Wayland, once the listed engine heard it take the focus, has ";sg " typed
    // into it replaced.
    void listedEngineReplacesAKeywordInAQtField() {
        const qsizetype focused =
            engineLines(s_listedLog).filter(QStringLiteral("focus-in")).size();
        SessionQtField field(session(), TEXT_FIELD_HELPER, Surface::Wayland);
        waitInFront(field);
        // Qt's IBus module sends keys to the daemon only once its input context exists; keys
        // typed before then go straight to the field. The engine hears the field take the focus
        // then.
        ASSERT_TRUE(waitUntil([&] {
            return engineLines(s_listedLog).filter(QStringLiteral("focus-in")).size() > focused;
        }));
        ASSERT_TRUE(session().type(QStringLiteral("qt ;sg ")));
        EXPECT_TRUE(waitUntil([&] { return field.text() == QLatin1String("qt Best regards, A"); }))
            << field.text().toStdString() << "\nengine:\n"
            << readFile(s_listedLog).toStdString();
    }

    // The window in front once it is `target`'s: KWin names no active window for a moment while
    // the one a test before closed goes.
    std::optional<SessionWindow> frontWindowOf(const SessionTarget& target) {
        std::optional<SessionWindow> front;
        waitUntil([&] {
            front = session().focusedWindow();
            return front && front->appId.compare(target.appId(), Qt::CaseInsensitive) == 0;
        });
        return front;
    }

    // A self-registering test engine, made the daemon's active one; its lines go to `log`.
    std::unique_ptr<SessionProgram> startEngine(const QString& log) {
        auto engine = std::make_unique<SessionProgram>(session(), QStringLiteral(TEST_IBUS_ENGINE),
                                                       QStringList{QStringLiteral("--log"), log},
                                                       Surface::Wayland, false);
        EXPECT_TRUE(waitUntil([&] {
            return engineLines(log).contains(QLatin1String("registered"));
        })) << readFile(log).toStdString()
            << session().ibusAddress().toStdString() << "\n"
            << session().logs().toStdString();
        EXPECT_TRUE(session().activateEngine(QStringLiteral("penwick-test")))
            << "active: " << session().activeEngine().toStdString();
        return engine;
    }

    static inline std::unique_ptr<WaylandSession> s_session;
    static inline std::unique_ptr<QTemporaryDir> s_files;
    static inline QString s_listedLog;
    static inline QString s_lateMark;
};

// Letters of both cases, digits and shifted punctuation: each needs the keymap's right level.
const QString kMarker = QStringLiteral("Wayland marker 7: a+B (c) \"d\" ~e?");

TEST_F(WaylandSessionTest, TypedTextReachesGtkQtAndXwaylandPrograms) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SessionTarget>()> start;
        bool xwayland;
    };
    const std::vector<Case> cases{
        {"mousepad on Wayland",
         [&] {
             return std::make_unique<SessionMousepad>(session(), file("typed.txt"),
                                                      Surface::Wayland);
         },
         false},
        {"Qt field on Wayland",
         [&] {
             return std::make_unique<SessionQtField>(session(), TEXT_FIELD_HELPER,
                                                     Surface::Wayland);
         },
         false},
        {"xterm under XWayland",
         [&] { return std::make_unique<SessionXterm>(session(), s_files->path()); }, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::unique_ptr<SessionTarget> target = each.start();
        waitInFront(*target);
        const auto front = frontWindowOf(*target);
        ASSERT_TRUE(front);
        EXPECT_EQ(front->xwayland, each.xwayland);
        ASSERT_TRUE(session().type(kMarker)) << session().inputError().toStdString();
        EXPECT_TRUE(waitUntil([&] { return target->text().trimmed() == kMarker; }))
            << "holds: " << target->text().toStdString();
    }
}

TEST_F(WaylandSessionTest, ChordsAndTheWaylandClipboardCarryTextBothWays) {
    SessionQtField field(session(), TEXT_FIELD_HELPER, Surface::Wayland);
    waitInFront(field);
    // A Wayland program's copy, made with the keyboard as a user makes it (the compositor
    // takes a selection only from the program the user just typed into), read as another
    // program reads the clipboard.
    ASSERT_TRUE(session().type(QStringLiteral("copied from Qt")));
    ASSERT_TRUE(waitUntil([&] { return field.text() == QLatin1String("copied from Qt"); }));
    ASSERT_TRUE(session().key(QStringLiteral("ctrl+a ctrl+c")));
    EXPECT_TRUE(waitUntil([&] { return session().clipboard() == "copied from Qt"; }))
        << session().clipboard().toStdString() << "\n"
        << session().logs().toStdString();
    EXPECT_TRUE(session().clipboardTypes().contains(QStringLiteral("text/plain;charset=utf-8")))
        << session().clipboardTypes().join(',').toStdString();

    // Offered from outside and pasted with the keyboard's Ctrl+V, the first chord of the field.
    ASSERT_TRUE(session().setClipboard("pasted into GTK"));
    SessionMousepad editor(session(), file("pasted.txt"), Surface::Wayland);
    waitInFront(editor);
    ASSERT_TRUE(session().key(QStringLiteral("ctrl+v")));
    EXPECT_TRUE(waitUntil([&] { return editor.text() == QLatin1String("pasted into GTK"); }))
        << editor.text().toStdString();
}

TEST_F(WaylandSessionTest, ScreenshotShowsTheWholeScreen) {
    SessionQtField field(session(), TEXT_FIELD_HELPER, Surface::Wayland);
    waitInFront(field);
    const QString shot = file("screen.png");
    ASSERT_TRUE(session().screenshot(shot));
    EXPECT_EQ(QImage(shot).size(), session().screen());
}

TEST_F(WaylandSessionTest, PointerClickPutsTheCaretWhereItLands) {
    if (!session().knowsWindowPlaces())
        GTEST_SKIP() << "GNOME Shell tells no program where a window is, so nothing can aim at it";
    SessionQtField field(session(), TEXT_FIELD_HELPER, Surface::Wayland,
                         {QStringLiteral("--line")});
    waitInFront(field);
    // A click at the end of the field puts the caret there: typed text goes after what it held.
    ASSERT_EQ(field.ask(QStringLiteral("set start")), QStringLiteral("ok"));
    ASSERT_EQ(field.ask(QStringLiteral("caret 0")), QStringLiteral("ok"));
    const auto front = frontWindowOf(field);
    ASSERT_TRUE(front);
    ASSERT_TRUE(session().click(
        QPoint(front->rect.right() - 10, front->rect.top() + front->rect.height() / 2)))
        << session().inputError().toStdString();
    ASSERT_TRUE(session().type(QStringLiteral(" end")));
    EXPECT_TRUE(waitUntil([&] { return field.text() == QLatin1String("start end"); }))
        << field.text().toStdString();
}

// What an engine relies on: it hears the keys typed into each kind of program, and in a
// program that offers its text it deletes the keyword there and commits text after it.
TEST_F(WaylandSessionTest, RegisteredEngineHearsKeysAndReplacesAKeyword) {
    const QString log = file("engine.log");
    const std::unique_ptr<SessionProgram> engine = startEngine(log);
    SessionMousepad editor(session(), file("expanded.txt"), Surface::Wayland);
    waitInFront(editor);
    // Typed at once: the keyword reaches the engine well before the editor has applied it.
    ASSERT_TRUE(session().type(QStringLiteral("Dear team ;sg  and more")));
    EXPECT_TRUE(waitUntil([&] {
        return editor.text() == QLatin1String("Dear team Best regards, A and more");
    })) << editor.text().toStdString()
        << "\nengine:\n"
        << readFile(log).toStdString();
    EXPECT_TRUE(engineLines(log).contains(QLatin1String("key semicolon")));
    EXPECT_TRUE(engineLines(log).contains(QLatin1String("expanded surrounding")));
    EXPECT_TRUE(focusCapabilities(log) & kSurroundingText);
}

TEST_F(WaylandSessionTest, ListedEngineIsStartedByTheDaemonAndHearsAQtField) {
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-listed")))
        << "active: " << session().activeEngine().toStdString() << "\n"
        << readFile(s_listedLog).toStdString();
    ASSERT_TRUE(waitUntil([&] {
        return engineLines(s_listedLog).contains(QLatin1String("named"));
    })) << readFile(s_listedLog).toStdString();
    ASSERT_NO_FATAL_FAILURE(listedEngineReplacesAKeywordInAQtField());
    EXPECT_TRUE(engineLines(s_listedLog).contains(QLatin1String("key q")));
}

TEST_F(WaylandSessionTest, EngineHearsXwaylandProgramsThroughXim) {
    const QString log = file("xim-engine.log");
    const std::unique_ptr<SessionProgram> engine = startEngine(log);
    SessionXterm terminal(session(), s_files->path());
    waitInFront(terminal);
    ASSERT_TRUE(session().type(QStringLiteral("xim")));
    EXPECT_TRUE(waitUntil([&] { return terminal.text() == QLatin1String("xim"); }))
        << terminal.text().toStdString();
    for (const char* key : {"key x", "key i", "key m"})
        EXPECT_TRUE(engineLines(log).contains(QLatin1String(key))) << readFile(log).toStdString();
}

// The daemon gives up on a switch whose engine's program ended before it registered, and keeps the
// engine it had; the session asks again and gets the switch.
TEST_F(WaylandSessionTest, EngineSwitchIsAskedAgainWhenTheDaemonGaveItUp) {
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-late")))
        << "active: " << session().activeEngine().toStdString();
    EXPECT_TRUE(QFile::exists(s_lateMark)) << "the daemon's first start of the engine failed";
}

// IBus's daemon may abort as a program's connection closes: the session starts it again with the
// engine that was on, as a desktop does, and the engine hears a field's keys again.
TEST_F(WaylandSessionTest, AbortedDaemonIsStartedAgainWithTheEngineThatWasOn) {
    if (chosenCompositor() == Compositor::GnomeShell)
        GTEST_SKIP() << "GNOME Shell starts the daemon it runs again itself";
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-listed")))
        << "active: " << session().activeEngine().toStdString();
    const qint64 daemon = session().ibusDaemonId();
    ASSERT_GT(daemon, 0);
    const int restarts = session().ibusRestarts();
    const qsizetype named = engineLines(s_listedLog).filter(QStringLiteral("named")).size();
    ASSERT_EQ(::kill(pid_t(daemon), SIGABRT), 0);
    ASSERT_TRUE(waitUntil([&] { return session().ibusRestarts() > restarts; }, 60000));
    ASSERT_TRUE(session().isRunning()) << session().failure().toStdString();
    EXPECT_NE(session().ibusDaemonId(), daemon);
    EXPECT_EQ(session().activeEngine(), QStringLiteral("penwick-listed"));
    ASSERT_TRUE(waitUntil([&] {
        return engineLines(s_listedLog).filter(QStringLiteral("named")).size() > named;
    })) << readFile(s_listedLog).toStdString();
    ASSERT_NO_FATAL_FAILURE(listedEngineReplacesAKeywordInAQtField());
}

} // namespace
