// Snippet expansion through Penwick's input-method engine, on a real X server (Xvfb) with a
// private ibus-daemon and the real engine program: the session says it is a Wayland one, so
// Penwick takes the engine's route wherever a field has it (GTK 3 and Qt through their IBus
// modules, xterm through XIM) and keeps X11's for the rest. Keys are typed with xdotool. A plain
// template is typed by the engine (the field's own deletion of the keyword where it has one,
// BackSpaces in xterm), a rich one pasted through the clipboard with the paste key the engine
// forwards, the user's clipboard back; the suggestion panel's keys are taken by the engine and
// never reach the field.
#include "expansion/PasteTargets.h"
#include "expansion/SnippetTestSupport.h"

#include "foundation/QtScheduler.h"
#include "platform/input/InputMethodBridge.h"
#include "platform/input/RoutedInput.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"
#include "support/StockOpenbox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace penwick;
using test::waitUntil;
using test::xdotool;

namespace {

// A private ibus-daemon (with its XIM server) and Penwick's engine registered with it by the
// engine itself, switched on for every field.
class PrivateInputMethod {
public:
    explicit PrivateInputMethod(const QString& folder) {
        m_address = QStringLiteral("unix:path=%1/ibus-socket").arg(folder);
        qputenv("IBUS_ADDRESS", m_address.toUtf8());
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("ibus-daemon"),
                       {"--panel", "disable", "--emoji-extension", "disable", "--config", "disable",
                        "--xim", "--address", m_address});
        m_daemon.waitForStarted(10000);
        m_socket = folder + "/ibus-socket";
    }
    bool isListening() const {
        return waitUntil([&] { return QFile::exists(m_socket); }, 15000);
    }
    ~PrivateInputMethod() {
        for (QProcess* process : {&m_engine, &m_daemon}) {
            if (process->state() == QProcess::NotRunning)
                continue;
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
    }
    // Starts the engine, which registers itself and will talk to the Penwick that runs
    // `penwick`; true once the daemon lists it and has it on.
    bool startEngine(const QString& penwick) {
        if (!isListening())
            return false;
        m_engine.setProcessChannelMode(QProcess::ForwardedChannels);
        m_engine.start(PENWICK_IBUS_ENGINE, {"--register", "--penwick", penwick});
        // A component registered by its engine is not among those the daemon lists: it is known
        // once the daemon can switch to it.
        return switchOn();
    }
    bool switchOn() {
        return waitUntil(
            [&] {
                ibus({"engine", "penwick-us"});
                return ibus({"engine"}).trimmed() == "penwick-us";
            },
            15000);
    }
    static QString ibus(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("ibus"), arguments);
        process.waitForFinished(5000);
        return QString::fromUtf8(process.readAllStandardOutput());
    }

private:
    QString m_address;
    QString m_socket;
    QProcess m_daemon;
    QProcess m_engine;
};

const QStringList inputMethodEnvironment = {"GTK_IM_MODULE=ibus", "QT_IM_MODULE=ibus",
                                            "XMODIFIERS=@im=ibus", "NO_AT_BRIDGE=1"};

class SnippetInputMethodTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs a session bus (run under dbus-run-session)";
    }

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(openbox.isRunning()) << openbox.output().toStdString();
        // A Wayland session that runs XWayland, as far as Penwick can tell.
        qputenv("XDG_SESSION_TYPE", "wayland");
        qunsetenv("WAYLAND_DISPLAY");
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService("com.vantu.penwick"));
        inputMethod = std::make_unique<PrivateInputMethod>(folder.path());
        const DisplaySession session = DisplaySession::current();
        ASSERT_EQ(session.kind, DisplaySession::Kind::xwayland);
        platform = CrossApplicationPlatform::create(session, scheduler, PENWICK_IBUS_ENGINE);
        ASSERT_EQ(platform.backend, "x11+input-method");
        ASSERT_NE(platform.inputMethod, nullptr);
        ASSERT_TRUE(inputMethod->startEngine(QCoreApplication::applicationFilePath()));
        ASSERT_TRUE(waitUntil([&] { return platform.inputMethod->hasEngine(); }, 15000))
            << "the engine said hello";

        services = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters(),
                                   nullptr, nullptr, &notifications}));
        container = test::makeContainer();
        ModelContext& context = test::mainContext(*container);
        auto category = test::makeCategory(context);
        test::makeTemplate(context, category, "Signature", "Best regards, A", "sg", std::nullopt);
        test::makeTemplate(context, category, "Second", "Best, Bo", "sg2", std::nullopt);
        auto note = test::makeTemplate(context, category, "Note",
                                       "Best regards, Ann\n\nfirst point\n\nsecond point\n\nSee "
                                       "the guide",
                                       "note", std::nullopt);
        test::setRichBodyHTML(context, *note,
                              "<p>Best regards, <strong>Ann</strong></p><ul><li><p>first "
                              "point</p></li><li><p>second point</p></li></ul><p>See <a "
                              "href=\"https://example.com/guide\">the guide</a></p>");
        snippets().store().configure(&context, std::nullopt, {});
        snippets().start();
        ASSERT_TRUE(snippets().isRunning());
    }

    void TearDown() override {
        if (services) {
            EXPECT_TRUE(waitUntil([&] {
                return !snippets().expander().isExpanding() &&
                       !services->pasteService->pasteTarget();
            })) << "an expansion did not end";
            snippets().stop();
        }
        services.reset();
        platform = {};
        QDBusConnection::sessionBus().unregisterService("com.vantu.penwick");
    }

    SnippetService& snippets() { return *services->snippetService; }
    InputMethodBridge& bridge() { return *platform.inputMethod; }

    // Gives the program's window the focus and waits until its field has told the engine so.
    void focus(test::Target& target) {
        const quint32 window = target.window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(waitUntil([&] {
            platform.frontmost->activate(window);
            return bridge().hasFocusedField();
        })) << "the field's input context reached the engine";
    }
    bool expansionDone() {
        return waitUntil([&] { return !snippets().expander().isExpanding(); });
    }
    bool typed(const QString& text) { return xdotool({"type", "--delay", "40", text}) == 0; }
    // The editor's environment: the input method's modules, and folders of this test's own (it
    // brings back what an earlier one left unsaved).
    QStringList editorEnvironment() const {
        return inputMethodEnvironment + QStringList{"XDG_CONFIG_HOME=" + folder.filePath("config"),
                                                    "XDG_DATA_HOME=" + folder.filePath("data"),
                                                    "XDG_CACHE_HOME=" + folder.filePath("cache")};
    }

    QTemporaryDir folder;
    test::StockOpenbox openbox;
    test::LogCapture log;
    std::unique_ptr<PrivateInputMethod> inputMethod;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<ModelContainer> container;
};

