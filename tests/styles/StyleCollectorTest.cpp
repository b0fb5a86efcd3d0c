// The sample collector: its state, captures and their attribution, finishing in both modes,
// and the naming of new styles through the AI service.

#include "StylesTestSupport.h"

#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "platform/accessibility/BrowserTabReader.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "styles/StyleNamingQueue.h"
#include "styles/StyleSampleCollectorCoordinator.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <deque>

using namespace penwick;
using namespace penwick::test;
using Phase = StyleSampleCollectorState::Phase;
using Sample = StyleSampleCollectorState::CapturedSample;

namespace {

Sample sampleOf(const QString& channel, const QString& text,
                std::optional<QString> icon = std::nullopt) {
    return {QUuid::createUuid(),
            channel,
            channel + QStringLiteral(" app"),
            std::move(icon),
            AttributedText(text),
            QDateTime(),
            std::nullopt};
}

TEST(StyleSampleCollectorStateTest, GroupsSamplesByChannelAndTitlesThePanel) {
    StyleSampleCollectorState state;
    EXPECT_TRUE(state.buckets().empty());
    EXPECT_EQ(state.headerTitle(), "Collecting samples");
    EXPECT_EQ(state.finishButtonTitle(), "Save");
    state.appendSample(sampleOf("a", "one"));
    state.appendSample(sampleOf("b", "two", QStringLiteral("b-icon")));
    state.appendSample(sampleOf("a", "three", QStringLiteral("a-icon")));
    const auto buckets = state.buckets();
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].id, "a");
    EXPECT_EQ(buckets[0].samples.size(), 2u);
    EXPECT_FALSE(buckets[0].appIcon); // from the channel's first sample
    EXPECT_EQ(buckets[1].appIcon, "b-icon");
    EXPECT_EQ(state.finishButtonTitle(), "Save 2");

    state.setMode(StyleSampleCollectorState::Mode::addingTo(QString(), {}));
    EXPECT_EQ(state.headerTitle(), "Adding to Untitled");
    EXPECT_EQ(state.finishButtonTitle(), "Add 3");
    state.setSamples({sampleOf("a", "x")});
    EXPECT_EQ(state.finishButtonTitle(), "Add");
}

TEST(StyleSampleCollectorStateTest, AnnouncesOnlyRealChangesButEveryRemoval) {
    StyleSampleCollectorState state;
    QSignalSpy samples(&state, &StyleSampleCollectorState::samplesChanged);
    QSignalSpy phase(&state, &StyleSampleCollectorState::phaseChanged);
    QSignalSpy error(&state, &StyleSampleCollectorState::captureErrorChanged);
    state.setCaptureError(QStringLiteral("No text selected — select some text in any app first"));
    state.appendSample(sampleOf("a", "one"));
    EXPECT_FALSE(state.captureError());
    EXPECT_EQ(error.count(), 2);
    state.removeSample(QUuid::createUuid());
    EXPECT_EQ(state.samples().size(), 1u);
    EXPECT_EQ(samples.count(), 2);
    state.setPhase(Phase::success(2, 3));
    state.setPhase(Phase::success(2, 3));
    state.setPhase(Phase::error(QStringLiteral("a")));
    state.setPhase(Phase::error(QStringLiteral("b")));
    EXPECT_EQ(phase.count(), 3);
}

class RecordingPanel final : public StyleCollectorPanel {
public:
    explicit RecordingPanel(QStringList& events) : m_events(events) {}
    void showNearTopRight(int margin) override {
        m_events << QStringLiteral("show %1").arg(margin);
    }
    void dismissPanel() override { m_events << QStringLiteral("dismiss"); }

private:
    QStringList& m_events;
};

class StyleCollectorTest : public StylesTest {
protected:
    StyleCollectorTest() {
        service.acceptConsent();
        model->answer = [this](const TemplateRequest&) {
            return TemplateResponse{
                m_aiNames.empty() ? QStringLiteral("Fallback") : m_aiNames.takeFirst(), 0, 0};
        };
        frontmost.setFrontmost(app(QStringLiteral("slack"), 100));
    }
    ~StyleCollectorTest() override {
        coordinator.reset();
        m_clock.runUntilIdle();
    }

