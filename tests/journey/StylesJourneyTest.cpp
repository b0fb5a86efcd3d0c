// Styles as a user meets them: the sidebar's Styles, New Style opens the collector panel, text
// selected in two other programs is captured from each (one channel each), Finish saves a style
// per channel, the loopback AI service names them, and the styles screen shows their cards.
// Then each style at work: Styled dictation over each program rewrites what was said with the
// samples of that program's style, and the rewrite lands in that program.

#include "journey/Journey.h"
#include "journey/SpeakingMicrophone.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>
#include <QStandardPaths>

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

    // The first showing element named `name`, once it has stopped moving (the transcription
    // panel grows out of its pill), whatever its role.
    std::optional<AccessibleNode> settledNamed(const QString& name, int timeoutMs = 10000) const {
        std::optional<AccessibleNode> last;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const std::optional<AccessibleNode> now =
                desk().named(name, int(qMax<qint64>(1, timeoutMs - timer.elapsed())));
            if (!now)
                return std::nullopt;
            if (last && last->extents == now->extents)
                return now;
            last = now;
            pause(150);
        }
        return std::nullopt;
    }

    // Caps Lock over `other` with its caret after `opening`; the recording pill, once it shows.
    std::optional<AccessibleNode> startDictation(OtherApplication& other, const QString& opening) {
        other.ask(QStringLiteral("set ") + opening);
        other.ask(QStringLiteral("caret %1").arg(opening.size()));
        const QString window = QString::number(other.windowId());
        xdotool({QStringLiteral("windowraise"), window});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        key(QStringLiteral("Caps_Lock"));
        return settledNamed(QStringLiteral("Recording in"));
    }

    // The pointer opens the recording pill into the panel, picks `mode` in its mode switcher and
    // moves off again, so the panel folds back into its pill.
    bool chooseMode(const AccessibleNode& pill, const QString& mode) {
        const QPoint middle = pill.extents.center();
        xdotool({QStringLiteral("mousemove"), QString::number(middle.x()),
                 QString::number(middle.y())});
        const std::optional<AccessibleNode> button = settledNamed(mode);
        if (!button)
            return false;
        clickAt(button->extents);
        screenshot(QStringLiteral("8-mode-switcher"));
        xdotool({QStringLiteral("mousemove"), QStringLiteral("640"), QStringLiteral("5")});
        return true;
    }

    // The styled rewrites the AI service was asked for, in order, as its log keeps them.
    QList<QByteArray> styledRequests(const QString& log) const {
        QFile file(log);
        QList<QByteArray> found;
        if (!file.open(QIODevice::ReadOnly))
            return found;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("REQUEST styled "))
                found.append(line);
        }
        return found;
    }
};

TEST_F(StylesJourney, SamplesFromTwoProgramsBecomeStylesThatDictationWritesIn) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    SpeakingMicrophone microphone;
    ASSERT_TRUE(microphone.isUp()) << "the private PulseAudio did not start";
    const QString requests = output() + QStringLiteral("/ai-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI), requests);
    // The naming of a style asks for AI consent nowhere on the way; it is taken as given here.
    desk().setPreference(QStringLiteral("ai_consent_accepted_v1"), true);
    // Caps Lock dictation, as the dictation journey turns it on in Settings.
    desk().setPreference(QStringLiteral("capsLockDictationEnabled"), true);
    desk().setPreference(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
    desk().start(ai.environment() + microphone.environment());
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
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Close style editor")));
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
    log.close();

    // Styled dictation over the mail program: the rewrite is asked for with the mail style's
    // sample (its channel's), never the chat style's, and lands at the mail program's caret.
    const QByteArray mailSample = "Your parcel is on its way";
    const QByteArray chatSample = "the release ships Friday";
    const QByteArray transcript = "Thanks for waiting, your parcel left our warehouse";
    QElapsedTimer styling;
    styling.start();
    const std::optional<AccessibleNode> mailPill =
        startDictation(*mail, QStringLiteral("To Dana: "));
    ASSERT_TRUE(mailPill) << "Caps Lock over the mail program did not start a recording\n"
                          << qPrintable(screen().describe());
    ASSERT_TRUE(chooseMode(*mailPill, QStringLiteral("Styled")))
        << "no Styled in the transcription panel's mode switcher\n"
        << qPrintable(screen().describe());
    ASSERT_TRUE(desk().named(QStringLiteral("Recording in Styled mode")))
        << "the recording did not switch to Styled\n"
        << qPrintable(screen().describe());
    pause(2000);
    key(QStringLiteral("Caps_Lock"));
    const QString mailExpected =
        QStringLiteral("text To Dana: Hi there, thanks for waiting! Your parcel left our "
                       "warehouse this morning. Warm wishes, Ann");
    ASSERT_TRUE(waitUntil([&] { return mail->ask(QStringLiteral("text")) == mailExpected; }, 20000))
        << qPrintable(mail->ask(QStringLiteral("text"))) << "\n"
        << qPrintable(screen().describe());
    timing(QStringLiteral("styled dictation into mail"), styling);
    screenshot(QStringLiteral("9-mail-styled"));
    QList<QByteArray> styled = styledRequests(requests);
    ASSERT_EQ(styled.size(), 1);
    EXPECT_TRUE(styled[0].contains(transcript)) << styled[0].constData();
    EXPECT_TRUE(styled[0].contains(mailSample)) << styled[0].constData();
    EXPECT_FALSE(styled[0].contains(chatSample)) << styled[0].constData();
    ASSERT_TRUE(waitUntil([&] { return !desk().named(QStringLiteral("Recording in"), 0); }))
        << "the transcription panel stayed after its text was delivered";

    // The mode switcher's choice is kept: the next dictation, over the chat program, starts
    // Styled and writes with the chat style's sample.
    styling.restart();
    const std::optional<AccessibleNode> chatPill = startDictation(*chat, QString());
    ASSERT_TRUE(chatPill) << "Caps Lock over the chat program did not start a recording\n"
                          << qPrintable(screen().describe());
    EXPECT_TRUE(chatPill->name.startsWith(QStringLiteral("Recording in Styled mode")))
        << "the second dictation did not start in the mode picked before: "
        << qPrintable(chatPill->name);
    pause(2000);
    key(QStringLiteral("Caps_Lock"));
    const QString chatExpected =
        QStringLiteral("text Quick update: the parcel left the warehouse this morning.");
    ASSERT_TRUE(waitUntil([&] { return chat->ask(QStringLiteral("text")) == chatExpected; }, 20000))
        << qPrintable(chat->ask(QStringLiteral("text"))) << "\n"
        << qPrintable(screen().describe());
    timing(QStringLiteral("styled dictation into chat"), styling);
    screenshot(QStringLiteral("10-chat-styled"));
    styled = styledRequests(requests);
    ASSERT_EQ(styled.size(), 2);
    EXPECT_TRUE(styled[1].contains(chatSample)) << styled[1].constData();
    EXPECT_FALSE(styled[1].contains(mailSample)) << styled[1].constData();
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
