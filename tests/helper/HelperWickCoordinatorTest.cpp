// The helper panel's coordinator on the virtual scheduler: the panel is a fake window over the
// real panel rules, the other application an in-memory frontmost window, paste and clipboard the
// in-memory seams. Sessions and their counting, the paste-back timelines, and what must never
// happen: a paste into a window that is not the one the panel was opened over, a late tool
// answer pasted after the panel went away, steps of one session acting on the next.
#include "helper/HelperTestSupport.h"

#include "ai/DraftReplyProcessor.h"
#include "ai/ReplyModeComposer.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "helper/FrontmostAppTracker.h"
#include "helper/HelperWickCoordinator.h"
#include "kit/core/FloatingPanelController.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/TaskTestUtil.h"
#include "templates/TemplateStore.h"

#include <QCoreApplication>

#include <coroutine>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

// A window that records what the panel rules ask of it; presenting it gives this program the
// focus, as the real panel does.
class FakeSurface final : public FloatingPanelSurface {
public:
    explicit FakeSurface(InMemoryFrontmostApplication* windows = nullptr) : m_windows(windows) {}

    QPoint cursor{300, 300};
    QList<Screen> screenList{{QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)}};
    int primary = 0;
    QSize size{560, 380};
    QPoint position;
    bool shown = false;
    bool key = false;
    int presents = 0;
    // The stamp of the input that asked for each presentation.
    QList<std::optional<quint32>> inputTimes;
    const FloatingPanelController* controller = nullptr;
    // Hiding gives the focus back to the window in front before, as a Wayland compositor does
    // (this program cannot activate a Wayland window itself).
    bool focusComesBack = false;

    QPoint cursorPosition() const override { return cursor; }
    QList<Screen> screens() const override { return screenList; }
    int primaryScreen() const override { return primary; }
    QSize panelSize() const override { return size; }
    void moveTo(const QPoint& topLeft) override { position = topLeft; }
    void setOpacity(double) override {}
    void animateOpacity(double, Duration) override {}
    void present() override {
        shown = true;
        key = true;
        ++presents;
        inputTimes.append(controller ? controller->inputTime() : std::nullopt);
        if (m_windows) {
            m_before = m_windows->frontmost();
            m_windows->setFrontmost(ApplicationIdentity{
                "penwick", "Penwick", {}, QCoreApplication::applicationPid(), 900});
        }
    }
    void orderOut() override {
        if (shown && focusComesBack && m_windows)
            m_windows->setFrontmost(m_before);
        shown = false;
        key = false;
    }
    bool isShown() const override { return shown; }
    bool isKey() const override { return key; }

private:
    InMemoryFrontmostApplication* m_windows;
    std::optional<ApplicationIdentity> m_before;
};

class FakePanel final : public QObject {
public:
    FakePanel(InMemoryFrontmostApplication* windows, Scheduler& scheduler)
        : surface(windows), controller(surface, scheduler, Log::Category::helperWick, this) {
        surface.controller = &controller;
    }
    FakeSurface surface;
    FloatingPanelController controller;
};

class FakeDimming final : public DimmingWindow {
public:
    bool shown = false;
    void showAll() override { shown = true; }
    void dismissAll() override { shown = false; }
};

// An answer the test hands over when it wants to: capture, grammar fix and translation wait here.
template <typename T> class Pending {
public:
    int calls = 0;
    bool hold = true;
    T answer{};
    std::optional<QString> failure;

    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    // A call still held when the test ends fails, so its caller's work ends too instead of
    // staying suspended for good.
    ~Pending() { failAll(); }

    void failAll() {
        hold = false;
        failure = QStringLiteral("The test ended.");
        while (!m_waiting.empty())
            release();
    }

    Task<T> wait() {
        ++calls;
        if (hold) {
            Waiter waiter{this};
            co_await waiter;
        }
        if (failure)
            throw Error(QStringLiteral("test"), 1, *failure);
        T copy = answer; // every call answers the same
        co_return copy;
    }
    void release() {
        if (!m_waiting.empty()) {
            auto handle = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            handle.resume();
        }
    }
    bool waiting() const { return !m_waiting.empty(); }

private:
    struct Waiter {
        Pending* owner;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { owner->m_waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    std::vector<std::coroutine_handle<>> m_waiting;
};

} // namespace

namespace penwick {
inline void PrintTo(const HelperWickToolStatus& status, std::ostream* out) {
    *out << "status " << int(status.kind) << " \"" << status.text.toStdString() << '"';
}
} // namespace penwick

namespace {

const ApplicationIdentity kTarget{"slack", "Slack", {}, 4242, 77};

class CoordinatorTest : public test::HelperTest {
public:
    // What a test leaves running ends while the coordinator and the services are still there:
    // held answers fail, then the paste waits run out their time.
    ~CoordinatorTest() override {
        capture.failAll();
        fix.failAll();
        translated.failAll();
        scheduler.advance(10s);
    }

    CoordinatorTest() {
        services = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, defaults, scheduler, codec, defaultHtmlConverters(), nullptr}));
        windows().addWindow(kTarget);
        windows().setFrontmost(kTarget);
        auto replies = collection("Replies", 0);
        invoice = add(replies, "Invoice reminder", {.usageCount = 3, .body = "Your invoice"});
        model = makeViewModel();
        store = std::make_shared<TemplateStore>(context(), std::nullopt, defaults, notifications);
        model->setTemplateStore(store);
        HelperWickCoordinator::Collaborators c{
            &windows(),
            QCoreApplication::applicationPid(),
            scheduler,
            defaults,
            notifications,
            [this](HelperWickViewModel&, const HelperWickCoordinator::PanelCallbacks& calls) {
                auto owned = std::make_unique<FakePanel>(&windows(), scheduler);
                owned->surface.focusComesBack = focusComesBack;
                panel = owned.get();
                callbacks = calls;
                ++panelsBuilt;
                FloatingPanelController* controller = &owned->controller;
                return HelperWickCoordinator::PanelParts{std::move(owned), controller};
            },
            &dimming,
            [this] { return trusted; },
            [this] { ++mainWindowShown; },
            {},
            [this](SoundFeedbackTool) { ++sounds; }};
        coordinator = std::make_unique<HelperWickCoordinator>(std::move(c), nullptr);
        coordinator->setViewModel(model.get());
        coordinator->pasteService = services->pasteService.get();
        coordinator->showCopiedToast = [this](const auto& app) {
            ++toasts;
            toastsFor.append(app);
        };
        coordinator->tellUser = [this](const QString& notice) { notices.append(notice); };
        coordinator->analyticsService =
            std::shared_ptr<AnalyticsService>(std::shared_ptr<void>(), &analytics.service);
        capture.hold = false;
        capture.answer = CapturedText{"teh invoice", {}, {}, {}, {}};
        coordinator->textCapture = [this](auto) { return capture.wait(); };
        fix.answer = AttributedText(QStringLiteral("the invoice"));
        coordinator->grammarFix = [this](AttributedText) { return fix.wait(); };
        translated.answer.attributedString = AttributedText(QStringLiteral("la factura"));
        translated.answer.plainText = QStringLiteral("la factura");
        coordinator->translation = [this](AttributedText, QString) { return translated.wait(); };
        didDismiss = notifications.observe(HelperWickCoordinator::DidDismissNotification,
                                           [this](const QVariant&) { ++didDismissPosts; });
    }

    InMemoryFrontmostApplication& windows() {
        return static_cast<InMemoryFrontmostApplication&>(*platform.frontmost);
    }
    RecordingKeyInjector& injector() {
        return static_cast<RecordingKeyInjector&>(*platform.injector);
    }
    InMemoryPasteboard& pasteboard() {
        return static_cast<InMemoryPasteboard&>(*platform.pasteboard);
    }
    int pastes() const {
        int count = 0;
        for (const auto& tap : static_cast<RecordingKeyInjector&>(*platform.injector).taps())
            count += tap.chord.virtualKey == int(VirtualKey::V) ? 1 : 0;
        return count;
    }
    bool targetInFront() {
        const auto front = windows().frontmost();
        return front && front->windowId == kTarget.windowId;
    }
    void open() {
        auto outcome = test::start(coordinator->toggle());
        ASSERT_TRUE(outcome->finished);
        ASSERT_TRUE(panel && panel->surface.shown);
    }
    QStringList dismissals() const {
        QStringList out;
        for (const auto& event : analytics.events())
            if (event.first == "HelperWick Dismissed")
                out << event.second->value("dismiss_method").toString();
        return out;
    }
    void escape() { panel->controller.handleEscape(); }
    void advance(Duration delta) { scheduler.advance(delta); }

    PlatformRichTextCodec codec;
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory();
    std::unique_ptr<ExpansionServices> services;
    std::shared_ptr<Template> invoice;
    std::shared_ptr<TemplateStore> store;
    std::unique_ptr<HelperWickViewModel> model;
    FakeDimming dimming;
    std::unique_ptr<HelperWickCoordinator> coordinator;
    FakePanel* panel = nullptr;
    HelperWickCoordinator::PanelCallbacks callbacks;
    int panelsBuilt = 0;
    bool trusted = true;
    bool focusComesBack = false;
    int mainWindowShown = 0;
    int sounds = 0;
    int didDismissPosts = 0;
    // "Copied! Press Ctrl+V to paste", told where no paste reached the application.
    int toasts = 0;
    QList<std::optional<ApplicationIdentity>> toastsFor;
    QStringList notices;
    ObserverHandle didDismiss;
    Pending<std::optional<CapturedText>> capture;
    Pending<AttributedText> fix;
    Pending<TranslationResult> translated;
};

