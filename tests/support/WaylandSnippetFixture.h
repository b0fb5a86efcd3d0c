#pragma once

// What the Wayland snippet suites share: Penwick's expansion services built as the program builds
// them, under XWayland in the session this process joined, with a rich "Signature" (keyword "sg")
// and a plain "Short" ("sg2", "Best, Bo"); and the steps a GTK editor takes through them.

#include "expansion/SnippetTestSupport.h"

#include "foundation/QtScheduler.h"
#include "platform/input/InputMethodBridge.h"
#include "support/CrossAppTestUtil.h"
#include "support/WaylandPrograms.h"
#include "support/WaylandSession.h"

#include <QDBusConnection>

#include <cstdio>

namespace penwick::test {

// A session started with `options` and, once it runs, joined by this process before anything
// reaches a bus or a display: Penwick's services then run in it as the program does under
// XWayland.
inline std::unique_ptr<WaylandSession> joinedSession(const WaylandSessionOptions& options) {
    auto session = std::make_unique<WaylandSession>(options);
    if (!session->isRunning())
        return session;
    const QProcessEnvironment environment = session->environment(Surface::XWayland);
    for (const QString& name : environment.keys())
        qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
    return session;
}

class WaylandSnippetFixture : public ::testing::Test {
protected:
    // The signature's paragraphs as a plain field shows them, and its rich form.
    struct Signature {
        QStringList lines;
        QString html;
    };

