// Styles as a user meets them: the sidebar's Styles, New Style opens the collector panel, text
// selected in two other programs is captured from each (one channel each), Finish saves a style
// per channel, the loopback AI service names them, and the styles screen shows their cards.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>

namespace penwick::test {
namespace {

class StylesJourney : public Journey {
protected:
    StylesJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    // Another program with a window class of its own (the channel a capture is filed under),
    // its text set and selected whole.
    static std::unique_ptr<OtherApplication> program(const QString& windowClass,
                                                     const QString& text) {
        auto other = std::make_unique<OtherApplication>(QStringLiteral(TEXT_FIELD_HELPER),
                                                        QStringList{}, otherProgramEnvironment());
        const QString window = QString::number(other->windowId());
        xdotool({QStringLiteral("set_window"), QStringLiteral("--classname"), windowClass.toLower(),
                 QStringLiteral("--class"), windowClass, window});
        other->ask(QStringLiteral("set ") + text);
        other->ask(QStringLiteral("select 0 %1").arg(text.size()));
        return other;
    }

    // Brings `other` to the front and presses the collector's Capture; waits for the panel to
    // list the sample (its first words) under the program's channel.
    bool capture(OtherApplication& other, const QString& channel, const QString& opening) {
        const QString window = QString::number(other.windowId());
        xdotool({QStringLiteral("windowraise"), window});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        return desk().clickSettled(Button, QStringLiteral("Capture")) &&
               desk().named(opening, 10000) && desk().named(channel, 1000);
    }
};

TEST_F(StylesJourney, SamplesFromTwoProgramsBecomeNamedStyles) {
    const QString requests = output() + QStringLiteral("/ai-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI), requests);
    // The naming of a style asks for AI consent nowhere on the way; it is taken as given here.
    desk().setPreference(QStringLiteral("ai_consent_accepted_v1"), true);
    desk().start(ai.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Styles")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("New Style")));
    screenshot(QStringLiteral("1-styles"));

    const auto mail = program(
        QStringLiteral("MailApp"),
        QStringLiteral("Hi Dana, thanks so much for bearing with us. Your parcel is on its way "
                       "and should reach you by Thursday. Warm wishes, Ann"));
    const auto chat = program(
        QStringLiteral("ChatApp"),
        QStringLiteral("Quick update: the release ships Friday, notes are in the usual folder."));

    QElapsedTimer collecting;
    collecting.start();
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("New Style")));
    ASSERT_TRUE(desk().named(QStringLiteral("Collecting samples"), 10000))
        << "the collector panel did not open";
    screenshot(QStringLiteral("2-collector"));

    ASSERT_TRUE(capture(*mail, QStringLiteral("MailApp"), QStringLiteral("Hi Dana, thanks")))
        << "the mail program's selection was not captured";
    ASSERT_TRUE(capture(*chat, QStringLiteral("ChatApp"), QStringLiteral("Quick update: the")))
        << "the chat program's selection was not captured";
    timing(QStringLiteral("open collector and capture twice"), collecting);
    screenshot(QStringLiteral("3-two-samples"));

    // One style per channel; each gets its name from the AI service.
    QElapsedTimer naming;
    naming.start();
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Save 2")));
    ASSERT_TRUE(desk().named(QStringLiteral("2 styles saved"), 10000))
        << "the collector does not say the styles were saved";
    screenshot(QStringLiteral("4-saved"));
    // Done opens the first new style in the editor, under the name the AI service gave it.
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Done")));
    ASSERT_TRUE(desk().showsText(Text, QStringLiteral("Style name"),
                                 QStringLiteral("Warm Support Replies"), 20000))
        << "the first style did not open under its AI name\n"
        << qPrintable(screen().describe());
    EXPECT_TRUE(desk().holdsText(QStringLiteral("Your parcel is on its way"), 5000))
        << "the editor does not show the captured sample";
    pause(300);
    screenshot(QStringLiteral("5-editor"));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Done")));
    ASSERT_TRUE(screen().waitGone(Text, QStringLiteral("Style name")));

    // The styles screen files each under its program's tab, by the name the AI service gave.
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(screen().click(Button, QStringLiteral("MailApp")))
        << "no tab for the mail program's channel";
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Warm Support Replies, 1 sample"), 20000))
        << "no card for the mail program's style\n"
        << qPrintable(screen().describe());
    screenshot(QStringLiteral("6-mail-style"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("ChatApp")))
        << "no tab for the chat program's channel";
    EXPECT_TRUE(screen().find(Button, QStringLiteral("Crisp Team Updates, 1 sample"), 20000))
        << "no card for the chat program's style\n"
        << qPrintable(screen().describe());
    timing(QStringLiteral("save to named cards"), naming);
    screenshot(QStringLiteral("7-chat-style"));
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("REQUEST style-name"), 2);
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