// --- Opening.

TEST_F(CoordinatorTest, OpeningRemembersTheTargetFillsTheModelAndCentresThePanel) {
    open();
    ASSERT_TRUE(coordinator->appTracker().capturedApp());
    EXPECT_EQ(coordinator->appTracker().capturedApp()->windowId, kTarget.windowId);
    EXPECT_EQ(model->capturedText(), std::optional<QString>("teh invoice"));
    EXPECT_TRUE(dimming.shown);
    // Centred on the available area, its top 45 % of that height below the area's top.
    EXPECT_EQ(panel->surface.position, QPoint((1920 - 560) / 2, 30 + int(0.45 * 1050)));
    const QVariantMap opened = lastEvent("HelperWick Opened");
    EXPECT_EQ(opened.value("source_app").toString(), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(opened.value("captured_text_length").toInt(), 11);

    // The next opening reuses the panel and starts afresh.
    escape();
    scheduler.advance(150ms);
    model->setSearchText("inv");
    open();
    EXPECT_EQ(panelsBuilt, 1);
    EXPECT_EQ(model->searchText(), "");
}

TEST_F(CoordinatorTest, ATemplateDeletedUnannouncedIsGoneOnceThePanelShows) {
    open();
    escape();
    advance(150ms);
    context().remove(invoice);
    context().save();
    open();
    scheduler.runPending();
    for (const auto& item : model->allTemplates())
        EXPECT_NE(item, invoice);
}

// The panel never waits for the other program: it shows its templates at once, and the
// selection moves it to its tools when it comes, unless the user has begun meanwhile or the
// opening it was for is over.
TEST_F(CoordinatorTest, ThePanelShowsAtOnceAndTheSelectionFillsItIn) {
    capture.hold = true;
    open();
    EXPECT_EQ(capture.calls, 1);
    EXPECT_FALSE(model->capturedText());
    EXPECT_NE(model->activeSection(), HelperWickSection::tools);
    EXPECT_EQ(eventNames().count("HelperWick Opened"), 0) << "sent once the selection is known";
    capture.release();
    EXPECT_EQ(model->capturedText(), std::optional<QString>("teh invoice"));
    EXPECT_EQ(model->activeSection(), HelperWickSection::tools);
    EXPECT_EQ(lastEvent("HelperWick Opened").value("captured_text_length").toInt(), 11);

    // A search typed before the selection came stays the user's.
    escape();
    advance(150ms);
    open();
    model->setSearchText("inv");
    capture.release();
    EXPECT_FALSE(model->capturedText());
    EXPECT_FALSE(coordinator->capturedRichText());
    EXPECT_EQ(model->searchText(), "inv");

    // A capture still running when its opening is over is dropped, the next opening's is not.
    escape();
    advance(150ms);
    open();
    escape();
    advance(150ms);
    open();
    capture.release();
    EXPECT_FALSE(model->capturedText()) << "the first opening's answer";
    capture.release();
    EXPECT_EQ(model->capturedText(), std::optional<QString>("teh invoice"));
    EXPECT_EQ(eventNames().count("HelperWick Opened"), 4);
}

// --- The hotkey pressed twice: voice mode, over the application the panel was opened for.

TEST_F(CoordinatorTest, TheHotkeyPressedTwiceQuicklyStartsVoiceModeOverTheRememberedApplication) {
    std::vector<std::optional<ApplicationIdentity>> starts;
    coordinator->onDoubleTap = [&](std::optional<ApplicationIdentity> app) {
        starts.push_back(app);
    };
    struct Case {
        const char* name;
        Duration gap;
        bool voiceMode;
    };
    const Case cases[] = {{"0.2 s apart", 200ms, true},
                          {"just under 0.3 s", 299ms, true},
                          {"0.3 s apart", 300ms, false},
                          {"slow", 800ms, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        starts.clear();
        const int posts = didDismissPosts;
        auto first = test::start(coordinator->hotkeyPressed());
        ASSERT_TRUE(first->finished);
        ASSERT_TRUE(panel->surface.shown);
        scheduler.advance(c.gap);
        auto second = test::start(coordinator->hotkeyPressed());
        ASSERT_TRUE(second->finished);
        EXPECT_FALSE(panel->surface.shown);
        EXPECT_FALSE(dimming.shown);
        EXPECT_EQ(didDismissPosts, posts + 1);
        if (c.voiceMode) {
            ASSERT_EQ(starts.size(), 1U);
            ASSERT_TRUE(starts[0]);
            EXPECT_EQ(starts[0]->windowId, kTarget.windowId);
            // The focus stays for voice mode's panel: nothing is handed back to the target, even
            // after the fade a dismissal would run.
            scheduler.advance(1s);
            EXPECT_FALSE(targetInFront());
            windows().setFrontmost(kTarget);
        } else {
            EXPECT_TRUE(starts.empty());
            scheduler.advance(1s);
        }
    }
    // A third quick press after a double press starts a new pair: it toggles.
    auto one = test::start(coordinator->hotkeyPressed());
    scheduler.advance(100ms);
    auto two = test::start(coordinator->hotkeyPressed());
    scheduler.advance(100ms);
    starts.clear();
    auto three = test::start(coordinator->hotkeyPressed());
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(panel->surface.shown);
}

// A busy moment (the first press's opening) can hold the second press back: the gap the user
// made is the one between the presses' own stamps, where the display server gives them.
TEST_F(CoordinatorTest, TheGapBetweenTwoPressesIsTheirStampsNotWhenTheyWereHandled) {
    int voiceStarts = 0;
    coordinator->onDoubleTap = [&](std::optional<ApplicationIdentity>) { ++voiceStarts; };
    struct Case {
        const char* name;
        quint32 firstStamp;
        quint32 secondStamp;
        Duration handledApart;
        bool voiceMode;
    };
    const Case cases[] = {
        {"pressed 0.1 s apart, handled 0.8 s apart", 5000, 5100, 800ms, true},
        {"pressed 0.4 s apart, handled at once", 5000, 5400, 0ms, false},
        {"across the server clock's wrap", 0xFFFFFFC0u, 0x40u, 600ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        voiceStarts = 0;
        auto first = test::start(coordinator->hotkeyPressed(c.firstStamp));
        ASSERT_TRUE(first->finished);
        scheduler.advance(c.handledApart);
        auto second = test::start(coordinator->hotkeyPressed(c.secondStamp));
        ASSERT_TRUE(second->finished);
        EXPECT_EQ(voiceStarts, c.voiceMode ? 1 : 0);
        EXPECT_FALSE(panel->surface.shown);
        scheduler.advance(1s);
        windows().setFrontmost(kTarget);
    }
}

TEST_F(CoordinatorTest, ADoublePressDuringTheFirstOpeningShowsNoPanelAtAll) {
    int voiceStarts = 0;
    std::optional<ApplicationIdentity> returnTo;
    coordinator->onDoubleTap = [&](std::optional<ApplicationIdentity> app) {
        ++voiceStarts;
        returnTo = app;
    };
    capture.hold = true;
    auto first = test::start(coordinator->hotkeyPressed());
    scheduler.advance(100ms);
    auto second = test::start(coordinator->hotkeyPressed());
    EXPECT_EQ(voiceStarts, 1);
    ASSERT_TRUE(returnTo);
    EXPECT_EQ(returnTo->windowId, kTarget.windowId);
    capture.release();
    ASSERT_TRUE(first->finished);
    EXPECT_TRUE(!panel || !panel->surface.shown);
    EXPECT_FALSE(dimming.shown);
    EXPECT_FALSE(coordinator->isShowing());
    // The next press opens the panel as ever.
    scheduler.advance(1s);
    capture.hold = false;
    auto later = test::start(coordinator->hotkeyPressed());
    ASSERT_TRUE(later->finished);
    EXPECT_TRUE(panel && panel->surface.shown);
}

// The window manager is asked for the focus with the press's own stamp (no round trip for a fresh
// one); an opening no key asked for carries none.
TEST_F(CoordinatorTest, ThePanelAsksForTheFocusWithThePressStamp) {
    auto pressed = test::start(coordinator->hotkeyPressed(4321));
    ASSERT_TRUE(pressed->finished);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->surface.inputTimes, (QList<std::optional<quint32>>{4321}));
    EXPECT_EQ(panel->controller.inputTime(), std::nullopt);
    panel->controller.dismissPanel();
    scheduler.advance(1s);
    coordinator->statusItemTapped();
    scheduler.advance(10ms);
    ASSERT_EQ(panel->surface.inputTimes.size(), 2);
    EXPECT_EQ(panel->surface.inputTimes.at(1), std::nullopt);
}

TEST_F(CoordinatorTest, WithoutADoublePressActionEveryPressToggles) {
    auto first = test::start(coordinator->hotkeyPressed());
    EXPECT_TRUE(panel->surface.shown);
    scheduler.advance(100ms);
    auto second = test::start(coordinator->hotkeyPressed());
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_EQ(dismissals(), QStringList{"hotkey_toggle"});
}

TEST_F(CoordinatorTest, OverThisProgramNothingIsRememberedAndTheSwitchedOffHelperShowsTheWindow) {
    windows().setFrontmost(
        ApplicationIdentity{"penwick", "Penwick", {}, QCoreApplication::applicationPid(), 5});
    open();
    EXPECT_FALSE(coordinator->appTracker().capturedApp());
    escape();
    scheduler.advance(150ms);
    EXPECT_TRUE(log.contains("No previous app to restore — staying in Penwick"));

    defaults.setValue("helperWickEnabled", false);
    auto outcome = test::start(coordinator->toggle());
    EXPECT_EQ(mainWindowShown, 1);
    // This program's own window is never copied from, nor is anything when switched off.
    EXPECT_EQ(capture.calls, 0);
}

// With no AI provider set up the panel leads to its settings: it goes, the main window comes and
// is asked for Settings ▸ Tools ▸ AI provider.
TEST_F(CoordinatorTest, TheWayToTheAISettingsClosesThePanelAndOpensTheirTab) {
    QVariantList asked;
    const ObserverHandle settings =
        notifications.observe(HelperWickCoordinator::OpenSettingsNotification,
                              [&](const QVariant& object) { asked << object; });
    open();
    ASSERT_TRUE(callbacks.onOpenAISettings);
    callbacks.onOpenAISettings();
    scheduler.advance(150ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_EQ(mainWindowShown, 1);
    EXPECT_EQ(asked, QVariantList{QStringLiteral("tools/aiProvider")});
}

// --- Sessions: each way the panel goes away counts it once and gives the focus back.

// A window the user goes to meanwhile keeps the focus: the panel's fade gives it back only when
// the panel still had it.
TEST_F(CoordinatorTest, EachDismissalCountsTheSessionOnceAndGivesTheFocusBack) {
    const ApplicationIdentity elsewhere{"penwick", "Penwick", {}, 4343, 88};
    // Another window takes the keyboard focus (a click on it), as the panel's widget learns.
    const auto focusElsewhere = [elsewhere](CoordinatorTest& t) {
        t.windows().setFrontmost(elsewhere);
        t.panel->surface.key = false;
        t.panel->controller.handleResignedKey();
    };
    struct Case {
        const char* name;
        std::function<void(CoordinatorTest&)> dismiss;
        QString method;
        int didDismiss;
        bool givesFocusBack;
    };
    const std::vector<Case> cases = {
        {"hotkey again", [](CoordinatorTest& t) { test::start(t.coordinator->toggle()); },
         "hotkey_toggle", 1, true},
        {"escape", [](CoordinatorTest& t) { t.escape(); }, "lost_focus", 0, true},
        {"escape twice",
         [](CoordinatorTest& t) {
             t.escape();
             t.escape();
         },
         "lost_focus", 0, true},
        {"click elsewhere", focusElsewhere, "lost_focus", 0, false},
        {"escape, then a click elsewhere during the fade",
         [focusElsewhere](CoordinatorTest& t) {
             t.escape();
             t.advance(100ms);
             focusElsewhere(t);
         },
         "lost_focus", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        analytics.clear();
        didDismissPosts = 0;
        windows().setFrontmost(kTarget);
        open();
        scheduler.advance(2s);
        c.dismiss(*this);
        scheduler.advance(1s);
        EXPECT_EQ(dismissals(), QStringList{c.method});
        // Counted when the panel has gone: at once for the hotkey, after the fade otherwise.
        EXPECT_EQ(lastEvent("HelperWick Dismissed").value("duration_ms").toInt(),
                  c.method == "hotkey_toggle" ? 2000 : 2150);
        EXPECT_FALSE(panel->surface.shown);
        EXPECT_FALSE(dimming.shown);
        if (c.givesFocusBack)
            EXPECT_TRUE(targetInFront());
        else
            EXPECT_EQ(windows().frontmost()->windowId, elsewhere.windowId) << "focus taken back";
        EXPECT_EQ(didDismissPosts, c.didDismiss);
    }
}

TEST_F(CoordinatorTest, WhileAChoiceIsPutBackThePanelsOwnDismissalNeitherCountsNorRestores) {
    defaults.setValue("quickPasteBehavior", QStringLiteral("copy_only"));
    open();
    callbacks.onSelect(invoice);
    // A click elsewhere during the confirmation does not close the panel (preventDismiss).
    panel->surface.key = false;
    panel->controller.handleResignedKey();
    EXPECT_TRUE(panel->surface.shown);
    EXPECT_TRUE(dismissals().isEmpty());
    scheduler.advance(600ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_TRUE(targetInFront());
}

// --- Template paste-back.

TEST_F(CoordinatorTest, AutoPasteCopiesHidesAtPoint35AndPastesAtPoint5IntoTheConfirmedTarget) {
    open();
    callbacks.onSelect(invoice);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("Your invoice"));
    EXPECT_TRUE(model->showCopiedConfirmation());
    EXPECT_TRUE(coordinator->isHandlingSelection());
    EXPECT_EQ(invoice->usageCount(), 4);

    scheduler.advance(349ms);
    EXPECT_TRUE(panel->surface.shown);
    scheduler.advance(1ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_FALSE(model->showCopiedConfirmation());
    EXPECT_TRUE(targetInFront());
    EXPECT_EQ(pastes(), 0);

    scheduler.advance(150ms);
    EXPECT_EQ(pastes(), 1);
    EXPECT_FALSE(coordinator->isHandlingSelection());
    EXPECT_EQ(lastEvent("HelperWick Template Pasted").value("paste_method").toString(),
              "auto_paste");
    EXPECT_EQ(lastEvent("HelperWick Template Pasted").value("target_app").toString(),
              "com.tinyspeck.slackmacgap");

    // Pasted once the target itself fetched it; the template stays on the clipboard.
    EXPECT_FALSE(log.contains("Template pasted successfully into external app"));
    pasteboard().fetchAsManager(PasteboardType::Plain);
    scheduler.advance(PasteService::DefaultPasteLandingWait / 2);
    EXPECT_FALSE(log.contains("Template pasted successfully into external app"));
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 10ms);
    EXPECT_TRUE(log.contains("Template pasted successfully into external app"));
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("Your invoice"));

    // A target that never fetches is a failure, told to the user, and no success.
    log.clear();
    QStringList told;
    coordinator->pasteService->tellUser = [&](const QString& notice) { told.append(notice); };
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms + PasteService::DefaultPasteLandingWait);
    EXPECT_EQ(pastes(), 2);
    EXPECT_FALSE(log.contains("Template pasted successfully into external app"));
    EXPECT_TRUE(log.contains("Paste target did not fetch the content in time"));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("Your invoice"));
}

// Under XWayland an X11 program reads a Wayland clipboard once the compositor's bridge has taken
// it: the template's and a tool's paste key wait for that (what the bridge took before the copy
// is not it), at most X11SelectionWait; a new opening meanwhile gets no key.
TEST_F(CoordinatorTest, UnderXWaylandThePasteKeyWaitsForTheBridgeToTakeTheClipboard) {
    pasteboard().bridgeToX11();
    pasteboard().bridgeTakes(X11Selection::clipboard);
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms + 100ms);
    EXPECT_EQ(pastes(), 0);
    EXPECT_TRUE(coordinator->isHandlingSelection());
    pasteboard().bridgeTakes(X11Selection::clipboard);
    EXPECT_EQ(pastes(), 1);
    EXPECT_FALSE(coordinator->isHandlingSelection());
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 10ms);
    EXPECT_TRUE(log.contains("Template pasted successfully into external app"));

    open();
    model->activateFixGrammar();
    fix.hold = false;
    callbacks.onFixGrammarRequested();
    scheduler.advance(650ms);
    EXPECT_EQ(pastes(), 1);
    scheduler.advance(PasteService::X11SelectionWait);
    EXPECT_EQ(pastes(), 2) << "a bridge that never takes it costs the wait, no more";
    EXPECT_TRUE(log.contains("XWayland did not take the clipboard in time"));
    scheduler.advance(PasteService::DefaultPasteLandingWait);

    windows().setFrontmost(kTarget);
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    open();
    pasteboard().bridgeTakes(X11Selection::clipboard);
    scheduler.advance(PasteService::X11SelectionWait);
    EXPECT_EQ(pastes(), 2) << "no key for the panel opened meanwhile";
    EXPECT_TRUE(panel->surface.shown);
}

