// The helper panel's paste on the paste matrix: the real program, signed in, beside a real
// target program under a stock openbox, once without and once with a clipboard manager. Over
// the target the panel's hotkey opens the panel; a template chosen there lands in the target and
// stays on the clipboard; Fix Grammar, answered by a loopback AI service, replaces the target's
// selection and gives the user's clipboard back (in a terminal, which cannot replace a selection,
// its result is copied and the notice says how to paste it). With the target's paste key taken
// away, each is said to have failed, and the target keeps what it had.
//
// A cell is a target row and a manager row on a display of its own (CMakeLists.txt names them).

#include "expansion/PasteTargets.h"
#include "journey/Journey.h"
#include "platform/input/X11KeyGrabber.h"
#include "platform/pasteboard/X11Pasteboard.h"
#include "support/StockOpenbox.h"

#include <QDir>
#include <QTemporaryDir>

using namespace penwick;
using namespace penwick::test;

namespace {

const QString welcome = "Hello! Thank you for reaching out. My name is [Name] and I'll be happy to "
                        "help you today. How can I assist you?";
const QString notPasted = "Paste target did not fetch the content in time";

class HelperPasteMatrix : public Journey, public ::testing::WithParamInterface<PasteCell> {
protected:
    // Screenshots in a folder of the cell's own: cells run side by side.
    HelperPasteMatrix()
        : Journey(QStringLiteral(JOURNEY_OUTPUT "/") + QString::fromStdString(GetParam().name())) {}

    void SetUp() override {
        Journey::SetUp();
        ASSERT_TRUE(others.isValid());
        for (const char* folder : {"config", "data", "cache", "work"})
            QDir(others.path()).mkpath(folder);
        environment = {"HOME=" + others.path(), "XDG_CONFIG_HOME=" + others.filePath("config"),
                       "XDG_DATA_HOME=" + others.filePath("data"),
                       "XDG_CACHE_HOME=" + others.filePath("cache"), "QT_QPA_PLATFORM=xcb"};
        ASSERT_TRUE(openbox.isRunning()) << qPrintable(openbox.output());
        bool fetches = false;
        manager = startClipboardManager(*GetParam().manager, environment, board, fetches);
        ASSERT_TRUE(fetches) << GetParam().manager->name << " never fetched the clipboard";
        target = GetParam().target->make(others.filePath("work"), environment, board);
        // The target is open before the program starts, as the user has it: one that maps after
        // the program's window goes in front of it, and the program's first click lands there.
        ASSERT_NE(target->window(), 0u) << "the target never showed";

        // Openbox holds Alt+Space, so the user has chosen Ctrl+Alt+H for the panel.
        chooseCtrlAltHForThePanel(desk().path("config/Penwick/preferences.json"));
        // Its log goes in the output folder, which the journey's set-up has made.
        ai = std::make_unique<FakeAIService>(FAKE_HELPER_AI, output() + "/ai-requests.log");
        desk().start(ai->environment());
        ASSERT_TRUE(desk().signIn("ann@example.com"));
    }

    QString log() const { return readFile(desk().path("penwick.log")); }

    void front() {
        const quint32 window = target->window();
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(activateAndWait(window));
    }

    // The words to fix in the target, selected.
    void selectWrongWords() {
        ASSERT_NO_FATAL_FAILURE(front());
        target->clear();
        if (auto* terminal = dynamic_cast<Terminal*>(target.get())) {
            type("i has a apple");
            key("Return");
            ASSERT_TRUE(waitUntil([&] { return terminal->lastLine() == "i has a apple"; }));
            terminal->selectLastLine();
        } else if (auto* field = dynamic_cast<AskedField*>(target.get())) {
            ASSERT_TRUE(field->set("i has a apple"));
            ASSERT_TRUE(field->select(0, 13));
        } else {
            type("i has a apple");
            key("ctrl+a");
        }
    }

    bool openPanel() {
        key("ctrl+alt+h");
        return desk().named("Template Quick Paste", 10000).has_value();
    }

    // The welcome template, found in the panel by a few letters and chosen with Return.
    void chooseWelcome() {
        ASSERT_NO_FATAL_FAILURE(front());
        target->clear();
        ASSERT_TRUE(openPanel()) << "the hotkey opened no panel";
        ASSERT_TRUE(screen().find("heading", "Collections")) << "the panel offers no library";
        type("welcome");
        ASSERT_TRUE(screen().find(Button, "Welcome Greeting", 5000));
        key("Return");
        ASSERT_TRUE(screen().waitGone("filler", "Template Quick Paste"));
    }

