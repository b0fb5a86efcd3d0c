// The helper panel as a user meets it: text selected in another program, the helper hotkey
// pressed there, the panel shows over it with the selection, and a template chosen from the panel
// lands in that program in place of the selection, with the user's own clipboard back after; the
// template's card is found by its name in the accessibility tree, as a screen reader finds it. The
// panel's tools run over that program's selection too: Fix Grammar and Translate put their result
// in its place, Save as Text Template keeps it under a keyword that then expands there (and, with
// expansion set to copy only, is copied with the "Copied" toast) and refuses that keyword for the
// next selection. A new user working in another program gets the panel's first-use hint.

#include "journey/Journey.h"
#include "model/Template.h"
#include "model/TemplateCategory.h"
#include "model/WorkspaceManager.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>

namespace penwick::test {
namespace {

class HelperPanelJourney : public Journey {
protected:
    HelperPanelJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // Brings the other program in front with [from, to) of its text selected.
    static void select(OtherApplication& program, int from, int to) {
        xdotool({QStringLiteral("windowraise"), QString::number(program.windowId())});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                 QString::number(program.windowId())});
        ASSERT_EQ(program.ask(QStringLiteral("select %1 %2").arg(from).arg(to)),
                  QStringLiteral("ok"));
    }

    // The hotkey over the other program opens the panel on its tools.
    bool openTools() {
        key(QStringLiteral("alt+space"));
        return desk().named(QStringLiteral("Template Quick Paste"), 10000) &&
               screen().find(Button, QStringLiteral("Fix Grammar"), 5000);
    }

    bool panelGone() {
        return screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste"));
    }
};

