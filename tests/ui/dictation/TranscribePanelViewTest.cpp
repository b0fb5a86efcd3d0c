// The transcription panel's content without a window manager: the program that gets the text is
// shown with its desktop file's icon, the consent page names the configured AI host and links the
// privacy policy only when there is one, the live level keeps its colours, and a failure waits
// for the user.
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "kit/PWLiveAudioWaveform.h"
#include "ui/dictation/DictationWindowing.h"
#include "ui/dictation/PWTranscribePanel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace penwick;
using Kind = TranscribeStatus::Kind;

namespace {

// A desktop file for a program, with its icon as a file next to it.
ApplicationIdentity installProgram(const QString& id, bool withIcon) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QDir().mkpath(data + QStringLiteral("/applications"));
    QString iconLine;
    if (withIcon) {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(QColor(0x34, 0xC7, 0x59));
        const QString path = data + QStringLiteral("/") + id + QStringLiteral(".png");
        icon.save(path);
        iconLine = QStringLiteral("Icon=") + path + QStringLiteral("\n");
    }
    QFile file(data + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        (QStringLiteral("[Desktop Entry]\nType=Application\nName=My Notes\nExec=true\n") + iconLine)
            .toUtf8());
    file.close();
    return ApplicationIdentity{QStringLiteral("notes"), QStringLiteral("Notes"), id, 4321, 77};
}

} // namespace

TEST(TranscribePanelView, TheSourceProgramShowsWithItsDesktopFileIcon) {
    const ApplicationIdentity withIcon = installProgram(QStringLiteral("org.example.Notes"), true);
    const ApplicationIdentity plain = installProgram(QStringLiteral("org.example.Plain"), false);
    EXPECT_FALSE(sourceApplicationIcon(withIcon).isNull());
    EXPECT_TRUE(sourceApplicationIcon(plain).isNull());
    EXPECT_TRUE(sourceApplicationIcon(std::nullopt).isNull());

    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::of(Kind::transcribing));
    for (const auto& [app, shown] :
         {std::pair{std::optional(withIcon), true}, std::pair{std::optional(plain), false},
          std::pair{std::optional<ApplicationIdentity>(), false}}) {
        PWTranscribePanel panel({scheduler, defaults, [] { return true; }}, state, app);
        auto* icon = panel.findChild<QLabel*>(QStringLiteral("transcribe_panel_source_icon"));
        // Named as the desktop names it, from the desktop file.
        auto* name = panel.findChild<QLabel*>(QStringLiteral("transcribe_panel_source_app"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), app ? QStringLiteral("My Notes") : QStringLiteral("—"));
        EXPECT_EQ(icon != nullptr, shown);
        if (icon) {
            EXPECT_FALSE(icon->pixmap().isNull());
        }
        panel.shutDown();
    }
}

TEST(TranscribePanelView, TheConsentPageNamesTheConfiguredHostAndLinksThePrivacyPolicy) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::of(Kind::aiConsentRequired));
    struct Case {
        QString recipient;
        QUrl privacy;
        QString notice;
    };
    const Case cases[] = {
        {QStringLiteral("api.example.com"), QUrl(QStringLiteral("https://example.com/privacy")),
         QStringLiteral("Your audio is sent to api.example.com for transcription.")},
        {QStringLiteral("a model on this computer (localhost:11434)"), QUrl(),
         QStringLiteral("Your audio is sent to a model on this computer (localhost:11434) for "
                        "transcription.")},
        {QString(), QUrl(QStringLiteral("https://example.com/privacy")),
         QStringLiteral("No AI service is set up yet. Choose one in Penwick's settings first.")},
    };
    for (const Case& c : cases) {
        PWTranscribePanel panel(
            {scheduler, defaults, [] { return false; }, [&] { return c.recipient; }, c.privacy},
            state, std::nullopt);
        EXPECT_EQ(panel.view().consentNotice(), c.notice);
        // Nothing promised about what the host keeps: the program cannot know it.
        EXPECT_FALSE(panel.view().consentNotice().contains(QLatin1String("stored")));
        auto* link =
            panel.findChild<QPushButton*>(QStringLiteral("transcribe_panel_privacyPolicy_ai"));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->isVisibleTo(&panel), c.privacy.isValid()) << c.notice.toStdString();
        panel.shutDown();
    }
}

