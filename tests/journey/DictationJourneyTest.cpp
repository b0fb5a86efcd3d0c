// Dictation as a user meets it: a microphone that hears speech (a private PulseAudio server whose
// only source is a pipe fed with a generated speech-like signal), Caps Lock tapped over another
// program opens the transcription panel, a second tap stops it, and the loopback AI service's
// transcript is pasted into that program's field. Then voice mode, the helper hotkey pressed
// twice: it listens in its own panel, and Insert hands the transcript over to be pasted there.

#include "journey/Journey.h"
#include "support/CrossAppTestUtil.h"

#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <numbers>
#include <thread>
#include <unistd.h>

namespace penwick::test {
namespace {

constexpr int kRate = 48000;

// A two-pole resonator: a formant of the vocal tract.
struct Formant {
    Formant(double hz, double bandwidth) {
        const double r = std::exp(-std::numbers::pi * bandwidth / kRate);
        a1 = 2 * r * std::cos(2 * std::numbers::pi * hz / kRate);
        a2 = -r * r;
        gain = 1 - r;
    }
    double step(double x) {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
    double a1, a2, gain, y1 = 0, y2 = 0;
};

// One second of speech-like sound: 120 Hz glottal pulses through three formants, shaped into
// 4 Hz syllables.
std::vector<float> speechSecond() {
    Formant f1(700, 130), f2(1220, 70), f3(2600, 160);
    std::vector<double> raw(kRate);
    double peak = 0;
    for (int i = 0; i < kRate; ++i) {
        const double pulse = (i % (kRate / 120) == 0) ? 1.0 : 0.0;
        const double voiced = f1.step(pulse) + 0.6 * f2.step(pulse) + 0.3 * f3.step(pulse);
        const double t = double(i) / kRate;
        raw[std::size_t(i)] =
            voiced * (0.35 + 0.65 * std::fabs(std::cos(2 * std::numbers::pi * 2 * t)));
        peak = std::max(peak, std::fabs(raw[std::size_t(i)]));
    }
    std::vector<float> out(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        out[i] = float(0.5 * raw[i] / peak);
    return out;
}

// A PulseAudio server of the journey's own, speaking only on its socket, whose default source is
// a pipe; while it runs, a thread feeds the pipe speech at the pace it is played.
class SpeakingMicrophone {
public:
    explicit SpeakingMicrophone(const QString& folder) : m_folder(folder) {
        QFile script(folder + QStringLiteral("/server.pa"));
        if (!script.open(QIODevice::WriteOnly))
            return;
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1/native "
                                    "auth-anonymous=1\n"
                                    "load-module module-pipe-source source_name=speech "
                                    "file=%1/speech.fifo format=float32le rate=%2 channels=1\n"
                                    "load-module module-null-sink sink_name=quiet\n"
                                    "set-default-source speech\n")
                         .arg(folder)
                         .arg(kRate)
                         .toUtf8());
        script.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                 "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
            env.insert(QString::fromLatin1(name), folder);
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.setStandardOutputFile(folder + QStringLiteral("/pulse.log"));
        m_server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--disable-shm=yes"), QStringLiteral("--system=no"),
                        QStringLiteral("--log-target=stderr"), QStringLiteral("-F"),
                        folder + QStringLiteral("/server.pa")});
        if (!waitUntil(
                [&] {
                    return QFile::exists(folder + QStringLiteral("/native")) &&
                           QFile::exists(folder + QStringLiteral("/speech.fifo"));
                },
                15000))
            return;
        m_feeder = std::thread([this] { feed(); });
    }
    ~SpeakingMicrophone() {
        m_stop = true;
        if (m_feeder.joinable())
            m_feeder.join();
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    bool isUp() const { return m_feeder.joinable(); }
    // The program's environment entries that make this server its sound server.
    QStringList environment() const {
        return {QStringLiteral("PULSE_SERVER=unix:") + m_folder + QStringLiteral("/native"),
                QStringLiteral("PULSE_RUNTIME_PATH=") + m_folder,
                QStringLiteral("QT_MEDIA_BACKEND=ffmpeg")};
    }

private:
    // Speech in 50 ms blocks, each written when its time comes, so the source plays it as a
    // person speaks rather than all at once; a block the pipe has no room for is dropped, so
    // the thread never waits on the server.
    void feed() {
        const int fd = ::open((m_folder + QStringLiteral("/speech.fifo")).toUtf8().constData(),
                              O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return;
        const std::vector<float> second = speechSecond();
        constexpr std::size_t block = kRate / 20;
        auto due = std::chrono::steady_clock::now();
        for (std::size_t at = 0; !m_stop; at = (at + block) % second.size()) {
            const char* bytes = reinterpret_cast<const char*>(second.data() + at);
            std::size_t left = block * sizeof(float);
            while (left > 0) {
                const ssize_t n = ::write(fd, bytes, left);
                if (n <= 0)
                    break; // full: the rest of the block is dropped
                bytes += n;
                left -= std::size_t(n);
            }
            due += std::chrono::milliseconds(50);
            std::this_thread::sleep_until(due);
        }
        ::close(fd);
    }

    QString m_folder;
    QProcess m_server;
    std::thread m_feeder;
    std::atomic<bool> m_stop = false;
};

class DictationJourney : public Journey {
protected:
    DictationJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}
};

TEST_F(DictationJourney, CapsLockAndVoiceModeDictateIntoAnotherProgram) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    QTemporaryDir sound;
    QFile::setPermissions(sound.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SpeakingMicrophone microphone(sound.path());
    ASSERT_TRUE(microphone.isUp()) << "the private PulseAudio did not start";
    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI),
                     output() + QStringLiteral("/ai-requests.log"));

    desk().start(ai.environment() + microphone.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    // Key dictation is off until the user turns it on: Settings ▸ Voice Dictation, the "Tap to
    // dictate" switch (the first on the page), then Caps Lock as the activation key.
    ASSERT_TRUE(desk().raise());
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Settings")));
    ASSERT_TRUE(desk().clickNamed(QStringLiteral("Voice Dictation")));
    ASSERT_TRUE(screen().find(Label, QStringLiteral("Tap to dictate")));
    ASSERT_FALSE(screen().find(Label, QStringLiteral("Activation Key"), 500))
        << "dictation's options show while it is off";
    std::optional<AccessibleNode> tapToDictate;
    for (const AccessibleNode& node : screen().showing()) {
        if (node.role == QStringLiteral("check box")) {
            tapToDictate = node;
            break;
        }
    }
    ASSERT_TRUE(tapToDictate) << "no switch on the Voice Dictation page";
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
    // Recording shows as a small pill at the bottom of the screen (it expands under the pointer).
    ASSERT_TRUE(desk().named(QStringLiteral("Recording in As-Spoken mode"), 10000))
        << "the transcription panel is not recording\n"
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