TEST_F(HelperPanelJourney, AltSpaceOverAnotherProgramPastesAChosenTemplate) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    screenshot(QStringLiteral("1-library"));

    // The user writes in another program, copies something of their own, selects a sentence.
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Dear customer, REPLACE ME. Bye")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("copy my own words")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    ASSERT_EQ(mail.ask(QStringLiteral("select 15 25")), QStringLiteral("ok"));

    // The hotkey opens the panel over it.
    QElapsedTimer opening;
    opening.start();
    key(QStringLiteral("alt+space"));
    const std::optional<AccessibleNode> panel =
        desk().named(QStringLiteral("Template Quick Paste"), 10000);
    ASSERT_TRUE(panel) << "the helper panel did not open";
    timing(QStringLiteral("hotkey to panel"), opening);
    EXPECT_TRUE(desk().named(QStringLiteral("REPLACE ME"), 5000))
        << "the panel does not show the selection";
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Fix Grammar"), 3000))
        << "no tools for the selection";
    pause(300);
    screenshot(QStringLiteral("2-panel-with-selection"));

    // Escape closes it and leaves the other program as it was, the user's clipboard too.
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    EXPECT_EQ(mail.ask(QStringLiteral("text")),
              QStringLiteral("text Dear customer, REPLACE ME. Bye"));
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard")).endsWith(QStringLiteral("|my own words"));
    })) << "the selection's capture kept the clipboard";

    // With only the caret there, the panel offers the library; a few letters find the welcome
    // template and Return pastes it where the caret is.
    ASSERT_EQ(mail.ask(QStringLiteral("caret 15")), QStringLiteral("ok"));
    key(QStringLiteral("alt+space"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Collections")))
        << "the panel does not offer the library";
    screenshot(QStringLiteral("3-panel-library"));
    type(QStringLiteral("welcome"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Results")));
    // A screen reader hears the result by its name, as the card the keys act on.
    const std::optional<AccessibleNode> result =
        screen().find(Button, QStringLiteral("Welcome Greeting"), 5000);
    ASSERT_TRUE(result) << "no template card in the accessibility tree:\n"
                        << qPrintable(screen().describe());
    EXPECT_TRUE(result->focused) << "the keyboard's card is not announced as focused";
    screenshot(QStringLiteral("4-search"));
    QElapsedTimer paste;
    paste.start();
    key(QStringLiteral("Return"));
    const QString pasted = QStringLiteral("text Dear customer, Hello! Thank you for reaching out.");
    ASSERT_TRUE(waitUntil([&] { return mail.ask(QStringLiteral("text")).startsWith(pasted); }))
        << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("Return to pasted template"), paste);
    EXPECT_TRUE(mail.ask(QStringLiteral("text"))
                    .endsWith(QStringLiteral("How can I assist you?REPLACE ME. Bye")));
    EXPECT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    screenshot(QStringLiteral("5-pasted"));

    // The next time the template waits under Recents: found there by its name and clicked, it
    // is pasted again.
    ASSERT_EQ(mail.ask(QStringLiteral("set Hi: ")), QStringLiteral("ok"));
    select(mail, 4, 4);
    key(QStringLiteral("alt+space"));
    ASSERT_TRUE(screen().find(QStringLiteral("heading"), QStringLiteral("Recents")))
        << "the used template is not offered again";
    const std::optional<AccessibleNode> recent =
        desk().settled(Button, QStringLiteral("Welcome Greeting"), 5000);
    ASSERT_TRUE(recent) << qPrintable(screen().describe());
    EXPECT_TRUE(recent->focused);
    screenshot(QStringLiteral("5a-recents"));
    clickAt(recent->extents);
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text"))
            .startsWith(QStringLiteral("text Hi: Hello! Thank you for reaching out."));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    EXPECT_TRUE(
        screen().waitGone(QStringLiteral("filler"), QStringLiteral("Template Quick Paste")));
    EXPECT_TRUE(desk().quit());
}

// 10,000 templates added to the library's first collection while the program is not running.
void growLibrary(const QString& storePath) {
    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::file(storePath));
    ModelContext& context = container.mainContext();
    const auto collections = context.fetch<TemplateCategory>();
    ASSERT_FALSE(collections.empty());
    for (int i = 0; i < 10000; ++i) {
        TemplateContent content;
        content.body =
            QStringLiteral("Thanks for reaching out about order %1, it has shipped.").arg(i);
        auto item = Template::create(QStringLiteral("Reply %1").arg(i), content, 9, 52, i + 10,
                                     collections.front(), std::nullopt);
        item->setUsageCount(i % 40);
        context.insert(item);
    }
    context.save();
}

// Over a terminal nothing needs capturing: the panel answers the key at once, its search field
// ready for typing, also at the first opening and with a large library. The real goal (50 ms)
// is the bench's; this limit only catches an opening that waits on the library or a time-out.
TEST_F(HelperPanelJourney, AltSpaceOverATerminalOpensTheSearchAtOnceOnALargeLibrary) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(desk().quit());
    growLibrary(desk().path(QStringLiteral("data/Penwick/penwick.store")));
    if (HasFatalFailure())
        return;
    desk().start();
    ASSERT_TRUE(desk().named(QStringLiteral("Search all templates"), 20000))
        << "the library did not show";

    OtherApplication terminal(QStringLiteral("xterm"),
                              {QStringLiteral("-name"), QStringLiteral("journeyterm")},
                              otherProgramEnvironment(), false);
    const quint32 window = visibleWindowOfClass("journeyterm");
    ASSERT_NE(window, 0u) << "the terminal did not show";
    xdotool({QStringLiteral("windowraise"), QString::number(window)});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    for (const QString& opening : {QStringLiteral("first"), QStringLiteral("second")}) {
        QElapsedTimer timer;
        timer.start();
        key(QStringLiteral("alt+space"));
        ASSERT_TRUE(desk().named(QStringLiteral("Template Quick Paste"), 10000))
            << "the helper panel did not open";
        const qint64 elapsed = timer.elapsed();
        timing(QStringLiteral("hotkey over a terminal to panel shown, %1 opening, 10,000 "
                              "templates")
                   .arg(opening),
               timer);
        // Seen through the accessibility bus on a busy machine, so the limit is wide.
        EXPECT_LT(elapsed, 5000) << opening.toStdString() << " opening";
        // The keys typed next are the search's: the last of the 10,000 is found.
        type(QStringLiteral("Reply 9999"));
        if (!screen().find(Button, QStringLiteral("Reply 9999"), 5000)) {
            screenshot(QStringLiteral("large-library-unsearched-") + opening);
            FAIL() << "the typed search found nothing:\n" << qPrintable(screen().describe());
        }
        screenshot(QStringLiteral("large-library-") + opening);
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(panelGone());
    }
    EXPECT_TRUE(desk().quit());
}

