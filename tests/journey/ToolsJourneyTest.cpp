// The main window's AI tools as a user meets them: Tools ▸ Translate… and Tools ▸ Reply with AI…
// against a loopback stand-in for the AI service, with the text coming from another program's
// copy and the results pasted into a third.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>

namespace penwick::test {
namespace {

class ToolsJourney : public Journey {
protected:
    ToolsJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // Opens a Tools menu entry the way a user does, from the main window's menu bar.
    bool openTool(const QString& entry) {
        return desk().raise() && screen().click(MenuItem, QStringLiteral("Tools")) &&
               screen().click(MenuItem, entry);
    }
};

TEST_F(ToolsJourney, TranslateAndReplyWithAICopyIntoAnotherProgram) {
    const QString requests = output() + QStringLiteral("/ai-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_AI_SERVICE), requests);
    desk().start(ai.environment());
    QElapsedTimer signIn;
    signIn.start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    timing(QStringLiteral("sign-in"), signIn);

    // The text to translate comes from another program's copy: bold and a link in it.
    OtherApplication source(QStringLiteral(CLIPBOARD_HELPER), {}, otherProgramEnvironment());
    ASSERT_EQ(source.ask(QStringLiteral("sethtml <p>Hello <b>world</b>. Read the "
                                        "<a href=\"https://example.com/guide\">guide</a> "
                                        "today.</p>")),
              QStringLiteral("ok"));

    QElapsedTimer translate;
    translate.start();
    ASSERT_TRUE(openTool(QStringLiteral("Translate")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("To:  Spanish")))
        << "Spanish is not the first target offered";
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Paste")));
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : screen().showing()) {
            if (node.text.contains(QStringLiteral("Hello world. Read the guide today.")))
                return true;
        }
        return false;
    })) << "the copied paragraph did not arrive in the tool";
    screenshot(QStringLiteral("1-translate-pasted"));

    // The first AI use asks for consent, naming where the text goes.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Translate")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Enable AI Features")));
    bool namesHost = false;
    for (const AccessibleNode& node : screen().showing())
        namesHost = namesHost || (node.name + node.text).contains(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(namesHost) << "the consent card does not name the configured host";
    screenshot(QStringLiteral("2-consent"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Enable AI Features")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("Enable AI Features")));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleNode& node : screen().showing()) {
                if (node.text.contains(QStringLiteral("Hola mundo. Lea la guía hoy.")))
                    return true;
            }
            return false;
        },
        20000))
        << "no translation shows";
    timing(QStringLiteral("open, paste and translate"), translate);
    screenshot(QStringLiteral("3-translated"));

    // Copied, and pasted into the user's mail program: bold and link kept.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Copy")));
    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    key(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text")) ==
               QStringLiteral("text Hola mundo. Lea la guía hoy.");
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    QString formats;
    EXPECT_TRUE(waitUntil([&] {
        return (formats = mail.ask(QStringLiteral("formats"))) ==
               QStringLiteral("formats mundo|https://example.com/guide|");
    })) << qPrintable(formats);
    screenshot(QStringLiteral("4-translation-pasted"));

    // Reply with AI: the customer's message from the other program, the user's notes typed.
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Back")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("Translate")));
    ASSERT_EQ(source.ask(QStringLiteral("sethtml <p>My order never arrived and nobody "
                                        "answers!</p>")),
              QStringLiteral("ok"));
    QElapsedTimer reply;
    reply.start();
    ASSERT_TRUE(openTool(QStringLiteral("Reply with AI")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Paste")));
    ASSERT_TRUE(waitUntil([&] {
        for (const AccessibleNode& node : screen().showing()) {
            if (node.text.contains(QStringLiteral("My order never arrived")))
                return true;
        }
        return false;
    }));
    // The notes field carries no name of its own; it lies under its "Your Notes" heading.
    const std::optional<AccessibleNode> notes = screen().find(Label, QStringLiteral("Your Notes"));
    ASSERT_TRUE(notes) << "no notes field";
    clickAt(notes->extents.translated(0, 50));
    type(QStringLiteral("Offer a refund"));
    screenshot(QStringLiteral("5-reply-inputs"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Generate Reply")));
    const QString draft = QStringLiteral("Thank you for your patience");
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const AccessibleNode& node : screen().showing()) {
                if (node.text.contains(draft))
                    return true;
            }
            return false;
        },
        20000))
        << "no reply drafted";
    timing(QStringLiteral("open, paste and draft a reply"), reply);
    screenshot(QStringLiteral("6-reply-drafted"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Copy")));
    ASSERT_EQ(mail.ask(QStringLiteral("set ")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    key(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text")).contains(QStringLiteral("refunded the order"));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    screenshot(QStringLiteral("7-reply-pasted"));

    // The notes reached the service with the message; nothing else was asked of it.
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString asked = QString::fromUtf8(log.readAll());
    EXPECT_EQ(asked.count(QStringLiteral("REQUEST")), 2) << qPrintable(asked);
    EXPECT_TRUE(asked.contains(QStringLiteral("Offer a refund"))) << qPrintable(asked);
    EXPECT_TRUE(desk().quit());
}

// Without an AI provider set up, the tool says so in place of asking for consent, and Return
// on that card leads to the provider's settings; nothing is sent or agreed to.
TEST_F(ToolsJourney, WithoutAnAIProviderTheToolLeadsToItsSettings) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    OtherApplication source(QStringLiteral(CLIPBOARD_HELPER), {}, otherProgramEnvironment());
    ASSERT_EQ(source.ask(QStringLiteral("sethtml <p>Hello <b>world</b>.</p>")),
              QStringLiteral("ok"));
    ASSERT_TRUE(openTool(QStringLiteral("Translate")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Paste")));
    ASSERT_TRUE(desk().holdsText(QStringLiteral("Hello world.")));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Translate")));
    ASSERT_TRUE(desk().named(QStringLiteral("AI is not set up")))
        << qPrintable(screen().describe());
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Open AI Provider Settings"), 1000));
    EXPECT_FALSE(screen().find(Button, QStringLiteral("Enable AI Features"), 0))
        << "consent offered to no provider";
    screenshot(QStringLiteral("8-no-ai-provider"));
    // The keyboard alone: the card has the focus, Return takes its way on.
    key(QStringLiteral("Return"));
    ASSERT_TRUE(desk().named(QStringLiteral("Where the AI tools send text")))
        << "Settings did not open at the AI provider\n"
        << qPrintable(screen().describe());
    EXPECT_TRUE(screen().waitGone(Button, QStringLiteral("Open AI Provider Settings")));
    // The Backend picker, which reads out its value.
    EXPECT_TRUE(desk().hasFocus(QStringLiteral("Not set up")))
        << qPrintable(screen().focused() ? screen().focused()->name : QStringLiteral("no focus"));
    screenshot(QStringLiteral("9-ai-provider-settings"));
    EXPECT_TRUE(desk().quit());
    QFile preferences(desk().path(QStringLiteral("config/Penwick/preferences.json")));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_FALSE(preferences.readAll().contains("ai_consent_accepted"));
}

} // namespace
} // namespace penwick::test