// In a GTK 3 editor: the keyword goes through the field's own deletion and the template is
// typed by the engine, twice in a row; a rich template is pasted through the clipboard, which is
// the user's again afterwards.
TEST_F(SnippetInputMethodTest, AGtkEditorGetsTheTemplateTypedAndPasted) {
    test::Mousepad editor(folder.path(), editorEnvironment());
    focus(editor);
    ASSERT_TRUE(typed("Hi ;sg "));
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }));
    ASSERT_TRUE(expansionDone());
    ASSERT_TRUE(typed(";sg "));
    ASSERT_TRUE(waitUntil([&] { return log.count("Snippet expanded successfully") == 2; }));
    ASSERT_TRUE(expansionDone());
    EXPECT_EQ(editor.text(), "Hi Best regards, ABest regards, A");
    EXPECT_TRUE(log.contains("through=input method"));

    PasteboardItem user;
    user.setString("the user's own");
    platform.pasteboard->write(user);
    ASSERT_TRUE(typed(" ;note "));
    ASSERT_TRUE(waitUntil([&] { return log.count("Snippet expanded successfully") == 3; }));
    ASSERT_TRUE(expansionDone());
    EXPECT_EQ(editor.text(), "Hi Best regards, ABest regards, A Best regards, Ann\n• first "
                             "point\n• second point\nSee the guide");
    EXPECT_EQ(platform.pasteboard->string(), "the user's own");
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(";sg")) << line.toStdString();
}

// The suggestion panel shows under the caret the engine reports; Down and Return pick the
// second row, and neither key reaches the editor.
TEST_F(SnippetInputMethodTest, SuggestionKeysAreTheEnginesWhileThePanelShows) {
    test::Mousepad editor(folder.path(), editorEnvironment());
    focus(editor);
    SnippetSuggestionPanel& panel = snippets().expander().suggestionPanel();
    ASSERT_TRUE(typed(";sg"));
    ASSERT_TRUE(waitUntil([&] { return panel.placements() == 1; }));
    ASSERT_TRUE(bridge().caret().has_value());
    const QRect caret = *bridge().caret();
    // The caret moves on as the keyword is typed: the panel stays where it first showed.
    EXPECT_NEAR(panel.geometry().left(), caret.x(), 12);
    EXPECT_NEAR(panel.geometry().top(), caret.bottom() + SnippetSuggestionPanel::AnchorGap, 6);

    ASSERT_EQ(xdotool({"key", "--delay", "60", "Down", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return log.contains("Snippet expanded successfully"); }))
        << log.lines().join('\n').toStdString();
    ASSERT_TRUE(expansionDone());
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(editor.text(), "Best, Bo") << "no line break, the keyword gone";
    EXPECT_TRUE(log.contains("through=input method"));
    // Given back: Return reaches the editor again.
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    EXPECT_EQ(editor.text(), "Best, Bo\n");
}

// A Qt field through Qt's IBus module, and xterm through XIM, where the keyword goes as
// BackSpace keys and the template after them.
TEST_F(SnippetInputMethodTest, AQtFieldAndXtermThroughXim) {
    {
        test::AskedField field(PENWICK_TEXT_FIELD_HELPER, {"--line"}, inputMethodEnvironment);
        focus(field);
        ASSERT_TRUE(typed("x ;sg "));
        ASSERT_TRUE(waitUntil([&] { return field.text() == "x Best regards, A"; }))
            << field.text().toStdString();
        ASSERT_TRUE(expansionDone());
    }
    test::Terminal terminal("xterm", {"-e"}, "xterm", folder.path(), inputMethodEnvironment);
    focus(terminal);
    const int before = int(log.count("Snippet expanded successfully"));
    ASSERT_TRUE(typed("y ;sg "));
    ASSERT_TRUE(waitUntil([&] { return log.count("Snippet expanded successfully") > before; }));
    ASSERT_TRUE(expansionDone());
    EXPECT_EQ(terminal.text(), "y Best regards, A");
}

} // namespace
