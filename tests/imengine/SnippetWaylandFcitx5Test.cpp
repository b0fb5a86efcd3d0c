// Snippet expansion through Penwick's Fcitx5 addon in a headless sway session whose input method
// is Fcitx5 (tests/support/WaylandSession.h): sway relays the text-input-v3 protocol to Fcitx5's
// input-method-v2 frontend, which IBus cannot take, so GTK 3's own Wayland module (mousepad) and
// foot reach the addon; a Qt field reaches it through Fcitx5's Qt module. Penwick's expansion
// services run as the program builds them, in this process, as its Penwick: the addon is loaded
// from a folder that also names this test binary as the Penwick beside it, so that each side
// accepts the other by its path as installed.
#include "expansion/SnippetTestSupport.h"

#include "foundation/QtScheduler.h"
#include "platform/input/InputMethodBridge.h"
#include "support/CrossAppTestUtil.h"
#include "support/WaylandPrograms.h"
#include "support/WaylandSession.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

// Penwick's addon as a package lays it out: its library, the program beside it, and the addon
// description naming the library by its path.
class AddonFolder {
public:
    AddonFolder() {
        QFile::link(QStringLiteral(PENWICK_FCITX5_ADDON), library());
        QFile::link(QCoreApplication::applicationFilePath(), m_dir.filePath("penwick-app"));
        QFile conf(description());
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[Addon]\nName=Penwick\nCategory=InputMethod\nVersion=1\nLibrary=" +
                       QFile::encodeName(m_dir.filePath("penwick-fcitx5")) +
                       "\nType=SharedLibrary\nOnDemand=False\n");
    }
    QString library() const { return m_dir.filePath("penwick-fcitx5.so"); }
    QString description() const { return m_dir.filePath("penwick.conf"); }
    // The engine program Penwick is told of: the addon beside it is what it accepts.
    QString engineProgram() const { return m_dir.filePath("penwick-ibus-engine"); }

private:
    QTemporaryDir m_dir;
};

class SessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        addon = std::make_unique<AddonFolder>();
        WaylandSessionOptions options;
        options.inputMethod = InputMethod::Fcitx5;
        options.fcitx5Addons = {addon->description()};
        options.fcitx5InputMethod = QStringLiteral("penwick-us");
        session = std::make_unique<WaylandSession>(options);
        if (!session->isRunning())
            return;
        const QProcessEnvironment environment = session->environment(Surface::XWayland);
        for (const QString& name : environment.keys())
            qputenv(name.toLocal8Bit().constData(), environment.value(name).toLocal8Bit());
    }
    void TearDown() override {
        session.reset();
        addon.reset();
    }
    static inline std::unique_ptr<AddonFolder> addon;
    static inline std::unique_ptr<WaylandSession> session;
};

const auto* const joined = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

// foot running a shell loop that appends each line it reads to a file: Return hands the line
// over.
class SessionFoot final : public SessionTarget {
public:
    SessionFoot(WaylandSession& session, const QString& folder)
        : SessionTarget(session), m_out(QDir(folder).filePath(QStringLiteral("foot.txt"))) {
        QFile(m_out).open(QIODevice::WriteOnly);
        const QString loop =
            QStringLiteral("while IFS= read -r line; do printf '%s\\n' \"$line\" >> '%1'; done")
                .arg(m_out);
        m_program = std::make_unique<SessionProgram>(
            session, QStringLiteral("foot"),
            QStringList{QStringLiteral("sh"), QStringLiteral("-c"), loop}, Surface::Wayland, false);
    }
    QString appId() const override { return QStringLiteral("foot"); }
    bool running() override { return m_program->app().isRunning(); }
    QString text() override {
        const int lines = lineCount();
        m_session.key(QStringLiteral("Return"));
        waitUntil([&] { return lineCount() > lines; }, 5000);
        return readLines().section('\n', -2, -2);
    }
    void clear() override {}

private:
    QString readLines() const {
        QFile file(m_out);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    int lineCount() const { return int(readLines().count('\n')); }
    QString m_out;
    std::unique_ptr<SessionProgram> m_program;
};

class SnippetWaylandFcitx5Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SessionEnvironment::session && SessionEnvironment::session->isRunning())
            << (SessionEnvironment::session ? SessionEnvironment::session->failure().toStdString()
                                            : std::string());
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService("com.vantu.penwick"));
        const DisplaySession kind = DisplaySession::detect(
            [](const char* name) { return qEnvironmentVariable(name); }, QStringLiteral("xcb"));
        ASSERT_EQ(kind.kind, DisplaySession::Kind::xwayland);
        platform = CrossApplicationPlatform::create(kind, scheduler,
                                                    SessionEnvironment::addon->engineProgram());
        ASSERT_EQ(platform.backend, "x11+input-method");
        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications}));
        container = test::makeContainer();
        ModelContext& context = test::mainContext(*container);
        auto category = test::makeCategory(context);
        auto signature =
            test::makeTemplate(context, category, "Signature",
                               "Kind regards, Ann\n\nReplies within a day", "sg", std::nullopt);
        test::setRichBodyHTML(context, *signature,
                              "<p>Kind regards, <strong>Ann</strong></p><ul><li><p>Replies "
                              "within a day</p></li></ul>");
        test::makeTemplate(context, category, "Short", "Best, Bo", "sg2", std::nullopt);
        snippets().store().configure(&context, std::nullopt, {});
        snippets().start();
        ASSERT_TRUE(snippets().isRunning());
    }
    void TearDown() override {
        if (HasFailure())
            std::printf("Log:\n%s\nSession:\n%s\n", qPrintable(log.lines().join('\n')),
                        qPrintable(session().logs()));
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

    WaylandSession& session() { return *SessionEnvironment::session; }
    SnippetService& snippets() { return *services->snippetService; }
    // The addon starts its link once a field has one of its input methods, then says hello; the
    // field's keys then reach Penwick through it. A toolkit's module or the compositor may route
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
    bool expanded(int count) {
        return waitUntil([&] { return log.count("Snippet expanded successfully") == count; },
                         20000) &&
               waitUntil([&] { return !snippets().expander().isExpanding(); });
    }

    test::LogCapture log;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;
};

