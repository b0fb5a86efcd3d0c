// Voice mode on a real X server with openbox, over another program's text field: its panel takes
// the focus, Return stops and then inserts exactly the transcript, a click elsewhere keeps a
// finished transcript, Escape on a failure closes it once with the dimming lifted, and both
// dictation panels stay in sight on every desktop.
#include "crossapp/CrossApplicationPlatform.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/windows/DisplaySession.h"
#include "platform/windows/X11AllDesktops.h"
#include "support/CrossAppTestUtil.h"
#include "support/DictationRig.h"
#include "support/LogCapture.h"
#include "ui/dictation/PWTranscribePanel.h"
#include "ui/dictation/PWVoiceModePanel.h"

#include "support/X11Pointer.h"
#include "support/X11WindowManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace penwick;
using namespace penwick::test;

namespace {

void saveShot(QWidget& window, const QString& name) {
    QDir().mkpath(PENWICK_DICTATION_SCREENS);
    window.repaint();
    QCoreApplication::processEvents();
    const QRect area = window.frameGeometry().adjusted(-4, -4, 4, 4);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(QStringLiteral(PENWICK_DICTATION_SCREENS "/") + name + QStringLiteral(".png"));
}

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Whether the server shows the window (openbox unmaps what belongs to another desktop).
bool viewable(quint32 window) {
    xcb_connection_t* c = connection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return shown;
}

// The window openbox framed around `window`'s client, or the window itself.
quint32 frameOf(quint32 window) {
    xcb_connection_t* c = connection();
    quint32 current = window;
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (!tree)
            return current;
        const quint32 parent = tree->parent;
        const quint32 root = tree->root;
        std::free(tree);
        if (parent == root || parent == 0)
            return current;
        current = parent;
    }
    return current;
}

class RecordingDimming final : public DimmingWindows {
public:
    bool shown = false;
    int shows = 0;
    int dismissals = 0;
    void showAll() override {
        shown = true;
        ++shows;
    }
    void dismissAll() override {
        if (shown)
            ++dismissals;
        shown = false;
    }
};

class VoiceModeX11Test : public DictationX11Suite {
protected:
    void SetUp() override {
        DictationX11Suite::SetUp();
        if (HasFatalFailure())
            return;
        rig.build(
            platform, QStringLiteral("Spoken  words,\nexactly"),
            {{}, voiceModePanelFactory({scheduler, platform.frontmost.get(), &dimming}), &dimming});
        voice = rig.voice();
    }
    void TearDown() override { rig.stop(); }

    bool panelHasFocus(QWidget* panel) {
        const auto front = platform.frontmost->frontmost();
        return front && front->processId == QCoreApplication::applicationPid() &&
               panel->isActiveWindow();
    }
    static PWVoiceModePanel* shownPanel() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<PWVoiceModePanel*>(w); panel && panel->isVisible())
                return panel;
        return nullptr;
    }
    // Where the other program's window is on screen.
    QRect otherProgram() {
        xcb_connection_t* c = connection();
        auto* geometry = xcb_get_geometry_reply(
            c, xcb_get_geometry(c, frameOf(quint32(helper->windowId()))), nullptr);
        QRect r =
            geometry ? QRect(geometry->x, geometry->y, geometry->width, geometry->height) : QRect();
        std::free(geometry);
        return r;
    }
    static bool settled(PWVoiceModePanel& panel) {
        return waitUntil([&] { return !panel.isAnimating() && panel.windowOpacity() >= 1.0; });
    }
    void record() {
        input.deliverFrames(16000, 4096);
        ASSERT_TRUE(waitUntil([&] { return capture.peakAmplitude() > 0.05F; }));
    }

    RecordingDimming dimming;
    DictationRig rig{scheduler, defaults};
    LoopbackBackend& backend = rig.backend;
    GeneratedAudioInput& input = rig.input;
    AudioCaptureService& capture = rig.capture;
    VoiceModeCoordinator* voice = nullptr;
};

} // namespace

