// One Penwick, signed in, serving the programs a user has open in turn, on a stock openbox: an
// unmodified xterm, mousepad, LibreOffice Writer (GTK 3) and a Qt field, beside Penwick's own
// window and a desktop shortcut's `penwick --toggle-helper`.
//
// - The panel shows first and the selection fills it in: over each program with text selected,
//   the panel is on screen before the selection was read, then shows its tools (Writer's
//   selection comes with its formatting); from Penwick's own menu nothing is copied at all.
// - Return pastes what the search shows first: once a template was used, a search for another
//   finds that one first, and a used template that matches shows once.
// - In a terminal, Fix Grammar's result is copied (a terminal cannot replace its selection), the
//   notice names Shift+Insert, and Shift+Insert pastes it; the first use's consent screen takes
//   Return.
//
// The AI service is a loopback stand-in; the panel's shortcut is Ctrl+Alt+H, since stock openbox
// holds Alt+Space.

#include "expansion/PasteTargets.h"
#include "journey/Journey.h"
#include "platform/pasteboard/X11Pasteboard.h"
#include "support/StockOpenbox.h"

#include <QDir>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString welcome = "Hello! Thank you for reaching out. My name is [Name] and I'll be happy to "
                        "help you today. How can I assist you?";
const QString thanks = "Thank you for your patience. We appreciate your understanding and are glad "
                       "we could resolve this for you. Have a wonderful day!";
const QString panelName = "Template Quick Paste";

class HelperPrograms : public Journey {
protected:
    HelperPrograms() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    void SetUp() override {
        Journey::SetUp();
        ASSERT_TRUE(others.isValid());
        for (const char* folder : {"config", "data", "cache", "xterm", "mousepad", "writer"})
            QDir(others.path()).mkpath(folder);
        environment = {"HOME=" + others.path(), "XDG_CONFIG_HOME=" + others.filePath("config"),
                       "XDG_DATA_HOME=" + others.filePath("data"),
                       "XDG_CACHE_HOME=" + others.filePath("cache"), "QT_QPA_PLATFORM=xcb"};
        ASSERT_TRUE(openbox.isRunning()) << qPrintable(openbox.output());
        // Open before Penwick starts, as the user has them.
        xterm = std::make_unique<Terminal>("xterm", QStringList{"-e"}, "xterm",
                                           others.filePath("xterm"), environment);
        mousepad = std::make_unique<Mousepad>(others.filePath("mousepad"), environment);
        writer = std::make_unique<Writer>(others.filePath("writer"), environment, board);
        field = std::make_unique<AskedField>(PENWICK_TEXT_FIELD_HELPER, QStringList{"--line"},
                                             environment);
        for (Target* target :
             std::initializer_list<Target*>{xterm.get(), mousepad.get(), writer.get(), field.get()})
            ASSERT_NE(target->window(), 0u) << "a program never showed";

        chooseCtrlAltHForThePanel(desk().path("config/Penwick/preferences.json"));
        ai = std::make_unique<FakeAIService>(FAKE_HELPER_AI, output() + "/ai-requests.log");
        desk().start(ai->environment());
        ASSERT_TRUE(desk().signIn("ann@example.com"));
    }

    QString log() const { return readFile(desk().path("penwick.log")); }
    QStringList logSince(qsizetype at) const { return log().mid(at).split('\n'); }
    // Where in the log line `line` first comes after `at`; -1 when it does not (yet).
    static int lineOf(const QStringList& lines, const QString& line) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(line))
                return i;
        return -1;
    }

    void front(Target& target) {
        const quint32 window = target.window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(activateAndWait(window));
    }
    bool panelShows() { return desk().named(panelName, 10000).has_value(); }
    bool panelGone() { return screen().waitGone("filler", panelName, 10000); }

    // Opens the panel over `target` with text selected there (as `select` selects it) and
    // checks that the panel was on screen before the selection was read, and then shows the
    // tools. Returns the log line that tells what was captured.
    QString openOverSelection(Target& target, const std::function<void()>& select,
                              const std::function<void()>& open) {
        front(target);
        select();
        const qsizetype at = log().size();
        open();
        EXPECT_TRUE(panelShows()) << "no panel";
        EXPECT_TRUE(screen().find(Button, "Fix Grammar", 10000)) << "no tools for the selection";
        QStringList lines;
        waitUntil([&] {
            lines = logSince(at);
            return lineOf(lines, "Captured selected text for HelperWick") >= 0;
        });
        const int shown = lineOf(lines, "HelperWick shown");
        const int captured = lineOf(lines, "Captured selected text for HelperWick");
        EXPECT_GE(shown, 0) << lines.join('\n').toStdString();
        EXPECT_GT(captured, shown) << "the panel waited for the selection:\n"
                                   << lines.join('\n').toStdString();
        key("Escape");
        EXPECT_TRUE(panelGone());
        return captured >= 0 ? lines[captured] : QString();
    }

    void hotkey() { key("ctrl+alt+h"); }

    QTemporaryDir others;
    QStringList environment;
    StockOpenbox openbox;
    X11Pasteboard board;
    std::unique_ptr<FakeAIService> ai;
    std::unique_ptr<Terminal> xterm;
    std::unique_ptr<Mousepad> mousepad;
    std::unique_ptr<Writer> writer;
    std::unique_ptr<AskedField> field;
};

