// The transcription panel on a real X server with openbox: it shows over another program whose
// text field keeps the focus, its pill sits centred near the bottom, hovering expands it in
// place, its buttons work by click without taking the focus, its corners show the desktop, and a
// whole dictation started with Caps Lock runs through it into the other program.
#include "crossapp/CrossApplicationPlatform.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "kit/PWSpinnerView.h"
#include "platform/input/X11ActivationKeyTap.h"
#include "platform/windows/DisplaySession.h"
#include "support/CrossAppTestUtil.h"
#include "support/DictationRig.h"
#include "support/LogCapture.h"
#include "ui/dictation/PWTranscribePanel.h"

#include "support/X11Pointer.h"
#include "support/X11WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TranscribeStatus::Kind;

namespace {

QImage screenShot(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

void saveShot(PWTranscribePanel& panel, const QString& name) {
    QDir().mkpath(PENWICK_DICTATION_SCREENS);
    // Paint now, so the picture is of the current page rather than the last one drawn.
    panel.repaint();
    QCoreApplication::processEvents();
    screenShot(panel.frameGeometry().adjusted(-4, -4, 4, 4))
        .save(QStringLiteral(PENWICK_DICTATION_SCREENS "/") + name + QStringLiteral(".png"));
}

// Waits for the panel to come to rest (the re-fit animation ends).
bool settled(PWTranscribePanel& panel) {
    return waitUntil([&] { return !panel.isAnimating(); }) &&
           waitUntil([&] { return panel.windowOpacity() >= 1.0; });
}

class TranscribePanelX11Test : public DictationX11Suite {
protected:
    std::unique_ptr<PWTranscribePanel> makePanel(TranscribeState& state, bool screenReader) {
        auto panel = std::make_unique<PWTranscribePanel>(
            PWTranscribePanel::Options{scheduler, defaults,
                                       [screenReader] { return screenReader; }},
            state, std::nullopt);
        panel->showCentered(0.78);
        return panel;
    }
};

} // namespace

TEST_F(TranscribePanelX11Test, PillSitsLowAndCentredAndHoverExpandsItInPlace) {
    TranscribeState state(scheduler);
    state.setTotalDuration(7.4);
    auto panel = makePanel(state, false);
    ASSERT_TRUE(settled(*panel));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect pill = panel->geometry();
    EXPECT_EQ(pill.width(), 180);
    EXPECT_EQ(pill.x(), screen.x() + (screen.width() - 180) / 2);
    EXPECT_NEAR(pill.y(), screen.y() + 0.78 * screen.height(), 1);
    EXPECT_TRUE(helperHasFocus());
    saveShot(*panel, QStringLiteral("pill-recording"));

    // The rounded corner lets the desktop through: the corner pixel matches the desktop beside it.
    const QImage around = screenShot(pill.adjusted(-4, -4, 4, 4));
    EXPECT_EQ(around.pixel(4, 4), around.pixel(1, 1));
    EXPECT_EQ(around.pixel(4 + 5, 4 + pill.height() / 2), qRgb(255, 255, 255));

    // Resting the pointer on it expands it to the page, top edge kept.
    const QPoint centre = pill.center();
    ASSERT_EQ(xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->model().isMinimized(); }));
    // The pill fades out over the arriving page while the window grows.
    EXPECT_TRUE(panel->view().isCrossFading());
    ASSERT_TRUE(settled(*panel));
    ASSERT_TRUE(waitUntil([&] { return !panel->view().isCrossFading(); }));
    EXPECT_EQ(panel->geometry().width(), 380);
    EXPECT_EQ(panel->geometry().y(), pill.y());
    EXPECT_TRUE(helperHasFocus());
    saveShot(*panel, QStringLiteral("page-recording"));

    // Leaving collapses it again.
    ASSERT_EQ(xdotool({"mousemove", "2", "2"}), 0);
    ASSERT_TRUE(waitUntil([&] { return panel->model().isMinimized(); }));
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().width(), 180);
}

