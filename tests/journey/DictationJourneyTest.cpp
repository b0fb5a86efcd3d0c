// Dictation as a user meets it: a microphone that hears speech (a private PulseAudio server whose
// only source is a pipe fed with a generated speech-like signal), Caps Lock tapped over another
// program opens the transcription panel, a second tap stops it, and the loopback AI service's
// transcript is pasted into that program's field. Then voice mode, the helper hotkey pressed
// twice: it listens in its own panel, and Insert hands the transcript over to be pasted there.

#include "journey/Journey.h"
#include "journey/SpeakingMicrophone.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>
#include <QStandardPaths>

namespace penwick::test {
namespace {

class DictationJourney : public Journey {
protected:
    DictationJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}
};

TEST_F(DictationJourney, CapsLockAndVoiceModeDictateIntoAnotherProgram) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    SpeakingMicrophone microphone;
    ASSERT_TRUE(microphone.isUp()) << "the private PulseAudio did not start";
    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI),
                     output() + QStringLiteral("/ai-requests.log"));

    desk().start(ai.environment() + microphone.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    // Key dictation is off until the user turns it on: Settings ▸ Voice Dictation, the "Tap to
    // dictate" switch, then Caps Lock as the activation key.
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Settings")));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Voice Dictation")));
    ASSERT_TRUE(screen().find(Label, QStringLiteral("Tap to dictate")));
    ASSERT_FALSE(screen().find(Label, QStringLiteral("Activation Key"), 500))
        << "dictation's options show while it is off";
    const auto tapToDictate =
        screen().find(QStringLiteral("check box"), QStringLiteral("Tap to dictate"));
    ASSERT_TRUE(tapToDictate) << "no \"Tap to dictate\" switch on the Voice Dictation page";
    clickAt(tapToDictate->extents);
    ASSERT_TRUE(screen().find(Label, QStringLiteral("Activation Key")))
        << "turning dictation on shows no activation key";
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Globe (FN) Key")));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Caps Lock")));
    ASSERT_TRUE(screen().waitGone(QStringLiteral("panel"), QStringLiteral("Select option")));
    ASSERT_TRUE(screen().find(Button, QStringLiteral("Caps Lock")))
        << "the activation key shown is not Caps Lock";
    pause(300);
    screenshot(QStringLiteral("0-dictation-settings"));
    ASSERT_TRUE(screen().click(Button, QStringLiteral("Close")));

    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Hello Dana, ")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("caret 12")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowraise"), QString::number(mail.windowId())});
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});

    // The first tap opens the panel, which first asks for consent to send audio to the AI
    // service, naming where it goes.
    QElapsedTimer opening;
    opening.start();
    key(QStringLiteral("Caps_Lock"));
    ASSERT_TRUE(desk().named(QStringLiteral("AI processing consent required"), 10000))
        << "the first tap asked for no consent";
    screenshot(QStringLiteral("1-consent"));
    bool namesHost = false;
    for (const AccessibleNode& node : screen().showing())
        namesHost = namesHost || (node.name + node.text).contains(QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(namesHost) << "the consent does not name where the audio goes";
    // Accepting starts the recording at once; the other program keeps the keyboard.
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Enable AI")));
    // Recording shows as a small pill at the bottom of the screen, or expanded, with its Stop
    // button, while the pointer (just on Enable AI) rests over it.
    const bool recording = waitUntil(
        [&] {
            for (const AccessibleNode& node : screen().showing()) {
                if (!node.extents.isEmpty() &&
                    (node.name.startsWith(QStringLiteral("Recording in As-Spoken mode")) ||
                     node.name == QStringLiteral("Stop recording")))
                    return true;
            }
            return false;
        },
        10000);
    ASSERT_TRUE(recording) << "the transcription panel is not recording\n"
                           << qPrintable(screen().describe());
    timing(QStringLiteral("tap to recording"), opening);
    pause(2500);
    screenshot(QStringLiteral("2-recording"));

    // The second tap stops; the transcript lands where the caret was.
    QElapsedTimer transcribing;
    transcribing.start();
    key(QStringLiteral("Caps_Lock"));
    const QString expected =
        QStringLiteral("text Hello Dana, Thanks for waiting, your parcel left our warehouse");
    ASSERT_TRUE(
        waitUntil([&] { return mail.ask(QStringLiteral("text")).startsWith(expected); }, 20000))
        << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("stop to pasted transcript"), transcribing);
    screenshot(QStringLiteral("3-transcript-pasted"));
    QFile requests(output() + QStringLiteral("/ai-requests.log"));
    ASSERT_TRUE(requests.open(QIODevice::ReadOnly));
    EXPECT_TRUE(requests.readAll().contains("REQUEST transcription"));

    // Voice mode: the helper hotkey pressed twice in quick succession listens in a panel of its
    // own; Stop shows the transcript, Insert copies it for the user to paste where they were.
    ASSERT_EQ(mail.ask(QStringLiteral("set Dear team, ")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("caret 11")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    QElapsedTimer voice;
    voice.start();
    xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
             QStringLiteral("alt+space"), QStringLiteral("alt+space")});
    ASSERT_TRUE(desk().named(QStringLiteral("Listening"), 10000))
        << "voice mode did not start\n"
        << qPrintable(screen().describe());
    pause(2500);
    screenshot(QStringLiteral("4-voice-mode-listening"));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Stop")));
    ASSERT_TRUE(desk().settled(Button, QStringLiteral("Insert"), 20000))
        << "no transcript to insert\n"
        << qPrintable(screen().describe());
    EXPECT_TRUE(desk().holdsText(QStringLiteral("your parcel left our warehouse"), 3000) ||
                desk().named(QStringLiteral("Thanks for waiting"), 1000))
        << "the panel does not show the transcript";
    screenshot(QStringLiteral("5-voice-mode-transcribed"));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Insert")));
    ASSERT_TRUE(screen().waitGone(Button, QStringLiteral("Insert")));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("clipboard"))
            .endsWith(QStringLiteral("|Thanks for waiting, your parcel left our warehouse this "
                                     "morning."));
    })) << qPrintable(mail.ask(QStringLiteral("clipboard")));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    key(QStringLiteral("ctrl+v"));
    ASSERT_TRUE(waitUntil([&] {
        return mail.ask(QStringLiteral("text"))
            .startsWith(QStringLiteral("text Dear team, Thanks for waiting"));
    })) << qPrintable(mail.ask(QStringLiteral("text")));
    timing(QStringLiteral("voice mode to pasted"), voice);
    screenshot(QStringLiteral("6-voice-mode-pasted"));
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