TEST_F(HelperPrograms, OnePenwickServesEachProgramInTurn) {
    // --- The panel first, the selection after it, over every program.
    const auto hotkeyOpen = [&] { hotkey(); };
    openOverSelection(
        *xterm,
        [&] {
            type("i has a apple");
            key("Return");
            ASSERT_TRUE(waitUntil([&] { return xterm->lastLine() == "i has a apple"; }));
            xterm->selectLastLine();
        },
        hotkeyOpen);
    screenshot("1-over-xterm");
    openOverSelection(
        *mousepad,
        [&] {
            type("Thanks for your order");
            key("ctrl+a");
        },
        hotkeyOpen);
    const QString fromWriter = openOverSelection(
        *writer,
        [&] {
            ASSERT_TRUE(writer->takesKeys());
            type("Thanks for your order");
            key("ctrl+a");
        },
        hotkeyOpen);
    EXPECT_TRUE(fromWriter.contains("hasFormatting=true")) << fromWriter.toStdString();
    // A desktop's shortcut, over a Qt field with words selected.
    openOverSelection(
        *field,
        [&] {
            ASSERT_TRUE(field->set("Thanks for your order"));
            ASSERT_TRUE(field->select(0, 6));
        },
        [&] { EXPECT_EQ(desk().startAgain({"--toggle-helper"}), 0); });

    // From Penwick's own menu: the panel over its own window, nothing copied there.
    ASSERT_TRUE(desk().raise());
    const qsizetype beforeMenu = log().size();
    ASSERT_TRUE(screen().click(MenuItem, "Penwick"));
    ASSERT_TRUE(screen().click(MenuItem, "Open HelperWick"));
    ASSERT_TRUE(panelShows()) << "the menu item opened no panel";
    ASSERT_TRUE(screen().find("heading", "Collections", 5000)) << "the panel offers no library";
    screenshot("2-from-the-menu");
    key("Escape");
    ASSERT_TRUE(panelGone());
    const QString menuLog = log().mid(beforeMenu);
    EXPECT_TRUE(menuLog.contains("HelperWick shown"));
    EXPECT_FALSE(menuLog.contains("[textCapture]")) << menuLog.toStdString();

    // --- Return pastes what the search shows first; a used template shows once.
    front(*mousepad);
    mousepad->clear();
    hotkey();
    ASSERT_TRUE(panelShows());
    type("thank");
    ASSERT_TRUE(screen().find(Button, "Thank You Note", 5000));
    key("Return");
    ASSERT_TRUE(panelGone());
    ASSERT_TRUE(waitUntil([&] { return mousepad->text() == thanks; }, 10000))
        << mousepad->text().toStdString();
    mousepad->clear();
    hotkey();
    ASSERT_TRUE(panelShows());
    type("welcome");
    ASSERT_TRUE(screen().find(Button, "Welcome Greeting", 5000));
    EXPECT_EQ(desk().names(Button).count("Thank You Note"), 0) << "a strip not filtered";
    screenshot("3-search-after-a-use");
    key("Return");
    ASSERT_TRUE(panelGone());
    EXPECT_TRUE(waitUntil([&] { return mousepad->text() == welcome; }, 10000))
        << mousepad->text().toStdString();
    hotkey();
    ASSERT_TRUE(panelShows());
    type("thank");
    ASSERT_TRUE(screen().find(Button, "Thank You Note", 5000));
    EXPECT_EQ(desk().names(Button).count("Thank You Note"), 1) << "shown twice";
    key("Escape");
    ASSERT_TRUE(panelGone());

    // --- A terminal's selection fixed: the result copied, the notice names its paste key.
    front(*xterm);
    xterm->selectLastLine();
    hotkey();
    ASSERT_TRUE(panelShows());
    ASSERT_TRUE(screen().find(Button, "Fix Grammar", 10000));
    type("grammar");
    key("Return");
    ASSERT_TRUE(desk().named("AI features need consent", 10000));
    key("Return");
    ASSERT_TRUE(panelGone()) << qPrintable(screen().describe());
    const QString notice =
        "A terminal can't replace its selection: the result is copied. Press Shift+Insert to "
        "paste it.";
    EXPECT_TRUE(desk().named(notice, 10000) || desk().holdsText(notice, 100))
        << qPrintable(screen().describe());
    screenshot("4-fix-in-a-terminal");
    EXPECT_FALSE(log().contains("Grammar fix pasted successfully"));
    EXPECT_EQ(xterm->text(), "") << "something was pasted at the prompt";
    front(*xterm);
    key("shift+Insert");
    EXPECT_EQ(xterm->text(), "I have an apple.");
}

} // namespace