TEST_F(TranscribePanelX11Test, EachPageAndPillIsDrawnAndButtonsWorkWithoutTheFocus) {
    TranscribeState state(scheduler);
    int stops = 0, cancels = 0, retries = 0;
    state.setOnStop([&](PWDictationStopMethod m) {
        EXPECT_EQ(m, PWDictationStopMethod::stopButton);
        ++stops;
    });
    state.setOnCancel([&](PWDictationDismissMethod m) {
        EXPECT_EQ(m, PWDictationDismissMethod::closeButton);
        ++cancels;
    });
    state.setOnRetry([&] { ++retries; });
    state.setTotalDuration(12.6);

    // The pills, minimized.
    {
        auto pill = makePanel(state, false);
        const std::pair<TranscribeStatus, const char*> pills[] = {
            {TranscribeStatus::of(Kind::transcribing), "pill-transcribing"},
            {TranscribeStatus::of(Kind::retrieving), "pill-retrieving"},
            {TranscribeStatus::of(Kind::composing), "pill-composing"},
            {TranscribeStatus::of(Kind::copied), "pill-done"},
        };
        for (const auto& [status, name] : pills) {
            state.setStatus(status);
            ASSERT_TRUE(settled(*pill));
            EXPECT_EQ(pill->geometry().width(), 180) << name;
            saveShot(*pill, QString::fromUtf8(name));
        }
        // A failure opens the page by itself, its reason in sight without hovering.
        state.setStatus(TranscribeStatus::failed(QStringLiteral("No speech was detected.")));
        ASSERT_TRUE(settled(*pill));
        EXPECT_EQ(pill->geometry().width(), 380);
        auto* reason = pill->findChild<QLabel*>(QStringLiteral("transcribe_panel_failure"));
        ASSERT_TRUE(reason && reason->isVisible());
        saveShot(*pill, QStringLiteral("failed-unhovered"));
    }

    // The pages, with the screen reader on (never minimized).
    state.setStatus(TranscribeStatus::of(Kind::recording));
    auto panel = makePanel(state, true);
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().width(), 380);
    const int top = panel->geometry().y();

    ASSERT_TRUE(clickOn(panel->findChild<QToolButton*>(QStringLiteral("transcribe_panel_stop"))));
    ASSERT_TRUE(waitUntil([&] { return stops == 1; }));

    const std::pair<TranscribeStatus, const char*> pages[] = {
        {TranscribeStatus::of(Kind::transcribing), "page-transcribing"},
        {TranscribeStatus::of(Kind::retrieving), "page-retrieving"},
        {TranscribeStatus::of(Kind::composing), "page-composing"},
        {TranscribeStatus::of(Kind::copied), "page-done"},
        {TranscribeStatus::of(Kind::permissionRequired), "page-permission"},
        {TranscribeStatus::failed(QStringLiteral("We couldn't hear anything. Check your "
                                                 "microphone and try again.")),
         "page-failed"},
        {TranscribeStatus::of(Kind::aiConsentRequired), "page-consent"},
    };
    for (const auto& [status, name] : pages) {
        state.setStatus(status);
        ASSERT_TRUE(settled(*panel));
        EXPECT_EQ(panel->geometry().y(), top) << name;
        // Work under way turns a spinner; a finished or stopped status shows none.
        int spinning = 0;
        for (PWSpinnerView* spinner : panel->findChildren<PWSpinnerView*>())
            spinning += spinner->isVisible() && spinner->isRotating() ? 1 : 0;
        const bool working = status.is(Kind::transcribing) || status.is(Kind::retrieving) ||
                             status.is(Kind::composing);
        EXPECT_EQ(spinning, working ? 1 : 0) << name;
        EXPECT_EQ(panel->geometry().width(), status.is(Kind::aiConsentRequired) ? 420 : 380);
        saveShot(*panel, QString::fromUtf8(name));
    }

    // A failure that can compose again offers Retry.
    state.setReplyTranscriptSnapshot(QStringLiteral("kept"));
    state.setStatus(TranscribeStatus::failed(QStringLiteral("Compose failed")));
    ASSERT_TRUE(settled(*panel));
    saveShot(*panel, QStringLiteral("page-failed-retry"));
    auto* retry = panel->findChild<QPushButton*>(QStringLiteral("transcribe_panel_retry"));
    ASSERT_TRUE(retry && retry->isVisible());
    ASSERT_TRUE(clickOn(retry));
    ASSERT_TRUE(waitUntil([&] { return retries == 1; }));

    ASSERT_TRUE(clickOn(panel->findChild<QToolButton*>(QStringLiteral("transcribe_panel_close"))));
    ASSERT_TRUE(waitUntil([&] { return cancels == 1; }));

    auto* styled =
        panel->findChild<QToolButton*>(QStringLiteral("transcriptionPanel_modeSwitcher_styled"));
    ASSERT_TRUE(clickOn(styled));
    ASSERT_TRUE(waitUntil([&] { return state.mode() == PWTranscriptionMode::styled; }));
    EXPECT_EQ(defaults.stringValue(kTranscriptionPanelModeKey), QStringLiteral("styled"));

    // Every click left the focus, and the typing, with the other program.
    EXPECT_TRUE(helperHasFocus());
    ASSERT_EQ(xdotool({"type", "--delay", "20", "abc"}), 0);
    EXPECT_TRUE(waitUntil([&] { return helper->ask("text").endsWith("abc"); }))
        << helper->ask("text").toStdString();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(retries, 1);
}