    static ApplicationIdentity app(const QString& wmClass, qint64 pid) {
        ApplicationIdentity identity;
        identity.wmClass = wmClass;
        identity.wmInstance = wmClass.toLower();
        identity.processId = pid;
        return identity;
    }

    void makeCoordinator(std::shared_ptr<Style> target = nullptr,
                         std::shared_ptr<StyleStore> withStore = nullptr) {
        store = withStore ? withStore : (store ? store : makeStore());
        StyleSampleCollectorCoordinator::Collaborators c;
        c.captureSelection = [this]() -> Task<std::optional<CapturedText>> {
            ++captures;
            if (holdCapture) {
                struct Held {
                    std::coroutine_handle<>* slot;
                    bool await_ready() const { return false; }
                    void await_suspend(std::coroutine_handle<> h) { *slot = h; }
                    void await_resume() const {}
                };
                Held held{&heldCapture};
                co_await held;
            }
            if (captureFails) {
                throw CaptureError(CaptureError::accessibilityDenied);
            }
            co_return selection;
        };
        c.store = store;
        c.naming = &naming;
        c.frontmost = &frontmost;
        c.detectBrowserTab = [this](ApplicationIdentity application) {
            return detector.detect(std::move(application));
        };
        c.warmUpAutomation = [this] { return detector.warmUpAutomation(); };
        c.enableAccessibility = [this] { return reader.enableAccessibility(); };
        c.defaults = &m_defaults;
        c.makePanel = [this](StyleSampleCollectorState&) {
            return std::make_unique<RecordingPanel>(panelEvents);
        };
        c.ownProcessId = 4242;
        c.targetStyle = std::move(target);
        coordinator = std::make_unique<StyleSampleCollectorCoordinator>(std::move(c), state);
        coordinator->onComplete = [this](const std::vector<std::shared_ptr<Style>>& styles) {
            completed.push_back(styles);
        };
        coordinator->onCancel = [this] { ++cancelled; };
        coordinator->start();
        m_clock.runUntilIdle();
    }

    // Captures `text` from the frontmost application.
    void captureText(const QString& text) {
        selection = CapturedText{};
        selection->plainText = text;
        StyleSampleCollectorState::invoke(state.onCapture);
        m_clock.runUntilIdle();
    }

    QStringList m_aiNames;
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), m_clock};
    AIService service{{config, model, m_defaults, m_clock, m_clock, {}}};
    StyleNamingQueue naming{
        [this](QStringList samples) { return service.nameStyleOnMainActor(std::move(samples)); },
        m_clock};
    InMemoryFrontmostApplication frontmost;
    InMemoryBrowserTabReader reader{AccessibilitySwitch::on};
    BrowserTabDetector detector{frontmost, reader, m_clock};
    StyleSampleCollectorState state;
    std::shared_ptr<StyleStore> store;
    std::unique_ptr<StyleSampleCollectorCoordinator> coordinator;
    std::optional<CapturedText> selection;
    bool holdCapture = false;
    std::coroutine_handle<> heldCapture;
    bool captureFails = false;
    int captures = 0;
    QStringList panelEvents;
    std::vector<std::vector<std::shared_ptr<Style>>> completed;
    int cancelled = 0;
};