TEST_F(HelperPanelJourney, FixGrammarAndTranslateReplaceTheSelectionInAnotherProgram) {
    const QString requests = output() + QStringLiteral("/ai-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_HELPER_AI), requests);
    desk().start(ai.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set i has a apple")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("copy my own words")), QStringLiteral("ok"));
    select(mail, 0, 13);

    // Fix Grammar, found by typing its name and opened with Return; the first AI use asks for
    // consent, naming where the text goes.
    QElapsedTimer fix;
    fix.start();
    ASSERT_TRUE(openTools()) << "the panel did not open on its tools";
    screenshot(QStringLiteral("6-tools"));
    type(QStringLiteral("grammar"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().named(QStringLiteral("AI features need consent"), 10000))
        << "no consent asked before the first AI use";
    EXPECT_TRUE(desk().named(QStringLiteral("Enable & Continue"), 3000));
    bool namesHost = false;
    for (const AccessibleNode& node : screen().showing())
        namesHost = namesHost || (node.name + node.text).contains(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(namesHost) << "the consent card does not name the configured host";
    screenshot(QStringLiteral("7-consent"));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Enable & Continue")));
    ASSERT_TRUE(waitUntil(
        [&] { return mail.ask(QStringLiteral("text")) == QStringLiteral("text I have an apple."); },
        20000))
        << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("hotkey, consent and grammar fixed"), fix);
    EXPECT_TRUE(panelGone());
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard")).endsWith(QStringLiteral("|my own words"));
    })) << "the user's clipboard is not back: "
        << qPrintable(mail.ask(QStringLiteral("clipboard")));
    screenshot(QStringLiteral("8-grammar-fixed"));

    // A paragraph with a bold word, pasted from a third program, translated to Spanish: "spa" and
    // Return in the language picker; the bold word stays bold in the translation.
    OtherApplication source(QStringLiteral(CLIPBOARD_HELPER), {}, otherProgramEnvironment());
    ASSERT_EQ(source.ask(QStringLiteral("sethtml <p>Hello <b>world</b></p>")),
              QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    select(mail, 0, 0);
    key(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text")) == QStringLiteral("text Hello world");
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    ASSERT_EQ(mail.ask(QStringLiteral("formats")), QStringLiteral("formats world||"));
    select(mail, 0, 11);
    QElapsedTimer translate;
    translate.start();
    ASSERT_TRUE(openTools());
    key(QStringLiteral("Right"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().named(QStringLiteral("Spanish"), 10000)) << "no language picker";
    ASSERT_TRUE(desk().hasFocus(QStringLiteral("Search languages")))
        << screen().describe().toStdString();
    type(QStringLiteral("spa"));
    pause(300);
    screenshot(QStringLiteral("9-translate-spa"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitUntil(
        [&] { return mail.ask(QStringLiteral("text")) == QStringLiteral("text Hola mundo"); },
        20000))
        << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("hotkey, picker and translated"), translate);
    // The panel took the selection with its formatting (its copy, posted once the hotkey was let
    // go, landed), and the bold word stays bold in the translation.
    QFile programLog(desk().path(QStringLiteral("penwick.log")));
    ASSERT_TRUE(programLog.open(QIODevice::ReadOnly));
    QByteArrayList captures;
    for (const QByteArray& line : programLog.readAll().split('\n')) {
        if (line.contains("Captured selected text"))
            captures.append(line);
    }
    ASSERT_EQ(captures.size(), 2);
    EXPECT_TRUE(captures.last().contains("hasFormatting=true")) << captures.last().constData();
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("formats")) == QStringLiteral("formats mundo||");
    })) << qPrintable(mail.ask(QStringLiteral("formats")));
    EXPECT_TRUE(panelGone());
    screenshot(QStringLiteral("10-translated"));

    // One request for each tool, nothing else.
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString asked = QString::fromUtf8(log.readAll());
    EXPECT_EQ(asked.count(QStringLiteral("REQUEST grammar")), 1) << qPrintable(asked);
    EXPECT_EQ(asked.count(QStringLiteral("REQUEST translate")), 1) << qPrintable(asked);
    EXPECT_EQ(asked.count(QStringLiteral("REQUEST")), 2) << qPrintable(asked);
    EXPECT_TRUE(desk().quit());
}