TEST_F(TranscribePanelX11Test, AFailureKnownBeforeThePanelShowsIsReadInFull) {
    // Dictation refused at once (nothing can transcribe): the panel opens on the failure, and
    // every line of its reason fits, the Dismiss button below it.
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::failed(QStringLiteral(
        "AI is not set up. Choose an AI provider in Settings → Tools → AI provider, or start "
        "Penwick with PENWICK_AI_BASE_URL and PENWICK_AI_MODEL set (for example to a local "
        "Ollama server).")));
    auto panel = makePanel(state, false);
    ASSERT_TRUE(settled(*panel));
    auto* reason = panel->findChild<QLabel*>(QStringLiteral("transcribe_panel_failure"));
    ASSERT_TRUE(reason && reason->isVisible());
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
    auto* dismiss = panel->findChild<QPushButton*>(QStringLiteral("transcribe_panel_dismiss"));
    ASSERT_TRUE(dismiss && dismiss->isVisible());
    EXPECT_GE(dismiss->height(), dismiss->sizeHint().height());
    EXPECT_TRUE(
        panel->rect().contains(QRect(dismiss->mapTo(panel.get(), QPoint(0, 0)), dismiss->size())));
    saveShot(*panel, QStringLiteral("page-failed-at-once"));
}

TEST_F(TranscribePanelX11Test, APageThatWouldRunOffTheBottomIsPushedUp) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TranscribeState state(scheduler);
    state.setStatus(TranscribeStatus::of(Kind::transcribing));
    auto panel = std::make_unique<PWTranscribePanel>(
        PWTranscribePanel::Options{scheduler, defaults, [] { return true; }}, state, std::nullopt);
    panel->showCentered(0.97);
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().bottom() + 1, screen.bottom() + 1 - 8);
    // Growing keeps the bottom margin.
    state.setStatus(TranscribeStatus::failed(QStringLiteral(
        "The transcription service did not answer in time. Check the network connection and try "
        "again in a moment.")));
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().bottom() + 1, screen.bottom() + 1 - 8);
    EXPECT_TRUE(log.contains("transcribe panel bottom-clamped"));
    EXPECT_TRUE(helperHasFocus());
}

namespace {

// The dictation front end as the program builds it, over a loopback AI gateway and generated
// audio, with the panel factory the program hands in.
class DictationThroughPanelX11Test : public TranscribePanelX11Test {
protected:
    void SetUp() override {
        DictationX11Suite::SetUp();
        if (HasFatalFailure())
            return;
        rig.build(platform, QStringLiteral("Dictated words"),
                  {transcribePanelFactory({scheduler, defaults, [] { return false; }})},
                  std::make_unique<X11ActivationKeyTap>());
        quick = rig.quick();
        ASSERT_TRUE(rig.startCapsLockDictation());
    }
    void TearDown() override { rig.stop(); }

    static PWTranscribePanel* shownPanel() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<PWTranscribePanel*>(w); panel && panel->isVisible())
                return panel;
        return nullptr;
    }

    DictationRig rig{scheduler, defaults};
    GeneratedAudioInput& input = rig.input;
    AudioCaptureService& capture = rig.capture;
    QuickDictationCoordinator* quick = nullptr;
};

} // namespace

TEST_F(DictationThroughPanelX11Test, CapsLockShowsThePanelWhileTheOtherProgramKeepsTheFocus) {
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; }));
    PWTranscribePanel* panel = shownPanel();
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().width(), 180);
    EXPECT_TRUE(helperHasFocus());
    input.deliverFrames(16000, 4096);
    ASSERT_TRUE(waitUntil([&] { return capture.peakAmplitude() > 0.05F; }));
    saveShot(*panel, QStringLiteral("session-pill-recording"));

    // The stop button on the expanded page ends the recording; the words land in the field.
    const QPoint centre = panel->geometry().center();
    ASSERT_EQ(xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y())}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->model().isMinimized(); }));
    ASSERT_TRUE(settled(*panel));
    saveShot(*panel, QStringLiteral("session-page-recording"));
    ASSERT_TRUE(clickOn(panel->findChild<QToolButton*>(QStringLiteral("transcribe_panel_stop"))));
    ASSERT_TRUE(waitUntil([&] { return helper->ask("text") == "text Dictated words"; }, 20000))
        << helper->ask("text").toStdString();
    EXPECT_TRUE(helperHasFocus());
    ASSERT_TRUE(waitUntil([&] { return shownPanel() == nullptr; }));

    // The close button cancels the next session from inside its own click.
    ASSERT_EQ(xdotool({"mousemove", "2", "2"}), 0);
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr && quick->isActive(); }));
    panel = shownPanel();
    ASSERT_TRUE(settled(*panel));
    const QPoint pill = panel->geometry().center();
    ASSERT_EQ(xdotool({"mousemove", QString::number(pill.x()), QString::number(pill.y())}), 0);
    ASSERT_TRUE(waitUntil([&] { return !panel->model().isMinimized(); }));
    ASSERT_TRUE(settled(*panel));
    ASSERT_TRUE(clickOn(panel->findChild<QToolButton*>(QStringLiteral("transcribe_panel_close"))));
    ASSERT_TRUE(waitUntil([&] { return !quick->isActive() && shownPanel() == nullptr; }));
    EXPECT_TRUE(log.contains("Transcribe tool cancelled {method=close_button}"));
    EXPECT_TRUE(helperHasFocus());
    EXPECT_EQ(helper->ask("text"), "text Dictated words");
}