TEST_F(StyleCollectorTest, CapturesFileTextUnderTheFrontApplicationAndRefuseWhatIsNoSample) {
    makeCoordinator();
    EXPECT_EQ(panelEvents, QStringList{"show 16"});
    EXPECT_TRUE(
        m_log.contains(QStringLiteral("Browser automation warm-up {outcome=notInBrowser}")));

    captureText(QStringLiteral("  hey there \n"));
    ASSERT_EQ(state.samples().size(), 1u);
    EXPECT_EQ(state.samples()[0].bundleId, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(state.samples()[0].displayName, "Slack");
    EXPECT_EQ(state.samples()[0].attributed.string(), "hey there");
    EXPECT_FALSE(state.isCapturing());

    struct Case {
        QString text;
        QString error;
    };
    const Case refused[] = {
        {QStringLiteral(" \n\t "), "No text selected — select some text in any app first"},
        {QStringLiteral("hey there"), "This sample was already captured for Slack"},
    };
    for (const Case& c : refused) {
        captureText(c.text);
        EXPECT_EQ(state.captureError(), c.error);
        EXPECT_EQ(state.samples().size(), 1u);
    }
    captureFails = true;
    captureText(QStringLiteral("anything"));
    EXPECT_EQ(state.captureError(), "Could not capture text — check Accessibility permissions");
    captureFails = false;

    // The same text from another channel is a new sample.
    frontmost.setFrontmost(app(QStringLiteral("Gedit"), 101));
    captureText(QStringLiteral("hey there"));
    EXPECT_EQ(state.samples().size(), 2u);
    EXPECT_FALSE(state.captureError());

    // Our own window, or none: nothing is captured.
    const int before = captures;
    for (const auto& front : {std::optional(app(QStringLiteral("penwick"), 4242)),
                              std::optional<ApplicationIdentity>()}) {
        frontmost.setFrontmost(front);
        captureText(QStringLiteral("mine"));
        EXPECT_EQ(state.captureError(), "Switch to the app you want to capture from first");
    }
    EXPECT_EQ(captures, before);
}

TEST_F(StyleCollectorTest, ASecondPressWhileCapturingDoesNothing) {
    makeCoordinator();
    holdCapture = true;
    captureText(QStringLiteral("one"));
    EXPECT_TRUE(state.isCapturing());
    m_log.clear();
    captureText(QStringLiteral("two"));
    EXPECT_EQ(captures, 1);
    EXPECT_TRUE(m_log.lines().isEmpty());
    // Stopping ends the capture; its late result is dropped.
    coordinator->cancel();
    EXPECT_FALSE(state.isCapturing());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("StyleSampleCollectorCoordinator cancelled "
                                              "{discarded=0}")));
    EXPECT_EQ(panelEvents.last(), "dismiss");
    std::exchange(heldCapture, nullptr).resume();
    m_clock.runUntilIdle();
    EXPECT_TRUE(state.samples().empty());
    EXPECT_FALSE(state.isCapturing());
}

TEST_F(StyleCollectorTest, ABrowserCaptureBelongsToTheSiteInItsFrontTab) {
    frontmost.setFrontmost(app(QStringLiteral("firefox-esr"), 300));
    reader.setPage({BrowserPage::Status::found,
                    QStringLiteral("http://127.0.0.1:8123/page.html"),
                    QStringLiteral("Local page"),
                    {}});
    makeCoordinator();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Browser automation warm-up {outcome=granted}")));
    captureText(QStringLiteral("from the web"));
    ASSERT_EQ(state.samples().size(), 1u);
    const Sample& sample = state.samples()[0];
    EXPECT_EQ(sample.bundleId, "web.127.0.0.1");
    EXPECT_EQ(sample.displayName, "127.0.0.1");
    EXPECT_EQ(sample.sourceURL, QUrl(QStringLiteral("http://127.0.0.1:8123/page.html")));
    EXPECT_EQ(reader.lastProcess(), 300);

    // A page known to the icon table takes the site's name and icon.
    reader.setPage(
        {BrowserPage::Status::found, QStringLiteral("https://Acme.Zendesk.com/agent"), {}, {}});
    captureText(QStringLiteral("ticket reply"));
    EXPECT_EQ(state.samples()[1].bundleId, "web.acme.zendesk.com");
    EXPECT_EQ(state.samples()[1].displayName, "Zendesk");
    EXPECT_EQ(state.samples()[1].appIcon, "Icons/channel-zendesk");
}