TEST_F(HelperPanelJourney, SaveAsTextTemplateKeepsTheSelectionUnderAKeywordThatExpands) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set See you tomorrow at ten.")), QStringLiteral("ok"));
    select(mail, 0, 24);

    ASSERT_TRUE(openTools());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Save as")));
    ASSERT_TRUE(desk().named(QStringLiteral("Template name"), 5000));
    ASSERT_TRUE(desk().hasFocus(QStringLiteral("Template name")))
        << screen().describe().toStdString();
    type(QStringLiteral("Meeting"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("See You-2"));
    pause(300);
    screenshot(QStringLiteral("11-save-form"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().named(QStringLiteral("Template Saved!"), 10000)) << "no success card";
    EXPECT_TRUE(desk().named(QStringLiteral("\"Meeting\" has been saved"), 3000) ||
                desk().holdsText(QStringLiteral("\"Meeting\" has been saved"), 100));
    screenshot(QStringLiteral("12-saved"));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(panelGone());

    // The keyword, typed in the other program, becomes the saved text.
    ASSERT_EQ(mail.ask(QStringLiteral("set Note: ")), QStringLiteral("ok"));
    select(mail, 6, 6);
    QElapsedTimer expansion;
    expansion.start();
    type(QStringLiteral(";seeyou2 "));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text"))
            .startsWith(QStringLiteral("text Note: See you tomorrow at ten."));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("keyword to expanded text"), expansion);
    EXPECT_FALSE(mail.ask(QStringLiteral("text")).contains(QStringLiteral(";seeyou2")));
    screenshot(QStringLiteral("13-expanded"));

    // The keyword is now taken: saving another selection under it is refused on the form.
    select(mail, 0, 4);
    ASSERT_TRUE(openTools());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Save as")));
    ASSERT_TRUE(desk().hasFocus(QStringLiteral("Template name")));
    type(QStringLiteral("Note"));
    key(QStringLiteral("Tab"));
    type(QStringLiteral("seeyou2"));
    EXPECT_TRUE(
        desk().named(QStringLiteral("That snippet is already used by another template"), 5000) ||
        desk().holdsText(QStringLiteral("That snippet is already used"), 100))
        << "a taken keyword is offered as free:\n"
        << qPrintable(screen().describe());
    key(QStringLiteral("Return"));
    pause(300);
    EXPECT_FALSE(desk().named(QStringLiteral("Template Saved!"), 1000)) << "saved twice";
    screenshot(QStringLiteral("13b-keyword-taken"));
    key(QStringLiteral("Escape"));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(panelGone());

    // With expansion set to copy only, the keyword stays where it was typed, the text goes to
    // the clipboard and the "Copied" toast says so.
    ASSERT_TRUE(desk().quit());
    desk().setPreference(QStringLiteral("snippetExpansionMode"), QStringLiteral("copy_only"));
    desk().start();
    ASSERT_TRUE(screen().find(ListItem, QStringLiteral("Greetings"), 30000))
        << "not signed in after a restart";
    ASSERT_EQ(mail.ask(QStringLiteral("set Later: ")), QStringLiteral("ok"));
    select(mail, 7, 7);
    type(QStringLiteral(";seeyou2 "));
    ASSERT_TRUE(desk().named(QStringLiteral("Copied. Press Control V to paste."), 5000))
        << "no Copied toast:\n"
        << qPrintable(screen().describe());
    screenshot(QStringLiteral("13a-copied-toast"));
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard"))
            .endsWith(QStringLiteral("|See you tomorrow at ten."));
    })) << qPrintable(mail.ask(QStringLiteral("clipboard")));
    EXPECT_EQ(mail.ask(QStringLiteral("text")), QStringLiteral("text Later: ;seeyou2 "));
    EXPECT_TRUE(desk().quit());
}

