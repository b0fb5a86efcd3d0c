// A sample collection on a real X server (Xvfb): another program's window holds a selection, the
// Capture button of a collector panel that takes no focus is clicked with xdotool, and the
// selection is filed under that program's id while it stays the frontmost application. Finishing
// names the new style through a stand-in for the AI service, after the user renamed it.

#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/NotificationCenter.h"
#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "kit/PWFloatingPanelBase.h"
#include "model/WorkspaceManager.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/store/ModelContainer.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "styles/StyleNamingQueue.h"
#include "styles/StyleSampleCollectorCoordinator.h"
#include "styles/StyleStore.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "support/X11WindowManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <coroutine>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

// A collector panel as the styles screens show it: the kit's floating panel that never takes the
// keyboard focus, with the Capture button wired to the state.
class NonActivatingPanel final : public StyleCollectorPanel {
public:
    NonActivatingPanel(StyleSampleCollectorState& state, Scheduler& scheduler)
        : m_window(
              {scheduler, Log::Category::helperWick, PWFloatingPanelBase::Focus::neverTakesFocus}) {
        auto* layout = new QVBoxLayout(&m_window);
        capture = new QPushButton(QStringLiteral("Capture"));
        capture->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(capture);
        QObject::connect(capture, &QPushButton::clicked, capture,
                         [&state] { StyleSampleCollectorState::invoke(state.onCapture); });
    }
    void showNearTopRight(int margin) override {
        m_window.adjustSize();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        m_window.moveTo(QPoint(area.right() - margin - m_window.width(), area.top() + margin));
        m_window.present();
    }
    void dismissPanel() override { m_window.orderOut(); }

    QPushButton* capture = nullptr;

private:
    PWFloatingPanelBase m_window;
};

class StyleCollectorX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = DisplaySession::current();
        ASSERT_TRUE(session.allowsCrossApplicationInput()) << session.name().toStdString();
        platform = CrossApplicationPlatform::create(session, scheduler);
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
    }

    test::LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    NotificationCenter notifications;
    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform;
    std::unique_ptr<ExpansionServices> services;
    ModelContainer container{WorkspaceManager::modelSchema(), ModelConfiguration::inMemory()};
};

TEST_F(StyleCollectorX11Test, CaptureClickedInTheFloatingPanelTakesTheFrontProgramsSelection) {
    OtherApplication field(PENWICK_TEXT_FIELD_HELPER, {});
    ASSERT_NE(field.windowId(), 0u);
    ASSERT_TRUE(test::bringToFront(*platform.frontmost, quint32(field.windowId())));
    ASSERT_EQ(field.ask("set Thanks so much for the quick reply!"), "ok");
    ASSERT_EQ(field.ask("select 0 35"), "ok");
    const auto before = platform.frontmost->frontmost();
    ASSERT_TRUE(before);

    auto store = std::make_shared<StyleStore>(StyleStore::Collaborators{
        container.mainContext(), std::nullopt, defaults, notifications, scheduler});
    // The AI service stand-in answers when the test lets it.
    std::coroutine_handle<> waiting;
    bool answered = false;
    StyleNamingQueue naming(
        [&](QStringList) -> Task<QString> {
            struct Gate {
                std::coroutine_handle<>* slot;
                bool await_ready() const { return false; }
                void await_suspend(std::coroutine_handle<> h) { *slot = h; }
                void await_resume() const {}
            };
            Gate gate{&waiting};
            co_await gate;
            answered = true;
            co_return QStringLiteral("Grateful Replies");
        },
        scheduler);
    InMemoryBrowserTabReader reader;
    BrowserTabDetector detector(*platform.frontmost, reader, scheduler);
    StyleSampleCollectorState state;
    NonActivatingPanel* panel = nullptr;
    StyleSampleCollectorCoordinator::Collaborators c;
    c.captureSelection = [&] { return services->textCapture->captureSelectedText(); };
    c.store = store;
    c.naming = &naming;
    c.frontmost = platform.frontmost.get();
    c.detectBrowserTab = [&](ApplicationIdentity app) { return detector.detect(std::move(app)); };
    c.warmUpAutomation = [&] { return detector.warmUpAutomation(); };
    c.defaults = &defaults;
    c.makePanel = [&](StyleSampleCollectorState& s) {
        auto made = std::make_unique<NonActivatingPanel>(s, scheduler);
        panel = made.get();
        return made;
    };
    c.ownProcessId = QCoreApplication::applicationPid();
    StyleSampleCollectorCoordinator coordinator(std::move(c), state);
    coordinator.start();
    ASSERT_TRUE(panel);
    // Clicked where the panel is once the window manager has placed and mapped it: until then
    // the X server may have it in a frame at 0,0, and until Qt hears where it reads the panel at
    // 0,0, and a click worked out from either misses it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->capture->window()));
    QString why;
    const std::optional<QPoint> centre = test::settledCentre(panel->capture, &why);
    ASSERT_TRUE(centre) << why.toStdString();
    ASSERT_EQ(test::xdotool({"mousemove", "--sync", QString::number(centre->x()),
                             QString::number(centre->y()), "click", "1"}),
              0);
    ASSERT_TRUE(waitUntil([&] { return !state.samples().empty() || state.captureError(); }, 15000))
        << log.lines().join('\n').toStdString();
    ASSERT_EQ(state.samples().size(), 1u) << state.captureError().value_or("").toStdString();
    EXPECT_EQ(state.samples()[0].bundleId, before->applicationId());
    EXPECT_EQ(state.samples()[0].attributed.string(), "Thanks so much for the quick reply!");
    // The panel took no focus: the other program is still in front.
    const auto after = platform.frontmost->frontmost();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->windowId, before->windowId);

    StyleSampleCollectorState::invoke(state.onFinish);
    ASSERT_EQ(state.phase(), StyleSampleCollectorState::Phase::success(1, 1));
    ASSERT_EQ(store->styles().size(), 1u);
    auto style = store->styles().front();
    EXPECT_EQ(style->name(), "Untitled");
    // The user names it while the AI is still thinking; their name stays.
    store->rename(style, QStringLiteral("My thanks"));
    ASSERT_TRUE(waitUntil([&] { return bool(waiting); }));
    std::exchange(waiting, nullptr).resume();
    ASSERT_TRUE(waitUntil([&] { return answered && naming.isIdle(); }));
    EXPECT_EQ(style->name(), "My thanks");
    coordinator.stop();
}

} // namespace