// Mousepad through GTK's own Wayland module: a rich template twice in a row, pasted with the
// paste key the addon forwards, the keyword erased through the field's surrounding text; then a
// plain one committed by the addon. The user's clipboard comes back.
TEST_F(SnippetWaylandFcitx5Test, AGtkEditorThroughTextInput) {
    SessionMousepad editor(session(), session().folder() + QStringLiteral("/editor.txt"),
                           Surface::Wayland);
    ASSERT_TRUE(editor.takesKeys());
    ASSERT_TRUE(engineHears(editor));
    ASSERT_TRUE(session().setClipboard("the user's own"));
    ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
    ASSERT_TRUE(expanded(1)) << editor.text().toStdString();
    ASSERT_TRUE(session().type(QStringLiteral(";sg ")));
    ASSERT_TRUE(expanded(2)) << editor.text().toStdString();
    const QString twice = editor.text();
    EXPECT_TRUE(twice.startsWith("Marker Kind regards, Ann") &&
                twice.count("Kind regards, Ann") == 2 && twice.count("Replies within a day") == 2 &&
                !twice.contains(u';'))
        << twice.toStdString();
    EXPECT_TRUE(waitUntil([&] { return session().clipboard() == "the user's own"; }))
        << session().clipboard().toStdString();

    editor.clear();
    ASSERT_TRUE(session().type(QStringLiteral("x ;sg2 ")));
    ASSERT_TRUE(expanded(3));
    EXPECT_EQ(editor.text(), "x Best, Bo");
    EXPECT_TRUE(log.contains("through=input method"));

    // The suggestion panel takes Down and Return, which never reach the editor. (Through
    // text-input the field tells its caret only to an input method with a window of its own.)
    editor.clear();
    SnippetSuggestionPanel& panel = snippets().expander().suggestionPanel();
    ASSERT_TRUE(session().type(QStringLiteral(";sg")));
    ASSERT_TRUE(waitUntil([&] { return panel.isVisible() && panel.placements() > 0; }));
    ASSERT_TRUE(session().key(QStringLiteral("Down")));
    ASSERT_TRUE(session().key(QStringLiteral("Return")));
    ASSERT_TRUE(expanded(4));
    EXPECT_EQ(editor.text(), "Best, Bo") << "the second row, no line break, the keyword gone";
}

// A Qt field on Wayland reaches Fcitx5 through Fcitx5's own Qt module over the session bus, which
// tells its caret: the rich template arrives with its bold.
TEST_F(SnippetWaylandFcitx5Test, AQtFieldThroughFcitx5sModule) {
    SessionQtField field(session(), QStringLiteral(PENWICK_TEXT_FIELD_HELPER), Surface::Wayland,
                         {});
    ASSERT_TRUE(field.takesKeys());
    ASSERT_TRUE(engineHears(field));
    ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg ")));
    ASSERT_TRUE(expanded(1)) << field.text().toStdString();
    const std::optional<QRect> caret = platform.inputMethod->caret();
    EXPECT_TRUE(caret && caret->height() > 0);
    EXPECT_TRUE(waitUntil([&] { return field.text().startsWith("Marker Kind regards, Ann"); }))
        << field.text().toStdString();
    EXPECT_FALSE(field.text().contains(u';'));
    EXPECT_TRUE(field.ask(QStringLiteral("formats")).startsWith("formats Ann|"))
        << field.ask(QStringLiteral("formats")).toStdString();
}

// foot takes an input method only through text-input-v3 and tells no surrounding text: the
// keyword goes with BackSpaces the addon forwards, and the template is committed after them.
TEST_F(SnippetWaylandFcitx5Test, FootThroughTextInput) {
    SessionFoot terminal(session(), session().folder());
    ASSERT_TRUE(terminal.takesKeys());
    ASSERT_TRUE(engineHears(terminal));
    ASSERT_TRUE(session().type(QStringLiteral("Marker ;sg2 ")));
    ASSERT_TRUE(expanded(1));
    ASSERT_TRUE(session().type(QStringLiteral(";sg2 ")));
    ASSERT_TRUE(expanded(2));
    EXPECT_EQ(terminal.text(), "Marker Best, BoBest, Bo");
}

} // namespace