    // `consent`: the first AI use, which asks for consent first.
    void fixGrammar(bool consent) {
        ASSERT_NO_FATAL_FAILURE(selectWrongWords());
        ASSERT_TRUE(openPanel()) << "the hotkey opened no panel";
        ASSERT_TRUE(screen().find(Button, "Fix Grammar", 5000)) << "no tools for the selection";
        type("grammar");
        key("Return");
        if (consent) {
            ASSERT_TRUE(desk().named("AI features need consent", 10000));
            ASSERT_TRUE(desk().clickNamed("Enable & Continue"));
        }
        ASSERT_TRUE(screen().waitGone("filler", "Template Quick Paste", 20000));
    }

    bool logged(const QString& line, int times = 1) {
        return waitUntil([&] { return log().count(line) == times; }, 15000);
    }

    QTemporaryDir others;
    QStringList environment;
    StockOpenbox openbox;
    X11Pasteboard board;
    std::unique_ptr<FakeAIService> ai;
    std::unique_ptr<CellProgram> manager;
    std::unique_ptr<Target> target;
};

TEST_P(HelperPasteMatrix, TemplateAndFixGrammarLandAndAFailedPasteIsAFailure) {
    OtherApplication copier(PENWICK_TEXT_FIELD_HELPER, {"--line"}, environment);
    const auto clipboard = [&] { return copier.ask("clipboard"); };
    ASSERT_EQ(copier.ask("copy my own words"), "ok");

    // A template lands in the target and stays on the clipboard.
    ASSERT_NO_FATAL_FAILURE(chooseWelcome());
    ASSERT_TRUE(logged("Template pasted successfully into external app"));
    EXPECT_EQ(target->text(), welcome);
    EXPECT_TRUE(waitUntil([&] { return clipboard().endsWith("|" + welcome); }))
        << qPrintable(clipboard());

    // Fix Grammar replaces the selection and gives the user's clipboard back. A terminal cannot
    // replace a selection: there the result is copied and the notice says how to paste it.
    const bool terminal = dynamic_cast<Terminal*>(target.get()) != nullptr;
    ASSERT_EQ(copier.ask("copy my own words"), "ok");
    ASSERT_NO_FATAL_FAILURE(fixGrammar(true));
    if (terminal) {
        ASSERT_TRUE(logged("Copying grammar fix to clipboard (a terminal cannot replace its "
                           "selection)"));
        EXPECT_TRUE(desk().named("A terminal can't replace its selection", 10000) ||
                    desk().holdsText("A terminal can't replace its selection", 100));
        EXPECT_EQ(target->text(), "");
        EXPECT_TRUE(waitUntil([&] { return clipboard().endsWith("|I have an apple."); }))
            << qPrintable(clipboard());
    } else {
        ASSERT_TRUE(logged("Grammar fix pasted successfully into external app"));
        EXPECT_EQ(target->text(), "I have an apple.");
        EXPECT_TRUE(waitUntil([&] { return clipboard().endsWith("|my own words"); }))
            << qPrintable(clipboard());
    }

    // The paste key never reaches the target: each is a failure, said as one; the target keeps
    // what it had and the text waits on the clipboard.
    X11KeyGrabber thief;
    ASSERT_EQ(thief.grab(GetParam().target->pasteKey), KeyGrabber::GrabResult::grabbed);
    ASSERT_NO_FATAL_FAILURE(chooseWelcome());
    EXPECT_TRUE(desk().named("Couldn't paste into", 10000) ||
                desk().holdsText("Couldn't paste into", 100))
        << "no notice of the failed paste:\n"
        << qPrintable(screen().describe());
    ASSERT_TRUE(logged(notPasted));
    EXPECT_EQ(log().count("Template pasted successfully"), 1);
    EXPECT_EQ(target->text(), "");
    EXPECT_TRUE(clipboard().endsWith("|" + welcome)) << qPrintable(clipboard());

    if (terminal) {
        thief.ungrab(GetParam().target->pasteKey);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(fixGrammar(false));
    ASSERT_TRUE(logged(notPasted, 2));
    thief.ungrab(GetParam().target->pasteKey);
    EXPECT_EQ(log().count("Grammar fix pasted successfully"), 1);
    EXPECT_EQ(target->text(), "i has a apple");
    EXPECT_TRUE(clipboard().endsWith("|I have an apple.")) << qPrintable(clipboard());
}

INSTANTIATE_TEST_SUITE_P(Cells, HelperPasteMatrix,
                         ::testing::ValuesIn(pasteCells({"xterm", "mousepad", "qt_field"})),
                         [](const ::testing::TestParamInfo<PasteCell>& info) {
                             return info.param.name();
                         });

} // namespace
