// What the user has made or said is never lost, as a user meets it in the real program: a
// library whose file is damaged is told about at once, kept and set aside only when asked; a
// transcription service that fails keeps the recording until Retry delivers it; and a recording
// of a killed Penwick is swept at the next start, while another running Penwick's stays.

#include "journey/Journey.h"
#include "journey/SpeakingMicrophone.h"
#include "support/CrossAppTestUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>

namespace penwick::test {
namespace {

class DataSafetyJourney : public Journey {
protected:
    DataSafetyJourney() : Journey(QStringLiteral(JOURNEY_OUTPUT)) {}

    static QByteArray hashOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                   : QByteArray();
    }
    // The program's log from byte `from` on: each start appends to it.
    static QString logOf(Desk& d, qint64 from = 0) {
        QFile file(d.path(QStringLiteral("penwick.log")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(from);
        return QString::fromUtf8(file.readAll());
    }
    static qint64 logSize(Desk& d) {
        return QFileInfo(d.path(QStringLiteral("penwick.log"))).size();
    }
    // The program past its start, told by its log alone. The journey's tray watcher answers on
    // the thread that asks the program's accessibility tree, so asking while the program sets up
    // its tray item would stall both until the bus gives up.
    static bool launched(Desk& d, qint64 from) {
        return waitUntil(
            [&] { return logOf(d, from).contains(QStringLiteral("[app] App launched")); }, 30000);
    }
    // Key dictation on with Caps Lock, and consent to send audio to this computer's service.
    static void prepareDictation(Desk& d) {
        d.setPreference(QStringLiteral("capsLockDictationEnabled"), true);
        d.setPreference(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
        d.setPreference(QStringLiteral("ai_consent_accepted_v1"), true);
        d.setPreference(QStringLiteral("ai_consent_recipient_v1"), QStringLiteral("this computer"));
    }
    // Whether a showing element's name or text holds `text`.
    bool shows(const QString& text) const {
        return waitUntil([&] {
            for (const AccessibleNode& node : screen().showing())
                if (node.name.contains(text) || node.text.contains(text))
                    return true;
            return false;
        });
    }
    // Signed in: the session kept from before, or a new sign-in.
    static bool signedIn(Desk& d) {
        return d.screen().find(ListItem, QStringLiteral("Greetings"), 10000).has_value() ||
               d.signIn(QStringLiteral("ann@example.com"));
    }
    bool recording() const {
        return waitUntil(
            [&] {
                for (const AccessibleNode& node : screen().showing())
                    if (!node.extents.isEmpty() &&
                        (node.name.startsWith(QStringLiteral("Recording in")) ||
                         node.name == QStringLiteral("Stop recording")))
                        return true;
                return false;
            },
            10000);
    }
};

TEST_F(DataSafetyJourney, ADamagedLibraryIsToldAboutKeptAndSetAsideOnlyWhenAsked) {
    desk().start();
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(desk().quit());
    const QString store = desk().path(QStringLiteral("data/Penwick/penwick.store"));
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(QByteArray(16, 'x'));
    }
    const QByteArray damaged = hashOf(store);

    // At once, before anything else: what happened, where the file is and what can be done.
    qint64 logStart = logSize(desk());
    desk().start();
    ASSERT_TRUE(desk().named(QStringLiteral("Your Library Is Damaged"), 20000))
        << qPrintable(screen().describe());
    EXPECT_TRUE(shows(store)) << "the dialog does not say where the file is";
    screenshot(QStringLiteral("1-damaged-library"));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Continue Without Saving")));
    ASSERT_TRUE(launched(desk(), logStart));
    ASSERT_TRUE(desk().named(QStringLiteral("Nothing you change now is kept"), 20000))
        << "the window does not say that nothing is kept";
    pause(500);
    screenshot(QStringLiteral("2-nothing-kept"));
    ASSERT_TRUE(desk().quit());
    EXPECT_EQ(hashOf(store), damaged) << "the damaged file was written to";
    EXPECT_FALSE(logOf(desk(), logStart).contains(QStringLiteral("Library saved")));
    EXPECT_TRUE(logOf(desk(), logStart).contains(QStringLiteral("Library not saved")));

    // Asked again at the next start; this time a new library, the damaged one kept aside.
    logStart = logSize(desk());
    desk().start();
    ASSERT_TRUE(desk().named(QStringLiteral("Your Library Is Damaged"), 20000));
    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Start New Library")));
    ASSERT_TRUE(launched(desk(), logStart));
    ASSERT_TRUE(signedIn(desk()));
    ASSERT_TRUE(desk().quit());
    const QStringList aside =
        QDir(QFileInfo(store).path())
            .entryList({QStringLiteral("penwick.store.damaged-*")}, QDir::Files);
    ASSERT_FALSE(aside.isEmpty());
    EXPECT_EQ(hashOf(QFileInfo(store).path() + u'/' + aside.first()), damaged);
    EXPECT_TRUE(logOf(desk(), logStart).contains(QStringLiteral("Library saved")));
    logStart = logSize(desk());
    desk().start();
    ASSERT_TRUE(launched(desk(), logStart)) << "the new library did not open";
    EXPECT_FALSE(
        logOf(desk(), logStart).contains(QStringLiteral("ModelContainer creation failed")));
    ASSERT_TRUE(signedIn(desk()));
    EXPECT_TRUE(desk().quit());
}

// The speech-to-text service answers HTTP 500 to every attempt: the panel shows why, keeps the
// recording and waits; Retry sends it again and the words land in the other program.
TEST_F(DataSafetyJourney, ATranscriptionThatFailsKeepsTheRecordingUntilRetryDeliversIt) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    SpeakingMicrophone microphone;
    ASSERT_TRUE(microphone.isUp());
    const QString requests = output() + QStringLiteral("/ai-requests.log");
    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI), requests);
    {
        // Every attempt of the first send fails: the first and its three retries.
        QFile fail(requests + QStringLiteral(".fail"));
        ASSERT_TRUE(fail.open(QIODevice::WriteOnly));
        fail.write("4");
    }
    prepareDictation(desk());
    desk().start(ai.environment() + microphone.environment());
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));

    OtherApplication mail(QStringLiteral(TEXT_FIELD_HELPER), {}, otherProgramEnvironment());
    ASSERT_TRUE(mail.isRunning());
    ASSERT_EQ(mail.ask(QStringLiteral("set Hi, ")), QStringLiteral("ok"));
    ASSERT_EQ(mail.ask(QStringLiteral("caret 4")), QStringLiteral("ok"));
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
             QString::number(mail.windowId())});
    key(QStringLiteral("Caps_Lock"));
    ASSERT_TRUE(recording()) << qPrintable(screen().describe());
    pause(3000);
    key(QStringLiteral("Caps_Lock"));

    // The reason shows without hovering, and stays.
    ASSERT_TRUE(desk().named(QStringLiteral("Transcription failed"), 40000))
        << qPrintable(screen().describe());
    EXPECT_TRUE(desk().named(QStringLiteral("Your recording is kept"), 3000));
    pause(1000);
    screenshot(QStringLiteral("3-transcription-failed"));
    pause(3000);
    ASSERT_TRUE(desk().named(QStringLiteral("Transcription failed"), 1000))
        << "the failure closed by itself";
    EXPECT_EQ(mail.ask(QStringLiteral("text")), QStringLiteral("text Hi, "));

    ASSERT_TRUE(desk().clickSettled(Button, QStringLiteral("Retry transcription")));
    const QString expected = QStringLiteral("text Hi, Thanks for waiting, your parcel left");
    ASSERT_TRUE(
        waitUntil([&] { return mail.ask(QStringLiteral("text")).startsWith(expected); }, 30000))
        << qPrintable(mail.ask(QStringLiteral("text")));
    screenshot(QStringLiteral("4-retried-and-pasted"));
    QFile log(requests);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(log.readAll());
    EXPECT_EQ(sent.count(QStringLiteral("REQUEST transcription failed")), 4);
    EXPECT_EQ(sent.count(QStringLiteral("REQUEST transcription ")), 5);
    EXPECT_TRUE(sent.contains(QStringLiteral("audio/wav"))) << "the endpoint was not sent WAV";
    EXPECT_TRUE(desk().quit());
}