TEST_F(StyleCollectorTest, WithTheAccessibilitySwitchOffCapturesFallBackAndTheHintShowsOnce) {
    frontmost.setFrontmost(app(QStringLiteral("firefox-esr"), 300));
    reader.setSwitch(AccessibilitySwitch::off);
    makeCoordinator();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Browser automation warm-up {outcome=denied}")));
    EXPECT_EQ(state.automationHintMessage(), StyleSampleCollectorCoordinator::automationHintText());

    captureText(QStringLiteral("typed in firefox"));
    EXPECT_EQ(state.samples()[0].bundleId, "org.mozilla.firefox");
    EXPECT_EQ(coordinator->automationDenialCount(), 1);

    // The hint's button turns the switch on for the session.
    StyleSampleCollectorState::invoke(state.onOpenAutomationSettings);
    m_clock.runUntilIdle();
    EXPECT_EQ(reader.enableRequests(), 1);
    EXPECT_TRUE(state.automationHintMessage()->startsWith(QStringLiteral("Accessibility is on.")));

    StyleSampleCollectorState::invoke(state.onDismissAutomationHint);
    EXPECT_FALSE(state.automationHintMessage());
    EXPECT_EQ(m_defaults.boolValue(
                  QString::fromLatin1(StyleSampleCollectorCoordinator::HintDismissedKey)),
              true);
    reader.setSwitch(AccessibilitySwitch::off);
    captureText(QStringLiteral("again"));
    EXPECT_EQ(coordinator->automationDenialCount(), 2);
    EXPECT_FALSE(state.automationHintMessage());
}

TEST_F(StyleCollectorTest, RichTextKeepsItsAttributesWithoutItsEdges) {
    TextAttributes bold;
    bold.insert(QStringLiteral("bold"), true);
    AttributedText rich(QStringLiteral("\r\n  Hello"), bold);
    rich.append(QStringLiteral(" world \r\n"));
    const AttributedText trimmed =
        StyleSampleCollectorCoordinator::trimmedAttributedText(rich, QStringLiteral("Hello world"));
    EXPECT_EQ(trimmed.string(), "Hello world");
    EXPECT_TRUE(trimmed.hasAttribute(QStringLiteral("bold"), 0));
    EXPECT_FALSE(trimmed.hasAttribute(QStringLiteral("bold"), 6));
    const AttributedText blank = StyleSampleCollectorCoordinator::trimmedAttributedText(
        AttributedText(QStringLiteral(" \n"), bold), QStringLiteral("x"));
    EXPECT_EQ(blank.string(), "x");
    EXPECT_FALSE(blank.hasAttribute(QStringLiteral("bold"), 0));
}

// Naming requests used to start together; the AI service takes one per two seconds, so the
// later ones were refused or cancelled the first, and an AI name replaced a name the user had
// typed meanwhile.
TEST_F(StyleCollectorTest, FinishingCreatesOneStylePerChannelAndNamesThemOneAtATime) {
    makeCoordinator();
    captureText(QStringLiteral("first slack"));
    frontmost.setFrontmost(app(QStringLiteral("Gedit"), 101));
    captureText(QStringLiteral("first gedit"));
    frontmost.setFrontmost(app(QStringLiteral("slack"), 100));
    captureText(QStringLiteral("second slack"));
    m_aiNames = {QStringLiteral("\"Quick Chat\""), QStringLiteral("Notes"),
                 QStringLiteral("Unused")};
    int materialized = 0;
    coordinator->onMaterialized = [&] { ++materialized; };

    StyleSampleCollectorState::invoke(state.onFinish);
    m_clock.runPending();
    EXPECT_EQ(materialized, 1);
    EXPECT_EQ(state.phase(), Phase::success(2, 3));
    const StyleList listed = store->styles();
    ASSERT_EQ(listed.size(), 2u);
    auto slack = listed[1]->channelConnections().front()->channelIdentifier() ==
                         QStringLiteral("com.tinyspeck.slackmacgap")
                     ? listed[1]
                     : listed[0];
    auto gedit = slack == listed[0] ? listed[1] : listed[0];
    EXPECT_EQ(sampleTexts(*slack), (QStringList{"first slack", "second slack"}));
    EXPECT_EQ(sampleTexts(*gedit), (QStringList{"first gedit"}));

    // The first name arrives; the second request waits out the rate window, not refused.
    EXPECT_EQ(slack->name(), "Quick Chat");
    EXPECT_EQ(gedit->name(), "Untitled");
    EXPECT_EQ(model->requests.size(), 1);
    m_clock.advanceSeconds(AIService::kRateLimitInterval);
    m_clock.runUntilIdle();
    EXPECT_EQ(gedit->name(), "Notes");
    EXPECT_EQ(model->requests.size(), 2);
    EXPECT_TRUE(naming.isIdle());
    EXPECT_FALSE(m_log.contains(QStringLiteral("keeping placeholder")));

    StyleSampleCollectorState::invoke(state.onAcknowledge);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].size(), 2u);
    EXPECT_EQ(panelEvents.last(), "dismiss");
}