// A user new to the panel gets its first-use hint: once signed in, after a while in another
// program, a card at the tray names the hotkey; "Got it" puts it away for good.
TEST_F(HelperPanelJourney, AFirstUseHintIntroducesThePanelWhileTheUserWorksElsewhere) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    // From the library the user goes to work in another program.
    ASSERT_TRUE(desk().raise());
    select(mail, 0, 0);
    // The card comes 20 seconds after Penwick stopped being the active program.
    ASSERT_TRUE(desk().named(QStringLiteral("Did you know?"), 40000))
        << "no hint while working in another program:\n"
        << qPrintable(screen().describe());
    EXPECT_TRUE(desk().named(QStringLiteral("opens HelperWick"), 3000) ||
                desk().holdsText(QStringLiteral("opens HelperWick"), 100));
    // The program the user works in keeps the keys.
    ASSERT_EQ(mail.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    type(QStringLiteral("still here"));
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text")) == QStringLiteral("text still here");
    })) << "the card took the keys: "
        << qPrintable(mail.ask(QStringLiteral("text")));
    screenshot(QStringLiteral("16-first-use-hint"));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Got it")));
    EXPECT_TRUE(screen().waitGone(QStringLiteral("label"), QStringLiteral("Did you know?")));
    EXPECT_TRUE(desk().quit());
}

TEST_F(HelperPanelJourney, ReplyToThisDraftsFromARetrievedTemplateAndCopiesIt) {
    const QString requests = output() + QStringLiteral("/ai-reply-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_HELPER_AI), requests);
    desk().start(ai.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    const QString message =
        QStringLiteral("Hi, thank you for reaching out so fast. Where is my parcel?");
    ASSERT_EQ(mail.ask(QStringLiteral("set ") + message), QStringLiteral("ok"));
    select(mail, 0, int(message.size()));

    QElapsedTimer drafting;
    drafting.start();
    ASSERT_TRUE(openTools());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Reply to This")));
    ASSERT_TRUE(desk().named(QStringLiteral("AI features need consent"), 10000));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Enable & Continue")));
    const QString draft = QStringLiteral("Thanks for asking, your parcel ships today.");
    ASSERT_TRUE(desk().named(QStringLiteral("Copy the reply"), 20000)) << "no draft offered";
    EXPECT_TRUE(desk().named(draft, 5000) || desk().holdsText(draft, 100))
        << "the draft is not shown";
    timing(QStringLiteral("hotkey, consent and reply drafted"), drafting);
    screenshot(QStringLiteral("14-reply-drafted"));

    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Copy the reply")));
    // A screen reader hears it land, in the moment before the panel closes.
    EXPECT_TRUE(screen().find(QStringLiteral("alert"), QStringLiteral("Copied to clipboard"), 3000))
        << "the copy is not announced";
    EXPECT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard")).endsWith(u'|' + draft);
    })) << qPrintable(mail.ask(QStringLiteral("clipboard")));
    screenshot(QStringLiteral("15-reply-copied"));

    // The draft was asked for with the customer's message and a template found for it.
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString asked = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(asked.contains(QStringLiteral("Where is my parcel?"))) << qPrintable(asked);
    EXPECT_TRUE(asked.contains(QStringLiteral("How can I assist you?"))) << qPrintable(asked);
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
