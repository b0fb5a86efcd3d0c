// Penwick in a Wayland session, as a person has one: a headless compositor with XWayland, IBus
// as its input method with Penwick's engine installed (the daemon starts it when it is switched
// on), and the real program, which runs under XWayland as Penwick asks for.
// PENWICK_WAYLAND_COMPOSITOR picks the compositor (sway, kwin_wayland or gnome-shell).

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"
#include "support/WaylandSession.h"

#include <QFile>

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
        session = std::make_unique<WaylandSession>(options);
        if (!session->isRunning())
            return;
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
    WaylandJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    void SetUp() override {
        ASSERT_TRUE(SessionEnvironment::session && SessionEnvironment::session->isRunning())
            << (SessionEnvironment::session ? SessionEnvironment::session->failure().toStdString()
                                            : std::string());
        Journey::SetUp();
    }
    void TearDown() override {
        if (HasFailure())
            std::printf("Session:\n%s\n", qPrintable(session().logs()));
        Journey::TearDown();
    }

    WaylandSession& session() { return *SessionEnvironment::session; }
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
    desk().start(session().environmentList(Surface::XWayland));
    ASSERT_TRUE(told(QStringLiteral("installed")) || told(QStringLiteral("missing")))
        << "the window tells the input method is off";
    shot(QStringLiteral("1-input-method-off"));
    ASSERT_TRUE(session().activateEngine(QStringLiteral("penwick-us")))
        << "active: " << session().activeEngine().toStdString();
    ASSERT_TRUE(told(QStringLiteral("active"))) << "the window tells the input method is on";
    shot(QStringLiteral("2-input-method-on"));
}

} // namespace
} // namespace penwick::test