TEST_F(StyleCollectorTest, ANameTypedBeforeTheAINameArrivesIsKept) {
    makeCoordinator();
    captureText(QStringLiteral("one"));
    frontmost.setFrontmost(app(QStringLiteral("Gedit"), 101));
    captureText(QStringLiteral("two"));
    m_aiNames = {QStringLiteral("AI One"), QStringLiteral("AI Two")};
    StyleSampleCollectorState::invoke(state.onFinish);
    m_clock.runPending();
    // While the second request waits, the user renames its style.
    std::shared_ptr<Style> waiting;
    for (const auto& style : store->styles()) {
        if (style->name() == QStringLiteral("Untitled")) {
            waiting = style;
        }
    }
    ASSERT_TRUE(waiting);
    store->rename(waiting, QStringLiteral("Mine"));
    m_clock.advanceSeconds(AIService::kRateLimitInterval);
    m_clock.runUntilIdle();
    EXPECT_EQ(waiting->name(), "Mine");
    EXPECT_TRUE(m_log.contains(QStringLiteral("AI-generated style name skipped")));
}

TEST_F(StyleCollectorTest, NamingFailuresAndVanishedStylesKeepThingsAsTheyAre) {
    makeCoordinator();
    captureText(QStringLiteral("one"));
    model->answer = [](const TemplateRequest&) {
        return TemplateResponse{QStringLiteral("  "), 0, 0};
    };
    StyleSampleCollectorState::invoke(state.onFinish);
    m_clock.runUntilIdle();
    EXPECT_EQ(store->styles().front()->name(), "Untitled");
    EXPECT_FALSE(m_log.contains(QStringLiteral("AI-generated style name")));

    // A style deleted before its name arrives.
    model->holdAnswers();
    naming.enqueue(store, store->styles().front()->persistentModelID(), {"one"}, "bucket");
    m_clock.advanceSeconds(AIService::kRateLimitInterval);
    store->deleteStyle(store->styles().front());
    model->release({QStringLiteral("Late"), 0, 0});
    m_clock.runUntilIdle();
    EXPECT_TRUE(m_log.contains(QStringLiteral("Style not found after AI name returned")));

    // An AI that fails leaves the placeholder.
    auto style = store->createStyle(QStringLiteral("Untitled"), {});
    naming.enqueue(store, style->persistentModelID(), {"one"}, "bucket");
    m_clock.advanceSeconds(AIService::kRateLimitInterval);
    model->fail(std::make_exception_ptr(AIError::generationFailed(QStringLiteral("down"))));
    m_clock.runUntilIdle();
    EXPECT_EQ(style->name(), "Untitled");
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Style name generation failed — keeping placeholder {bucket=bucket")));
}

// The success page used to count the captured samples, stored or not.
TEST_F(StyleCollectorTest, TheSuccessPageCountsTheSamplesThatWereStored) {
    makeCoordinator();
    for (int i = 0; i < 27; ++i) {
        captureText(QStringLiteral("sample %1").arg(i));
    }
    StyleSampleCollectorState::invoke(state.onFinish);
    EXPECT_EQ(state.phase(), Phase::success(1, 25));
    EXPECT_EQ(store->styles().front()->samples().size(), 25u);
}

// A failed save used to be swallowed: the page showed success, and the next save that worked
// wrote the half-made style.
TEST_F(StyleCollectorTest, FinishingOnAStoreThatCannotSaveShowsTheErrorAndKeepsNothing) {
    QTemporaryDir dir;
    ModelContainer container(WorkspaceManager::modelSchema(),
                             ModelConfiguration::file(dir.filePath("styles.store"), false));
    makeCoordinator(
        nullptr, std::make_shared<StyleStore>(StyleStore::Collaborators{
                     container.mainContext(), std::nullopt, m_defaults, m_notifications, m_clock}));
    captureText(QStringLiteral("one"));
    int materialized = 0;
    coordinator->onMaterialized = [&] { ++materialized; };
    StyleSampleCollectorState::invoke(state.onFinish);
    EXPECT_EQ(materialized, 1);
    EXPECT_EQ(state.phase().kind, Phase::Kind::error);
    EXPECT_FALSE(state.phase().message.isEmpty());
    EXPECT_TRUE(store->styles().empty());
    EXPECT_FALSE(container.mainContext().hasChanges());
    EXPECT_TRUE(naming.isIdle());
    EXPECT_TRUE(model->requests.isEmpty());
    StyleSampleCollectorState::invoke(state.onAcknowledge);
    EXPECT_EQ(cancelled, 1);
    coordinator.reset();
    store.reset();
}

TEST_F(StyleCollectorTest, AddingFillsTheTargetStyleAndEndsAtOnce) {
    store = makeStore();
    auto target = store->createStyle(QStringLiteral("Target"), {});
    for (int i = 0; i < 24; ++i) {
        store->addSample(target, AttributedText(QString::number(i)));
    }
    makeCoordinator(target);
    captureText(QStringLiteral("kept"));
    captureText(QStringLiteral("dropped"));
    StyleSampleCollectorState::invoke(state.onFinish);
    EXPECT_EQ(state.phase(), Phase::success(1, 1));
    EXPECT_TRUE(m_log.contains(QStringLiteral("{captured=2, dropped=1, persisted=1}")));
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0].front(), target);
    EXPECT_EQ(panelEvents.last(), "dismiss");

    // Full now: nothing more goes in.
    state.setSamples({});
    state.setPhase(Phase::collecting());
    makeCoordinator(target);
    captureText(QStringLiteral("one more"));
    StyleSampleCollectorState::invoke(state.onFinish);
    EXPECT_EQ(state.phase(), Phase::error("Couldn't add any samples. The style may be full."));
    state.setSamples({});
    StyleSampleCollectorState::invoke(state.onFinish);
    EXPECT_EQ(state.phase(), Phase::error("No samples captured."));
}

TEST_F(StyleCollectorTest, AcknowledgingWhileCollectingDoesNothingAndCancelStoresNothing) {
    makeCoordinator();
    captureText(QStringLiteral("one"));
    StyleSampleCollectorState::invoke(state.onAcknowledge);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(cancelled, 0);
    state.setShowingDiscardConfirmation(true);
    StyleSampleCollectorState::invoke(state.onKeepCollecting);
    EXPECT_FALSE(state.showingDiscardConfirmation());
    StyleSampleCollectorState::invoke(state.onConfirmDiscard);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("{discarded=1}")));
    EXPECT_TRUE(store->styles().empty());
    // A coordinator that is gone ignores the panel.
    coordinator.reset();
    StyleSampleCollectorState::invoke(state.onCapture);
}

} // namespace