TEST_F(CoordinatorTest, NothingIsPastedUnlessTheRememberedWindowIsConfirmedInFront) {
    struct Case {
        const char* name;
        std::function<void(CoordinatorTest&)> arrange;
    };
    const std::vector<Case> cases = {
        {"opened over this program",
         [](CoordinatorTest& t) {
             t.windows().setFrontmost(ApplicationIdentity{
                 "penwick", "Penwick", {}, QCoreApplication::applicationPid(), 5});
         }},
        {"the window manager refuses",
         [](CoordinatorTest& t) { t.windows().setCanActivate(false); }},
        {"the target never comes back",
         [](CoordinatorTest& t) { t.windows().setActivationFollows(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows().setCanActivate(true);
        windows().setActivationFollows(true);
        windows().setFrontmost(kTarget);
        c.arrange(*this);
        const int before = pastes();
        const int told = toasts;
        open();
        callbacks.onSelect(invoice);
        scheduler.advance(2s);
        EXPECT_EQ(pastes(), before);
        EXPECT_EQ(toasts, told + 1) << "the user is told to paste by hand";
        EXPECT_FALSE(coordinator->isHandlingSelection());
        EXPECT_FALSE(panel->surface.shown);
        EXPECT_EQ(pasteboard().contents().string().value_or(QString()), "Your invoice")
            << "left on the clipboard";
    }
}

TEST_F(CoordinatorTest, ATargetSlowToComeBackIsWaitedForBriefly) {
    windows().setActivationFollows(false);
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    EXPECT_EQ(pastes(), 0);
    windows().setFrontmost(kTarget); // the window manager got there
    scheduler.advance(50ms);
    EXPECT_EQ(pastes(), 1);
}

TEST_F(CoordinatorTest, CopyOnlyKeepsTheConfirmationForPoint6ThenRestoresWithoutAKeystroke) {
    defaults.setValue("quickPasteBehavior", QStringLiteral("copy_only"));
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(599ms);
    EXPECT_TRUE(panel->surface.shown);
    EXPECT_TRUE(model->showCopiedConfirmation());
    scheduler.advance(1ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_TRUE(targetInFront());
    scheduler.advance(1s);
    EXPECT_EQ(pastes(), 0);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(toasts, 0) << "the user chose to paste by hand";
    EXPECT_EQ(lastEvent("HelperWick Template Pasted").value("paste_method").toString(),
              "copy_only");
    EXPECT_EQ(dismissals(), QStringList{"lost_focus"});
}

// Where keys cannot be posted (a Wayland session's own windows), the choice is copied, the panel
// goes after its confirmation and the user is told to paste: the copy-only road.
TEST_F(CoordinatorTest, WithoutTrustThisChoiceIsCopiedOnlyAndThePreferenceStays) {
    trusted = false;
    open();
    callbacks.onSelect(invoice);
    EXPECT_EQ(pasteboard().contents().string().value_or(QString()), "Your invoice");
    EXPECT_TRUE(model->showCopiedConfirmation());
    EXPECT_EQ(toasts, 0) << "told once the panel has gone";
    scheduler.advance(600ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_EQ(toasts, 1);
    scheduler.advance(2s);
    EXPECT_EQ(pastes(), 0);
    EXPECT_TRUE(injector().taps().isEmpty());
    EXPECT_TRUE(log.contains("Accessibility not granted — falling back to copy-only mode"));
    EXPECT_FALSE(defaults.contains("quickPasteBehavior"));

    trusted = true;
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(2s);
    EXPECT_EQ(pastes(), 1) << "auto paste is back once keys can be posted";
    EXPECT_EQ(toasts, 1);
}

TEST_F(CoordinatorTest, AFailedCopyClosesThePanelAndTheNextSessionIsCountedAndRestored) {
    invoice->setTitle(QString());
    invoice->setBody(QString());
    open();
    callbacks.onSelect(invoice);
    EXPECT_TRUE(log.contains("Failed to copy template to clipboard"));
    EXPECT_FALSE(coordinator->isHandlingSelection());
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_EQ(didDismissPosts, 1);
    EXPECT_EQ(invoice->usageCount(), 3);
    scheduler.advance(1s);

    analytics.clear();
    windows().setFrontmost(kTarget);
    open();
    escape();
    scheduler.advance(150ms);
    EXPECT_EQ(dismissals(), QStringList{"lost_focus"});
    EXPECT_TRUE(targetInFront());
}

TEST_F(CoordinatorTest, APasteBacksDelayedStepsLeaveANewerSessionAlone) {
    defaults.setValue("quickPasteBehavior", QStringLiteral("copy_only"));
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(100ms);
    // The user closes with the hotkey and opens again before the copy-only close is due.
    test::start(coordinator->toggle());
    windows().setFrontmost(kTarget);
    open();
    scheduler.advance(600ms);
    EXPECT_TRUE(panel->surface.shown) << "the old session's close must not hide the new panel";
    EXPECT_FALSE(coordinator->isHandlingSelection());
    ASSERT_TRUE(coordinator->appTracker().capturedApp());
}

// --- Tools.

// Where the input method serves the target's field (a Wayland program, confirmed in front again
// by its name, as it has no window id), a plain result is typed
// there through it: no paste key, nothing for the target to fetch. A template stays on the
// clipboard as a copy would leave it; a tool's result gives the user's clipboard back at once.
// A formatted template is still pasted, and a result the field did not take is told, left on the
// clipboard, never reported as pasted.
TEST_F(CoordinatorTest, WhereTheInputMethodServesTheFieldAPlainResultIsTypedNotPasted) {
    // A Wayland program: the input method names it, X11 knows no window of it.
    const ApplicationIdentity editor{"mousepad", "mousepad", {}, 0, 0};
    windows().setFrontmost(editor);
    focusComesBack = true;
    injector().setCommitsText(true);
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    EXPECT_EQ(injector().committed(), QStringList{"Your invoice"});
    EXPECT_EQ(pastes(), 0);
    EXPECT_TRUE(log.contains("Template pasted successfully into external app"));
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("Your invoice"));
    EXPECT_FALSE(coordinator->isHandlingSelection());

    PasteboardItem earlier;
    earlier.setString(QStringLiteral("earlier"));
    pasteboard().write(earlier);
    open();
    model->activateFixGrammar();
    fix.hold = false;
    callbacks.onFixGrammarRequested();
    scheduler.advance(650ms);
    EXPECT_EQ(injector().committed(), (QStringList{"Your invoice", "the invoice"}));
    EXPECT_EQ(pastes(), 0);
    EXPECT_TRUE(log.contains("Grammar fix pasted successfully into external app"));
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("earlier"));

    invoice->setRichBodyHTML(QStringLiteral("<p>Your <strong>invoice</strong></p>"));
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    EXPECT_EQ(injector().committed().size(), 2);
    EXPECT_EQ(pastes(), 1) << "a formatted template goes through the clipboard";
    scheduler.advance(PasteService::DefaultPasteLandingWait);

    // A field the compositor relays takes a paste key as a plain key ("v"): the formatted
    // template is typed there as its plain text instead.
    injector().setPastesByKey(false);
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    EXPECT_EQ(injector().committed(), (QStringList{"Your invoice", "the invoice", "Your invoice"}));
    EXPECT_EQ(pastes(), 1) << "no paste key into the relayed field";
    injector().setPastesByKey(true);

    invoice->setRichBodyHTML(std::nullopt);
    injector().setCommitsText(true, false);
    log.clear();
    toasts = 0;
    open();
    callbacks.onSelect(invoice);
    scheduler.advance(500ms);
    EXPECT_EQ(pastes(), 1);
    EXPECT_FALSE(log.contains("Template pasted successfully into external app"));
    EXPECT_TRUE(log.contains("The input method did not type the result"));
    EXPECT_EQ(toasts, 1) << "told to paste by hand";
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("Your invoice"));
}

TEST_F(CoordinatorTest, AGrammarFixIsShownThenPastedBackAtPoint5AndPoint65) {
    open();
    model->activateFixGrammar();
    callbacks.onFixGrammarRequested();
    EXPECT_TRUE(panel->controller.preventDismiss());
    fix.release();
    EXPECT_EQ(model->fixGrammarState()->status(), FixGrammarStatus::completed("the invoice"));
    scheduler.advance(499ms);
    EXPECT_TRUE(panel->surface.shown);
    scheduler.advance(1ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_EQ(pasteboard().contents().string().value_or(QString()), "the invoice");
    scheduler.advance(150ms);
    EXPECT_EQ(pastes(), 1);
    EXPECT_FALSE(coordinator->isHandlingSelection());
}

// A terminal cannot replace its selection: pasted there, a fix would join the line after it. The
// result is copied instead, nothing is pasted, and the notice names the terminal's own paste key
// (the xterm family's Shift+Insert, which pastes PRIMARY, finds the result there too).
TEST_F(CoordinatorTest, OverATerminalAToolsResultIsCopiedAndTheNoticeNamesItsPasteKey) {
    struct Case {
        ApplicationIdentity terminal;
        QString key;
    };
    const Case cases[] = {{{"xterm", "XTerm", {}, 5151, 91}, "Shift+Insert"},
                          {{"xfce4-terminal", "Xfce4-terminal", {}, 5252, 92}, "Ctrl+Shift+V"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        notices.clear();
        pasteboard().releasePrimary();
        windows().addWindow(c.terminal);
        windows().setFrontmost(c.terminal);
        const int pastesBefore = pastes();
        open();
        model->activateFixGrammar();
        callbacks.onFixGrammarRequested();
        fix.release();
        EXPECT_EQ(pasteboard().contents().string().value_or(QString()), "the invoice");
        scheduler.advance(1s);
        EXPECT_FALSE(panel->surface.shown);
        EXPECT_EQ(pastes(), pastesBefore) << "nothing is pasted into a terminal";
        EXPECT_TRUE(targetInFront() || windows().frontmost()->windowId == c.terminal.windowId);
        EXPECT_EQ(notices, QStringList{"A terminal can't replace its selection: the result is "
                                       "copied. Press " +
                                       c.key + " to paste it."});
        EXPECT_EQ(pasteboard().primaryContents().string().has_value(),
                  c.key == QLatin1String("Shift+Insert"));
        EXPECT_FALSE(coordinator->isHandlingSelection());
    }
}

TEST_F(CoordinatorTest, AResultThatCannotBeCopiedIsReportedAndThePanelStays) {
    struct Case {
        const char* name;
        const char* behaviour;
        bool pasteService;
    };
    // An empty answer is refused by the pasteboard writer.
    fix.answer = AttributedText(QString());
    fix.hold = false;
    for (const Case c : {Case{"copy only", "copy_only", true}, Case{"auto replace", nullptr, true},
                         Case{"no paste service", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        if (c.behaviour)
            defaults.setValue("grammarFixPasteBehavior", QString::fromLatin1(c.behaviour));
        else
            defaults.remove("grammarFixPasteBehavior");
        coordinator->pasteService = c.pasteService ? services->pasteService.get() : nullptr;
        pasteboard().write([] {
            PasteboardItem item;
            item.setString(QStringLiteral("earlier"));
            return item;
        }());
        const int before = pastes();
        open();
        model->activateFixGrammar();
        callbacks.onFixGrammarRequested();
        scheduler.advance(2s);
        EXPECT_EQ(model->fixGrammarState()->status(),
                  FixGrammarStatus::failed("Couldn't copy the result. Try again."));
        EXPECT_TRUE(panel->surface.shown) << "the panel stays for another try";
        EXPECT_FALSE(panel->controller.preventDismiss());
        EXPECT_FALSE(coordinator->isHandlingSelection());
        EXPECT_EQ(pastes(), before);
        escape();
        scheduler.advance(1s);
    }
}

TEST_F(CoordinatorTest, LeavingAToolCancelsItsRunAndAnAutoReplaceGivesTheClipboardBack) {
    // Back while the fix runs: its late answer is never pasted.
    open();
    model->activateFixGrammar();
    callbacks.onFixGrammarRequested();
    model->deactivateTool();
    EXPECT_FALSE(panel->controller.preventDismiss());
    fix.release();
    scheduler.advance(2s);
    EXPECT_EQ(pastes(), 0);
    EXPECT_TRUE(panel->surface.shown);
    EXPECT_TRUE(log.contains("Tool left — its run is cancelled"));

    // Back while the translation waits to be pasted.
    model->activateTranslate();
    translated.hold = false;
    callbacks.onTranslateLanguageSelected(TranslationLanguage::all().at(1));
    scheduler.advance(100ms);
    model->deactivateTool();
    scheduler.advance(2s);
    EXPECT_EQ(pastes(), 0);
    escape();
    scheduler.advance(1s);

    // Auto replace: the result is pasted, then what the user had copied comes back.
    PasteboardItem earlier;
    earlier.setString(QStringLiteral("earlier"));
    pasteboard().write(earlier);
    windows().setFrontmost(kTarget);
    open();
    model->activateFixGrammar();
    fix.hold = false;
    callbacks.onFixGrammarRequested();
    scheduler.advance(650ms);
    ASSERT_EQ(pastes(), 1);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("the invoice"));
    // A clipboard manager reading it is no paste.
    pasteboard().fetchAsManager(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 10ms);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("the invoice"));
    // The target reads it; then the clipboard is the user's again.
    pasteboard().fetch(PasteboardType::Plain);
    scheduler.advance(PasteService::PasteSettleWait + 10ms);
    EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>("earlier"));
    EXPECT_TRUE(log.contains("Grammar fix pasted successfully into external app"));
}

TEST_F(CoordinatorTest, OpeningAgainBeforeAResultIsPastedEndsThatPasteFirst) {
    struct Case {
        const char* name;
        bool tool;
        // What the clipboard holds once the earlier paste is given up.
        const char* clipboard;
    };
    for (const Case c :
         {Case{"tool result", true, "earlier"}, Case{"template", false, "Your invoice"}}) {
        SCOPED_TRACE(c.name);
        PasteboardItem earlier;
        earlier.setString(QStringLiteral("earlier"));
        pasteboard().write(earlier);
        windows().setFrontmost(kTarget);
        open();
        if (c.tool) {
            model->activateFixGrammar();
            fix.hold = false;
            callbacks.onFixGrammarRequested();
            scheduler.advance(HelperWickCoordinator::ToolResultDelay);
        } else {
            callbacks.onSelect(invoice);
            scheduler.advance(HelperWickCoordinator::PasteRestoreDelay);
        }
        ASSERT_FALSE(panel->surface.shown);
        // The user opens the panel again before the paste key is posted. What the new opening
        // captures must not be the clipboard of the paste it overtook.
        std::optional<QString> clipboardAtCapture;
        coordinator->textCapture = [this, &clipboardAtCapture](auto) {
            clipboardAtCapture = pasteboard().contents().string();
            return capture.wait();
        };
        windows().setFrontmost(kTarget);
        open();
        EXPECT_EQ(clipboardAtCapture, std::optional<QString>(c.clipboard));
        EXPECT_FALSE(services->pasteService->pasteTarget()) << "no paste is left running";
        scheduler.advance(3s);
        EXPECT_EQ(pastes(), 0);
        EXPECT_EQ(pasteboard().contents().string(), std::optional<QString>(c.clipboard));
        EXPECT_TRUE(panel->surface.shown);
        escape();
        scheduler.advance(1s);
        coordinator->textCapture = [this](auto) { return capture.wait(); };
    }
}

TEST_F(CoordinatorTest, AToolAnswerAfterTheUserClosedThePanelIsDropped) {
    struct Case {
        const char* name;
        // When the user closes: before the answer, or while the answer waits to be pasted.
        bool afterAnswer;
    };
    for (const Case c : {Case{"before the answer", false}, Case{"before the paste", true}}) {
        SCOPED_TRACE(c.name);
        analytics.clear();
        windows().setFrontmost(kTarget);
        const int before = pastes();
        open();
        model->activateFixGrammar();
        callbacks.onFixGrammarRequested();
        if (c.afterAnswer)
            fix.release();
        escape();
        scheduler.advance(150ms);
        EXPECT_FALSE(coordinator->isHandlingSelection());
        EXPECT_EQ(dismissals(), QStringList{"lost_focus"});
        EXPECT_TRUE(targetInFront());
        if (!c.afterAnswer)
            fix.release();
        scheduler.advance(2s);
        EXPECT_EQ(pastes(), before);
    }
}

TEST_F(CoordinatorTest, ASecondLanguagePickReplacesTheFirstTranslation) {
    open();
    model->activateTranslate();
    callbacks.onTranslateLanguageSelected(TranslationLanguage::all().at(1));
    callbacks.onTranslateLanguageSelected(TranslationLanguage::all().at(2));
    EXPECT_EQ(translated.calls, 2);
    translated.release(); // the first request's answer
    scheduler.advance(2s);
    EXPECT_EQ(pastes(), 0);
    EXPECT_EQ(model->toolStatus(), HelperWickToolStatus::translating());
    translated.release();
    EXPECT_EQ(model->toolStatus(), HelperWickToolStatus::completed("la factura"));
    scheduler.advance(650ms);
    EXPECT_EQ(pastes(), 1);
}

TEST_F(CoordinatorTest, TranslationFailuresSayWhatHappenedAndCopyOnlyPlaysTheSound) {
    capture.answer = CapturedText{"   ", {}, {}, {}, {}};
    open();
    callbacks.onTranslateLanguageSelected(TranslationLanguage::all().at(1));
    EXPECT_EQ(model->toolStatus(), HelperWickToolStatus::failed("No translatable content found"));
    EXPECT_EQ(translated.calls, 0);
    EXPECT_FALSE(coordinator->isHandlingSelection());
    EXPECT_FALSE(panel->controller.preventDismiss());

    capture.answer = CapturedText{"hola", {}, {}, {}, {}};
    defaults.setValue("translationPasteBehavior", QStringLiteral("copy_only"));
    escape();
    scheduler.advance(150ms);
    open();
    translated.hold = false;
    callbacks.onTranslateLanguageSelected(TranslationLanguage::all().at(1));
    EXPECT_EQ(pasteboard().contents().string().value_or(QString()), "la factura");
    EXPECT_EQ(sounds, 1);
    scheduler.advance(600ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_TRUE(targetInFront());
    EXPECT_EQ(pastes(), 0);
}

// --- The panel rules.

TEST(FloatingPanelPlacement, CentresOnThePointersScreenAndKeepsTheBottomOnIt) {
    const QList<FloatingPanelSurface::Screen> screens = {
        {QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
        {QRect(1920, 0, 1280, 1024), QRect(1920, 24, 1280, 1000)}};
    struct Case {
        QPoint cursor;
        QSize size;
        std::optional<QPoint> expected;
    };
    const std::vector<Case> cases = {
        {{100, 100}, {560, 380}, QPoint(680, 468)},
        {{2500, 500}, {560, 380}, QPoint(1920 + 360, 24 + 450)},
        // Taller than the room below the line: pushed up to the bottom edge.
        {{2500, 500}, {400, 700}, QPoint(1920 + 440, 24 + 1000 - 700)},
        // The pointer outside every screen: the primary one.
        {{-50, -50}, {560, 380}, QPoint(680, 468)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatingPanelController::placement(c.cursor, screens, 0, c.size, 0.45),
                  c.expected);
    EXPECT_EQ(FloatingPanelController::placement({0, 0}, {}, -1, {10, 10}, 0.45), std::nullopt);
}

TEST(FloatingPanelRules, OneDismissalPerShowAndPreventDismissHoldsOnlyAgainstFocusLoss) {
    test::LogCapture log;
    VirtualScheduler scheduler;
    FakeSurface surface;
    FloatingPanelController panel(surface, scheduler, Log::Category::helperWick);
    int dismissed = 0;
    panel.onDismiss = [&] { ++dismissed; };

    panel.showCentered(0.45);
    panel.handleEscape();
    panel.handleResignedKey();
    panel.dismissPanel();
    scheduler.advance(150ms);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(surface.shown);
    panel.dismissPanel();
    scheduler.advance(1s);
    EXPECT_EQ(dismissed, 1) << "nothing more until the next show";

    panel.showCentered(0.45);
    panel.setPreventDismiss(true);
    panel.handleResignedKey();
    scheduler.advance(1s);
    EXPECT_TRUE(surface.shown);
    panel.handleEscape();
    scheduler.advance(150ms);
    EXPECT_EQ(dismissed, 2);

    surface.screenList.clear();
    surface.primary = -1;
    panel.showCentered(0.45);
    EXPECT_FALSE(surface.shown);
    EXPECT_TRUE(log.contains("No screen available for overlay positioning"));
}

} // namespace

// --- Reply to This.

namespace {

// Reply to This over a real drafting pipeline whose retrieval and AI answers the test hands over.
class ReplyToThisTest : public CoordinatorTest {
public:
    ReplyToThisTest() {
        retrieved.hold = false;
        retrieved.answer.candidates = {ReplyCandidate{QUuid::createUuid(),
                                                      QStringLiteral("Refund issued"),
                                                      QStringLiteral("Your refund is on its way."),
                                                      {},
                                                      QStringLiteral("en")}};
        retrieved.answer.languageCode = QStringLiteral("en");
        retrieved.answer.confidence = 0.8;
        composed.answer.text = QStringLiteral("Hi [[Name]], your refund is on its way.");
        coordinator->hasAcceptedAIConsent = [this] { return consent; };
        coordinator->makeDraftReplyProcessor =
            pipelines = [this]() -> std::unique_ptr<DraftReplyProcessor> {
            ++pipelinesBuilt;
            return std::make_unique<DraftReplyProcessor>(DraftReplyProcessor::Collaborators{
                [this](QString message) {
                    queries << message;
                    return retrieved.wait();
                },
                std::make_shared<ReplyModeComposer>(
                    [this](AIFeature, AIInputs inputs) {
                        sent << inputs;
                        return composed.wait();
                    },
                    scheduler),
                [this](const QString&) { return customerLanguage; }, scheduler, nullptr});
        };
    }

    void startDrafting() {
        open();
        model->activateDraftReply();
        callbacks.onDraftReplyRequested();
        scheduler.runPending();
    }
    DraftReplyState& state() { return *model->draftReplyState(); }
    QString clipboard() { return pasteboard().contents().string().value_or(QString()); }

    HelperWickCoordinator::DraftReplyPipelineFactory pipelines;
    bool consent = true;
    int pipelinesBuilt = 0;
    std::optional<QString> customerLanguage = QStringLiteral("en");
    QStringList queries;
    QList<AIInputs> sent;
    Pending<ReplyCandidates> retrieved;
    Pending<AIResponse> composed;
};

} // namespace

TEST_F(ReplyToThisTest, DraftsFromTheRetrievedTemplatesAndCopiesTheFilledDraftThenClosesAtPoint6) {
    startDrafting();
    EXPECT_EQ(queries, QStringList{"teh invoice"});
    EXPECT_EQ(state().status(), DraftReplyStatus::composing());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first().value("templates").contains("Your refund is on its way."));
    EXPECT_TRUE(coordinator->isDraftingReply());
    composed.release();
    scheduler.runPending();
    EXPECT_EQ(state().status(), DraftReplyStatus::ready());
    ASSERT_EQ(state().drafts().size(), 1);
    EXPECT_EQ(state().placeholders(), QStringList{"Name"});
    EXPECT_FALSE(coordinator->isDraftingReply());
    EXPECT_FALSE(panel->controller.preventDismiss()) << "drafting never holds the panel open";

    state().setPlaceholderValue(QStringLiteral("Name"), QStringLiteral("Ana"));
    EXPECT_TRUE(callbacks.onDraftReplyCopy(0));
    EXPECT_EQ(clipboard(), "Hi Ana, your refund is on its way.");
    const QVariantMap result = lastEvent("HelperWick Tool Result");
    EXPECT_EQ(result.value("tool_type"), "reply_to_this");
    EXPECT_EQ(result.value("output"), "draft_copied");
    EXPECT_EQ(result.value("draft_index"), 0);
    EXPECT_TRUE(log.contains("Drafted reply copied to clipboard {chars=34}"));
    // Nothing is pasted: the user pastes the reply where it belongs.
    scheduler.advance(599ms);
    EXPECT_TRUE(panel->surface.shown);
    scheduler.advance(1ms);
    EXPECT_FALSE(panel->surface.shown);
    EXPECT_TRUE(targetInFront());
    scheduler.advance(1s);
    EXPECT_EQ(pastes(), 0);
}

TEST_F(ReplyToThisTest, ACopyThatCannotHappenSaysSoAndLeavesThePanelOpen) {
    startDrafting();
    composed.release();
    scheduler.runPending();
    ASSERT_EQ(state().status(), DraftReplyStatus::ready());
    const QString before = clipboard();
    EXPECT_FALSE(callbacks.onDraftReplyCopy(1)) << "index equal to the number of drafts";
    EXPECT_FALSE(callbacks.onDraftReplyCopy(-1));
    coordinator->pasteService = nullptr;
    EXPECT_FALSE(callbacks.onDraftReplyCopy(0));
    EXPECT_EQ(log.lines().filter("Cannot copy drafted reply").size(), 3);
    scheduler.advance(2s);
    EXPECT_TRUE(panel->surface.shown);
    EXPECT_EQ(clipboard(), before);
    EXPECT_FALSE(eventNames().contains("HelperWick Tool Result"));
}

TEST_F(ReplyToThisTest, TwoCopiesCloseOnce0Point6AfterTheSecondAndClosingFirstCancelsTheClose) {
    startDrafting();
    composed.release();
    scheduler.runPending();
    EXPECT_TRUE(callbacks.onDraftReplyCopy(0));
    scheduler.advance(300ms);
    EXPECT_TRUE(callbacks.onDraftReplyCopy(0));
    scheduler.advance(599ms);
    EXPECT_TRUE(panel->surface.shown);
    scheduler.advance(1ms);
    EXPECT_FALSE(panel->surface.shown);

    // Leaving the tool within 0.6 s keeps the clipboard written and the panel where it is.
    windows().setFrontmost(kTarget);
    startDrafting();
    composed.release();
    scheduler.runPending();
    EXPECT_TRUE(callbacks.onDraftReplyCopy(0));
    callbacks.onDraftReplyCancel();
    scheduler.advance(2s);
    EXPECT_TRUE(panel->surface.shown);
    EXPECT_EQ(clipboard(), "Hi [[Name]], your refund is on its way.");
}

TEST_F(ReplyToThisTest, TheCloseAfterACopyLeavesANewerOpeningAlone) {
    startDrafting();
    composed.release();
    scheduler.runPending();
    EXPECT_TRUE(callbacks.onDraftReplyCopy(0));
    // The user closes the panel and opens it again before the 0.6 s are up.
    escape();
    scheduler.advance(200ms);
    windows().setFrontmost(kTarget);
    open();
    scheduler.advance(2s);
    EXPECT_TRUE(panel->surface.shown) << "the earlier copy's close must not end this opening";
}

TEST_F(ReplyToThisTest, AnAnswerArrivingAfterTheUserLeftTheToolIsDropped) {
    struct Case {
        const char* name;
        // How the user leaves: the Back button (the state stays until the view drops it) or
        // closing the panel.
        bool closesPanel;
    };
    for (const Case c : {Case{"back", false}, Case{"panel closed", true}}) {
        SCOPED_TRACE(c.name);
        windows().setFrontmost(kTarget);
        startDrafting();
        ASSERT_EQ(state().status(), DraftReplyStatus::composing());
        if (c.closesPanel) {
            escape();
            scheduler.advance(200ms);
        } else
            callbacks.onDraftReplyCancel();
        EXPECT_FALSE(coordinator->isDraftingReply());
        composed.release();
        scheduler.runPending();
        EXPECT_EQ(state().status(), DraftReplyStatus::composing()) << "the late drafts are dropped";
        EXPECT_TRUE(state().drafts().isEmpty());
        if (!c.closesPanel) {
            escape();
            scheduler.advance(200ms);
        }
    }
    // A second request replaces the first: only the second's answer is shown.
    windows().setFrontmost(kTarget);
    startDrafting();
    callbacks.onDraftReplyRequested();
    scheduler.runPending();
    EXPECT_EQ(pipelinesBuilt, 4);
    composed.answer.text = QStringLiteral("First");
    composed.release();
    scheduler.runPending();
    EXPECT_EQ(state().status(), DraftReplyStatus::composing());
    composed.answer.text = QStringLiteral("Second");
    composed.release();
    scheduler.runPending();
    ASSERT_EQ(state().drafts().size(), 1);
    EXPECT_EQ(state().drafts().first().raw.string(), "Second");
}

TEST_F(ReplyToThisTest, CustomerPlusSecondDraftsTheSecondVersionInEnglishUnlessToldOtherwise) {
    defaults.setValue(QStringLiteral("draftReplyLanguageMode"),
                      QStringLiteral("customerPlusSecond"));
    customerLanguage = QStringLiteral("es");
    retrieved.answer.languageCode = QStringLiteral("es");
    composed.answer.text =
        QStringLiteral("Hola [[Name]].\n===REPLY-2===\nHello [[Name]], your refund is here.");
    startDrafting();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("also_in_language"), "ENGLISH");
    composed.release();
    scheduler.runPending();
    ASSERT_EQ(state().drafts().size(), 2);
    EXPECT_EQ(state().drafts().at(1).languageName, "English");
    EXPECT_TRUE(callbacks.onDraftReplyCopy(1));
    EXPECT_EQ(clipboard(), "Hello [[Name]], your refund is here.");
    EXPECT_EQ(lastEvent("HelperWick Tool Result").value("draft_index"), 1);
    scheduler.advance(600ms);

    defaults.setValue(QStringLiteral("draftReplySecondLanguageCode"), QStringLiteral(" FR-ca "));
    windows().setFrontmost(kTarget);
    startDrafting();
    EXPECT_EQ(sent.last().value("also_in_language"), "FRENCH");
}

TEST_F(ReplyToThisTest, RefusedRequestsSayWhyWithoutARetryAndSendNothing) {
    struct Case {
        const char* name;
        std::function<void(ReplyToThisTest&)> arrange;
        QString message;
        QString logLine;
    };
    const std::vector<Case> cases{
        {"no consent", [](ReplyToThisTest& t) { t.consent = false; },
         "AI consent is required. Enable it in Settings.",
         "Reply to This blocked — AI consent not accepted"},
        {"no AI service", [](ReplyToThisTest& t) { t.coordinator->makeDraftReplyProcessor = {}; },
         "AI service not available", "Reply to This dependencies not configured"},
        {"no library",
         [](ReplyToThisTest& t) {
             t.coordinator->makeDraftReplyProcessor = [] {
                 return std::unique_ptr<DraftReplyProcessor>();
             };
         },
         "AI service not available", "Reply to This dependencies not configured"},
        {"nothing captured", [](ReplyToThisTest& t) { t.model->setCaptured(QString(), {}, {}); },
         "No text captured. Select a customer message first.",
         "No captured text for Reply to This"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows().setFrontmost(kTarget);
        open();
        model->activateDraftReply();
        const int built = pipelinesBuilt;
        c.arrange(*this);
        callbacks.onDraftReplyRequested();
        scheduler.runPending();
        EXPECT_EQ(state().status(), DraftReplyStatus::failed(c.message, false));
        EXPECT_TRUE(log.contains(c.logLine));
        EXPECT_EQ(pipelinesBuilt, built) << "no pipeline is built";
        EXPECT_TRUE(sent.isEmpty()) << "nothing is sent";
        consent = true;
        coordinator->makeDraftReplyProcessor = pipelines;
        escape();
        scheduler.advance(200ms);
    }
}