// A Penwick killed while it records leaves its recording folder behind; the next start removes
// it, and leaves the folder of another Penwick that is still running.
TEST_F(DataSafetyJourney, AKilledRecordingIsSweptAtTheNextStartAndNothingOfARunningOne) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty())
        GTEST_SKIP() << "pulseaudio is not installed";
    SpeakingMicrophone microphone;
    ASSERT_TRUE(microphone.isUp());
    const QString tmp = desk().path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QStringList shared = microphone.environment() + QStringList{"TMPDIR=" + tmp};
    const auto folders = [&tmp] {
        return QDir(tmp).entryList({QStringLiteral("penwick-voice-*")}, QDir::Dirs);
    };

    // Another Penwick, on folders of its own, running all along.
    Desk& other = addDesk();
    other.start(shared);
    ASSERT_TRUE(waitUntil([&] { return folders().size() == 1; }, 20000));
    const QString othersFolder = folders().first();

    FakeAIService ai(QStringLiteral(FAKE_JOURNEY_AI), output() + QStringLiteral("/ai.log"));
    prepareDictation(desk());
    desk().start(ai.environment() + shared);
    ASSERT_TRUE(desk().signIn(QStringLiteral("ann@example.com")));
    ASSERT_TRUE(waitUntil([&] { return folders().size() == 2; }));
    QString ours;
    for (const QString& name : folders())
        if (name != othersFolder)
            ours = name;
    key(QStringLiteral("Caps_Lock"));
    ASSERT_TRUE(recording()) << qPrintable(screen().describe());
    ASSERT_TRUE(waitUntil(
        [&] { return !QDir(tmp + u'/' + ours).entryList({QStringLiteral("*.m4a")}).isEmpty(); },
        10000))
        << "no recording on disk";
    pause(1500);
    ::kill(pid_t(desk().program().processId()), SIGKILL);
    ASSERT_TRUE(desk().program().diedFrom(SIGKILL, 10000));
    desk().stop();
    ASSERT_TRUE(folders().contains(ours)) << "nothing was left to sweep";

    desk().start(ai.environment() + shared);
    ASSERT_TRUE(signedIn(desk()));
    EXPECT_TRUE(waitUntil([&] { return !folders().contains(ours); }, 10000))
        << "the killed recording is still there";
    EXPECT_TRUE(folders().contains(othersFolder)) << "the running Penwick's folder was removed";
    other.stop();
    EXPECT_TRUE(desk().quit());
}

} // namespace
} // namespace penwick::test
