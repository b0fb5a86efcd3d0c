// The sample-collector panel on a real X server with openbox: it appears at the top right of the
// screen without taking the focus; clicking its Capture button files the selection of another
// program's text field while that program stays the active window with its focus and its
// selection (a key typed afterwards replaces the selected text there); Finish and Done hand the
// new style back and close the panel.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "model/WorkspaceManager.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/store/ModelContainer.h"
#include "platform/windows/DisplaySession.h"
#include "styles/StyleSampleCollectorCoordinator.h"
#include "styles/StyleStore.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "ui/styles/PWStyleSampleCollectorPanel.h"
#include "ui/styles/StyleSampleCollectorPanelView.h"

#include "support/X11WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// Controls are looked up on the page shown now: replaced pages go only when the event loop
// deletes them.
bool click(QWidget* control) {
    const QPoint centre = control->mapToGlobal(control->rect().center());
    return xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                    "click", "1"}) == 0;
}

PWStyleSampleCollectorPanel* shownPanel() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* panel = qobject_cast<PWStyleSampleCollectorPanel*>(top);
            panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

void saveShot(const QString& name) {
    QDir().mkpath(PENWICK_STYLES_SCREENS);
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(PENWICK_STYLES_SCREENS "/") + name + QStringLiteral(".png"));
}

class StyleCollectorPanelX11Test : public WindowManagedSuite<> {
protected:
    void SetUp() override {
        ASSERT_TRUE(windowManager().isRunning()) << "openbox did not start";
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, scheduler);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
        helper = std::make_unique<OtherApplication>(PENWICK_TEXT_FIELD_HELPER, QStringList{});
        ASSERT_NE(helper->windowId(), 0u);
        ASSERT_TRUE(
            bringToFront(*platform.frontmost, quint32(helper->windowId()), helper->processId()));
        xdotool({"mousemove", "2", "2"});
    }

    bool helperIsActive() {
        const auto front = platform.frontmost->frontmost();
        return front && front->windowId == quint32(helper->windowId());
    }

    LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    std::unique_ptr<OtherApplication> helper;
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
};

TEST_F(StyleCollectorPanelX11Test,
       CaptureLeavesTheActiveWindowFocusAndSelectionWithTheOtherProgram) {
    const QString text = QStringLiteral("Thanks so much for the quick reply!");
    ASSERT_EQ(helper->ask("set " + text), "ok");
    ASSERT_EQ(helper->ask(QStringLiteral("select 0 %1").arg(text.size())), "ok");

    auto store = std::make_shared<StyleStore>(StyleStore::Collaborators{
        container.mainContext(), std::nullopt, defaults, notifications, scheduler});
    StyleSampleCollectorState state;
    StyleSampleCollectorCoordinator::Collaborators c;
    c.captureSelection = [&] { return services->textCapture->captureSelectedText(); };
    c.store = store;
    c.frontmost = platform.frontmost.get();
    c.defaults = &defaults;
    c.makePanel = PWStyleSampleCollectorPanel::factory(scheduler);
    c.ownProcessId = QCoreApplication::applicationPid();
    StyleSampleCollectorCoordinator coordinator(std::move(c), state);
    std::vector<std::shared_ptr<Style>> result;
    bool completed = false;
    coordinator.onComplete = [&](const std::vector<std::shared_ptr<Style>>& styles) {
        result = styles;
        completed = true;
    };
    coordinator.start();

    PWStyleSampleCollectorPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = shownPanel()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return panel->windowOpacity() >= 1.0; }));
    // 16 pixels inside the top right corner of the pointer's screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->geometry().top(), area.top() + 16);
    EXPECT_EQ(panel->geometry().right(), area.right() - 16);
    EXPECT_TRUE(helperIsActive());
    saveShot(QStringLiteral("collector_1_shown"));

    // The accessibility hint shows in the panel; its close button puts it away for good,
    // without the panel taking the focus.
    state.setAutomationHintMessage(StyleSampleCollectorCoordinator::automationHintText());
    ASSERT_TRUE(waitUntil([&] {
        return panel->view()->page()->findChild<QToolButton*>(
                   QStringLiteral("collectSamples_automation_hint_dismiss")) != nullptr;
    }));
    saveShot(QStringLiteral("collector_1b_hint"));
    ASSERT_TRUE(click(panel->view()->page()->findChild<QToolButton*>(
        QStringLiteral("collectSamples_automation_hint_dismiss"))));
    ASSERT_TRUE(waitUntil([&] { return !state.automationHintMessage(); }));
    EXPECT_EQ(
        defaults.boolValue(QString::fromLatin1(StyleSampleCollectorCoordinator::HintDismissedKey)),
        true);
    EXPECT_TRUE(helperIsActive());

    auto* capture = panel->view()->page()->findChild<QPushButton*>(
        QStringLiteral("collectSamples_button_capture"));
    ASSERT_NE(capture, nullptr);
    ASSERT_TRUE(click(capture));
    ASSERT_TRUE(waitUntil([&] { return !state.samples().empty() || state.captureError(); }, 15000))
        << log.lines().join('\n').toStdString();
    ASSERT_EQ(state.samples().size(), 1u) << state.captureError().value_or("").toStdString();
    EXPECT_EQ(state.samples()[0].attributed.string(), text);
    EXPECT_TRUE(helperIsActive());
    ASSERT_TRUE(waitUntil([&] { return !state.isCapturing(); }));
    saveShot(QStringLiteral("collector_2_captured"));

    // The field still has the focus and the selection: a typed key replaces the selected text.
    ASSERT_EQ(xdotool({"type", "--delay", "30", "x"}), 0);
    EXPECT_TRUE(waitUntil([&] { return helper->ask("text") == "text x"; }))
        << helper->ask("text").toStdString();

    // Finish and Done: one new style, handed back; the panel closes.
    panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    auto* finish = panel->view()->page()->findChild<QPushButton*>(
        QStringLiteral("collectSamples_button_finish"));
    ASSERT_NE(finish, nullptr);
    ASSERT_TRUE(click(finish));
    ASSERT_TRUE(waitUntil(
        [&] { return state.phase().kind == StyleSampleCollectorState::Phase::Kind::success; }));
    panel = shownPanel();
    ASSERT_NE(panel, nullptr);
    QPushButton* done = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        done = panel->view()->page()->findChild<QPushButton*>(
            QStringLiteral("collectSamples_success_button_done"));
        return done && done->isVisible();
    }));
    saveShot(QStringLiteral("collector_3_saved"));
    EXPECT_TRUE(helperIsActive());
    ASSERT_TRUE(click(done));
    ASSERT_TRUE(waitUntil([&] { return completed; }));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0]->samples().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return shownPanel() == nullptr; }));
}

} // namespace