TEST_F(VoiceModeX11Test, ReturnStopsThenInsertsExactlyTheTranscriptAndAClickElsewhereKeepsIt) {
    voice->activate();
    ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; }));
    PWVoiceModePanel* panel = shownPanel();
    ASSERT_TRUE(settled(*panel)) << "opacity " << panel->windowOpacity() << " animating "
                                 << panel->isAnimating() << " visible " << panel->isVisible()
                                 << "\n"
                                 << log.lines().join(QLatin1Char('\n')).toStdString();
    // The panel takes the focus, centred 45 % down the screen.
    ASSERT_TRUE(waitUntil([&] { return panelHasFocus(panel); }))
        << "other program in front: " << helperHasFocus() << "\n"
        << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dimming.shown);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry().width(), 280);
    EXPECT_EQ(panel->geometry().x(), screen.x() + (screen.width() - 280) / 2);
    EXPECT_NEAR(panel->geometry().y(), screen.y() + 0.45 * screen.height(), 1);
    record();
    ASSERT_TRUE(waitUntil([&] {
        auto* timer = panel->findChild<QLabel*>(QStringLiteral("voiceMode_text_timer"));
        return timer && timer->text() != QLatin1String("0:00");
    }));
    saveShot(*panel, QStringLiteral("voice-recording"));

    // Return stops and transcribes; the card grows downward from the same top edge.
    const int top = panel->geometry().y();
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil(
        [&] {
            return voice->state() &&
                   voice->state()->status().kind == VoiceModeStatus::Kind::stopped;
        },
        20000));
    ASSERT_TRUE(settled(*panel));
    EXPECT_EQ(panel->geometry().y(), top);
    EXPECT_EQ(panel->geometry().width(), 280);
    saveShot(*panel, QStringLiteral("voice-transcribed"));

    // A click into the other program leaves the finished transcript where it is.
    ASSERT_TRUE(clickAt(otherProgram().center()));
    ASSERT_TRUE(waitUntil([&] { return helperHasFocus(); }));
    ASSERT_TRUE(waitUntil([&] { return !panel->isActiveWindow(); }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(voice->isActive());
    EXPECT_TRUE(dimming.shown);

    // Back on the panel, Return inserts exactly the transcript and gives the focus back.
    ASSERT_TRUE(
        clickOn(panel->findChild<QLabel*>(QStringLiteral("voiceMode_text_transcribedResult"))));
    ASSERT_TRUE(waitUntil([&] { return panelHasFocus(panel); }));
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !voice->isActive() && shownPanel() == nullptr; }));
    EXPECT_EQ(QApplication::clipboard()->text(), "Spoken  words,\nexactly");
    EXPECT_FALSE(dimming.shown);
    EXPECT_EQ(dimming.dismissals, 1);
}

TEST_F(VoiceModeX11Test, EscapeOnAFailureClosesVoiceModeOnceWithTheDimmingLifted) {
    backend.answerWith(QString());
    voice->activate();
    ASSERT_TRUE(waitUntil([&] { return shownPanel() != nullptr; }));
    PWVoiceModePanel* panel = shownPanel();
    ASSERT_TRUE(waitUntil([&] { return panelHasFocus(panel); }));
    record();
    ASSERT_TRUE(
        clickOn(panel->findChild<QPushButton*>(QStringLiteral("voiceMode_button_stop_recording"))));
    ASSERT_TRUE(waitUntil(
        [&] {
            return voice->state() && voice->state()->status().kind == VoiceModeStatus::Kind::failed;
        },
        20000));
    ASSERT_TRUE(settled(*panel));
    saveShot(*panel, QStringLiteral("voice-failed"));
    ASSERT_TRUE(waitUntil([&] { return panelHasFocus(panel); }));
    // The recording is kept for Retry: a click into the other program leaves it in place.
    ASSERT_TRUE(voice->state()->hasKeptRecording());
    ASSERT_TRUE(clickAt(otherProgram().center()));
    ASSERT_TRUE(waitUntil([&] { return helperHasFocus(); }));
    ASSERT_TRUE(waitUntil([&] { return !panel->isActiveWindow(); }));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(voice->isActive());
    ASSERT_TRUE(clickOn(panel->findChild<QLabel*>(QStringLiteral("voiceMode_text_failure"))));
    ASSERT_TRUE(waitUntil([&] { return panelHasFocus(panel); }));

    const int before = log.count(QStringLiteral("Voice mode cancelled"));
    ASSERT_EQ(xdotool({"key", "Escape"}), 0);
    // A second Escape during the fade changes nothing.
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitUntil([&] { return !voice->isActive() && shownPanel() == nullptr; }));
    EXPECT_EQ(log.count(QStringLiteral("Voice mode cancelled")) - before, 1);
    EXPECT_FALSE(dimming.shown);
    EXPECT_EQ(dimming.shows, 1);
    EXPECT_EQ(dimming.dismissals, 1);
    ASSERT_TRUE(waitUntil([&] { return helperHasFocus(); }));
}

