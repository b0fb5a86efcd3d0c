// The transcription panel's content without a window manager: the program that gets the text is
// shown with its desktop file's icon, and the consent page names the configured AI host and
// links the privacy policy only when there is one.
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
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
        PWTranscribePanel panel({scheduler, defaults, [] { return true; }}, state, app, [] {});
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
            state, std::nullopt, [] {});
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

TEST(TranscribePanelView, EachReportedLevelIsOneBarHoweverOftenTheTimeChanges) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::of(Kind::recording));
    PWTranscribePanel panel({scheduler, defaults, [] { return false; }}, state, std::nullopt,
                            [] {});
    const float levels[] = {0.1F, 0.2F, 0.3F};
    double elapsed = 0;
    for (float level : levels) {
        state.setAmplitude(level);
        // The recorder writes the time with each level, and the mode can change meanwhile.
        state.setTotalDuration(elapsed += 0.05);
        state.setTotalDuration(elapsed += 0.01);
    }
    for (DictationWaveform* wave : panel.findChildren<DictationWaveform*>()) {
        const std::deque<float>& drawn = wave->levels();
        ASSERT_GE(drawn.size(), 3U);
        EXPECT_EQ(std::vector<float>(drawn.end() - 3, drawn.end()),
                  std::vector<float>(std::begin(levels), std::end(levels)));
    }
    // A level while not recording draws nothing.
    state.setStatus(TranscribeStatus::of(Kind::transcribing));
    state.setAmplitude(0.9F);
    for (DictationWaveform* wave : panel.findChildren<DictationWaveform*>())
        EXPECT_EQ(wave->levels().back(), 0.3F);
    panel.shutDown();
}