    // Joins the suite's session, which must be running, and takes Penwick's bus name.
    void join(WaylandSession* session) {
        ASSERT_TRUE(session && session->isRunning())
            << (session ? session->failure().toStdString() : std::string());
        m_session = session;
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService("com.vantu.penwick"));
    }
    // Penwick's platform for the session, as the program makes it, drawing under XWayland and
    // talking to `engineProgram`.
    void publish(const QString& engineProgram) {
        const DisplaySession kind = DisplaySession::detect(
            [](const char* name) { return qEnvironmentVariable(name); }, QStringLiteral("xcb"));
        ASSERT_EQ(kind.kind, DisplaySession::Kind::xwayland);
        platform = CrossApplicationPlatform::create(kind, scheduler, engineProgram);
        ASSERT_EQ(platform.backend, "x11+input-method");
    }
    // The expansion services with the two templates, started: from then on the input method is
    // asked to tell the keys.
    void startSnippets(const Signature& signature) {
        m_signature = signature;
        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications}));
        container = test::makeContainer();
        ModelContext& context = test::mainContext(*container);
        auto category = test::makeCategory(context);
        auto rich =
            test::makeTemplate(context, category, "Signature",
                               signature.lines.join(QStringLiteral("\n\n")), "sg", std::nullopt);
        test::setRichBodyHTML(context, *rich, signature.html);
        test::makeTemplate(context, category, "Short", "Best, Bo", "sg2", std::nullopt);
        snippets().store().configure(&context, std::nullopt, {});
        snippets().start();
        ASSERT_TRUE(snippets().isRunning());
    }
    // Penwick quits: its services stop, its name goes.
    void stopPenwick() {
        if (services) {
            EXPECT_TRUE(waitUntil([&] {
                return !snippets().expander().isExpanding() &&
                       !services->pasteService->pasteTarget();
            }));
            snippets().stop();
        }
        services.reset();
        platform = {};
        QDBusConnection::sessionBus().unregisterService("com.vantu.penwick");
    }
    void TearDown() override {
        if (HasFailure())
            std::printf("Log:\n%s\nSession:\n%s\n", qPrintable(log.lines().join('\n')),
                        m_session ? qPrintable(m_session->logs()) : "");
        stopPenwick();
    }

    WaylandSession& session() { return *m_session; }
    SnippetService& snippets() { return *services->snippetService; }
    bool expanded(int count) {
        return waitUntil([&] { return log.count("Snippet expanded successfully") == count; },
                         20000) &&
               waitUntil([&] { return !snippets().expander().isExpanding(); });
    }
    // Whether `target`'s keys reach Penwick through its engine: an engine may say hello only once
    // a field has it (as Fcitx5's addon does), and a toolkit's module or the compositor may route
    // a new window's keys past the input method for a while: a word typed into it counts once
    // Penwick heard it too.
    bool engineHears(SessionTarget& target) {
        if (!waitUntil([&] { return platform.inputMethod->hasEngine(); }, 15000))
            return false;
        int heard = 0;
        const QMetaObject::Connection counting = QObject::connect(
            platform.inputMethod.get(), &InputMethodBridge::key,
            [&](quint64, quint32, quint32, quint32, bool released, const QString& text,
                InputMethodProtocol::KeyTaken) { heard += !released && !text.isEmpty(); });
        const bool through = waitUntil(
            [&] {
                heard = 0;
                session().type(QStringLiteral("ready"));
                const bool took = waitUntil(
                    [&] { return heard >= 5 && target.text().contains(QLatin1String("ready")); },
                    5000);
                target.clear();
                return took;
            },
            30000);
        QObject::disconnect(counting);
        return through;
    }
    // The signature as a plain-text field shows it, `times` times, and no keyword.
    bool holdsTemplate(const QString& text, int times = 1) const {
        for (const QString& line : m_signature.lines)
            if (text.count(line) != times)
                return false;
        return !text.contains(u';');
    }

    // A GTK editor that takes keys through the input method: the signature twice in a row
    // (pasted, the user's clipboard back), the plain template committed by the input method, and
    // the suggestion panel's Down and Return, which never reach the editor. The expansions are
    // the test's first four.
    void typeKeywordsIntoAnEditor(SessionTarget& editor) {
        ASSERT_TRUE(session().setClipboard("the user's own"));
        ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
        ASSERT_TRUE(expanded(1)) << editor.text().toStdString();
        // The next keyword right after the first.
        ASSERT_TRUE(session().type(QStringLiteral(";sg ")));
        ASSERT_TRUE(expanded(2)) << editor.text().toStdString();
        const QString twice = editor.text();
        EXPECT_TRUE(twice.startsWith(m_signature.lines.value(0).prepend("Marker ")) &&
                    holdsTemplate(twice, 2))
            << twice.toStdString();
        EXPECT_TRUE(waitUntil([&] { return session().clipboard() == "the user's own"; }))
            << session().clipboard().toStdString();

        // Typed on at once, a capital among the keys the expansion holds and types after it.
        editor.clear();
        ASSERT_TRUE(session().type(QStringLiteral("x ;sg2 Hi")));
        ASSERT_TRUE(expanded(3));
        EXPECT_TRUE(waitUntil([&] { return editor.text() == "x Best, BoHi"; }))
            << editor.text().toStdString();
        EXPECT_TRUE(log.contains("through=input method"));

        editor.clear();
        // The keys go once the panel is up, as a person presses them on seeing it: the earlier
        // keywords showed it too, so this show is the one placed after them.
        SnippetSuggestionPanel& panel = snippets().expander().suggestionPanel();
        const int before = panel.placements();
        ASSERT_TRUE(session().type(QStringLiteral(";sg")));
        ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.placements() > before; }));
        ASSERT_TRUE(session().key(QStringLiteral("Down")));
        ASSERT_TRUE(session().key(QStringLiteral("Return")));
        ASSERT_TRUE(expanded(4));
        EXPECT_EQ(editor.text(), "Best, Bo") << "the second row, no line break, the keyword gone";
    }

    // foot, which tells no surrounding text: two plain keywords in a row, each erased with
    // BackSpaces before its template. The expansions are the test's first two.
    void typeKeywordsIntoFoot() {
        SessionFoot terminal(session(), session().folder());
        ASSERT_TRUE(terminal.takesKeys());
        ASSERT_TRUE(engineHears(terminal));
        ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg2 ")));
        ASSERT_TRUE(expanded(1));
        ASSERT_TRUE(session().type(QStringLiteral(";sg2 ")));
        ASSERT_TRUE(expanded(2));
        EXPECT_TRUE(waitUntil([&] { return terminal.text() == "Marker Best, BoBest, Bo"; }))
            << terminal.text().toStdString();
    }

    test::LogCapture log;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;

private:
    WaylandSession* m_session = nullptr;
    Signature m_signature;
};

} // namespace penwick::test