TEST_F(VoiceModeX11Test, ThePermissionPageAndLiveTextAreDrawn) {
    VoiceModeState state;
    state.setStatus(VoiceModeStatus::permissionDenied());
    PWVoiceModePanel permission({scheduler, platform.frontmost.get(), nullptr}, state, [] {});
    permission.showCentered(0.45);
    ASSERT_TRUE(settled(permission));
    saveShot(permission, QStringLiteral("voice-permission"));
    permission.shutDown();

    VoiceModeState live;
    live.setAmplitude(0.6F);
    live.setDuration(75.4);
    PWVoiceModePanel streaming({scheduler, platform.frontmost.get(), nullptr}, live, [] {});
    streaming.showCentered(0.45);
    ASSERT_TRUE(settled(streaming));
    const int bare = streaming.height();
    live.setLiveText(QStringLiteral("So the plan for next week is to finish the draft"));
    ASSERT_TRUE(waitUntil([&] { return streaming.height() > bare && !streaming.isAnimating(); }));
    saveShot(streaming, QStringLiteral("voice-live-text"));
    streaming.shutDown();
}

TEST_F(VoiceModeX11Test, BothDictationPanelsStayInSightOnEveryDesktop) {
    ASSERT_EQ(xdotool({"set_num_desktops", "2"}), 0);
    ASSERT_TRUE(waitUntil([] {
        QProcess p;
        p.start(QStringLiteral("xprop"), {"-root", "_NET_NUMBER_OF_DESKTOPS"});
        p.waitForFinished(5000);
        return p.readAllStandardOutput().trimmed().endsWith("= 2");
    }));

    VoiceModeState voiceState;
    PWVoiceModePanel voicePanel({scheduler, platform.frontmost.get(), nullptr}, voiceState, [] {});
    voicePanel.showCentered(0.45);
    TranscribeState transcribeState(scheduler);
    PWTranscribePanel transcribePanel({scheduler, defaults, [] { return false; }}, transcribeState,
                                      std::nullopt);
    transcribePanel.showCentered(0.78);
    const quint32 voiceWindow = quint32(voicePanel.winId());
    const quint32 transcribeWindow = quint32(transcribePanel.winId());
    ASSERT_TRUE(waitUntil([&] { return viewable(voiceWindow) && viewable(transcribeWindow); }));
    EXPECT_EQ(windowDesktop(connection(), voiceWindow), std::optional<quint32>(kAllDesktops));
    EXPECT_EQ(windowDesktop(connection(), transcribeWindow), std::optional<quint32>(kAllDesktops));

    // On the second desktop the other program is gone from sight; the panels are not.
    ASSERT_EQ(xdotool({"set_desktop", "1"}), 0);
    ASSERT_TRUE(waitUntil([&] { return !viewable(frameOf(quint32(helper->windowId()))); }));
    EXPECT_TRUE(viewable(frameOf(voiceWindow)));
    EXPECT_TRUE(viewable(frameOf(transcribeWindow)));

    xdotool({"set_desktop", "0"});
    voicePanel.shutDown();
    transcribePanel.shutDown();
    transcribePanel.hide();
    xdotool({"set_num_desktops", "1"});
}