// The recording page's live level: dark bars polled from the state 30 times a second, orange
// while the microphone hears silence, keeping its history across the change of colour.
TEST(TranscribePanelView, TheLiveLevelTurnsOrangeInSilenceAndKeepsItsBars) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::of(Kind::recording));
    PWTranscribePanel panel({scheduler, defaults, [] { return true; }}, state, std::nullopt);
    panel.show();
    PWLiveAudioWaveform* wave = nullptr;
    for (PWLiveAudioWaveform* w : panel.findChildren<PWLiveAudioWaveform*>())
        if (w->isVisibleTo(&panel))
            wave = w;
    ASSERT_TRUE(wave);
    const QColor dark(0x38, 0x39, 0x3D);
    const QColor orange(0xFF, 0x95, 0x00);
    EXPECT_EQ(wave->look().color, dark);
    EXPECT_EQ(wave->look().gain, 4.F);
    EXPECT_EQ(wave->look().barWidth, 2);
    state.setAmplitude(0.3F);
    scheduler.advanceSeconds(0.1);
    const qsizetype kept = wave->samples().size();
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(wave->samples().back(), 0.3F);

    // Five quiet seconds make the state silent.
    for (int i = 0; i < 60; ++i) {
        scheduler.advanceSeconds(0.1);
        state.setAmplitude(0);
    }
    ASSERT_TRUE(state.isSilent());
    EXPECT_EQ(wave->look().color, orange);
    EXPECT_GT(wave->samples().size(), kept);
    EXPECT_TRUE(wave->samples().contains(0.3F)) << "the bars before the silence were dropped";
    state.setAmplitude(0.5F);
    EXPECT_EQ(wave->look().color, dark);
    panel.shutDown();
}

// A failure shows its reason on the page, with Dismiss always and Retry only when something is
// kept to retry, named for what it does.
TEST(TranscribePanelView, AFailureOffersDismissAndARetryOfWhatIsKept) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    struct Case {
        std::optional<QString> transcript;
        bool recordingKept;
        const char* retryName; // nullptr: no Retry
        const char* hint;
    };
    const Case cases[] = {
        {std::nullopt, false, nullptr, "Click Dismiss to close"},
        {std::nullopt, true, "Retry transcription",
         "Your recording is kept: click Retry to send it again"},
        {QStringLiteral("kept words"), false, "Retry compose",
         "Click Retry to re-run with the same dictation"},
    };
    for (const Case& c : cases) {
        TranscribeState state(scheduler);
        int retries = 0, cancels = 0;
        state.setOnRetry([&retries] { ++retries; });
        state.setOnCancel([&cancels](PWDictationDismissMethod) { ++cancels; });
        state.setReplyTranscriptSnapshot(c.transcript);
        state.setHasKeptRecording(c.recordingKept);
        state.setStatus(TranscribeStatus::failed(QStringLiteral("Transcription failed.")));
        PWTranscribePanel panel({scheduler, defaults, [] { return false; }}, state, std::nullopt);
        EXPECT_FALSE(panel.model().isMinimized()) << "the reason waits for no hover";
        auto* message = panel.findChild<QLabel*>(QStringLiteral("transcribe_panel_failure"));
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->isVisibleTo(&panel));
        EXPECT_EQ(message->text(), QStringLiteral("Transcription failed."));
        auto* hint = panel.findChild<QLabel*>(QStringLiteral("transcribe_panel_hint"));
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.hint));
        auto* dismiss = panel.findChild<QPushButton*>(QStringLiteral("transcribe_panel_dismiss"));
        auto* retry = panel.findChild<QPushButton*>(QStringLiteral("transcribe_panel_retry"));
        ASSERT_TRUE(dismiss && retry);
        EXPECT_TRUE(dismiss->isVisibleTo(&panel));
        EXPECT_EQ(retry->isVisibleTo(&panel), c.retryName != nullptr) << c.hint;
        if (c.retryName) {
            EXPECT_EQ(retry->accessibleName(), QString::fromUtf8(c.retryName));
            retry->click();
            EXPECT_EQ(retries, 1);
        }
        scheduler.advanceSeconds(60);
        EXPECT_EQ(cancels, 0) << "a failure closed by itself";
        dismiss->click();
        EXPECT_EQ(cancels, 1);
        panel.shutDown();
    }
}
