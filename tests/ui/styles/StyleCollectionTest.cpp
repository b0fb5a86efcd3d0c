// The sample collection as the main window runs it: the floating panel's pages over the
// collector's state, its placement and focus rules, the flow that opens the editor on the result,
// and the introduction layer with its Cancel.

#include "model/Style.h"
#include "model/StyleSample.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "styles/StylesTestSupport.h"
#include "ui/styles/PWStyleSampleCollectorPanel.h"
#include "ui/styles/StyleCollectionFlow.h"
#include "ui/styles/StyleCollectionLayer.h"
#include "ui/styles/StyleEditorModel.h"
#include "ui/styles/StyleEditorView.h"
#include "ui/styles/StyleSampleCollectorPanelView.h"
#include "ui/styles/StylesDestination.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace penwick::test {
namespace {

using State = StyleSampleCollectorState;

State::CapturedSample captured(const QString& channel, const QString& text) {
    State::CapturedSample sample;
    sample.id = QUuid::createUuid();
    sample.bundleId = channel;
    sample.displayName = channel.toUpper();
    sample.attributed = AttributedText(text);
    return sample;
}

template <typename W = QWidget> W* child(QWidget& root, const QString& name) {
    return root.findChild<W*>(name);
}

QString labelText(QWidget& root, const QString& name) {
    auto* item = child<QLabel>(root, name);
    return item ? item->text() : QStringLiteral("<none>");
}

// The texts of every visible label under `root`, in creation order.
QStringList texts(QWidget& root) {
    QStringList out;
    for (auto* item : root.findChildren<QLabel*>()) {
        if (!item->text().isEmpty())
            out << item->text();
    }
    return out;
}

void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(StyleCollectorPanelViewTest, CollectingPageFollowsTheState) {
    State state;
    int cancels = 0;
    state.onCancel = [&] { ++cancels; };
    StyleSampleCollectorPanelView view(state);
    ASSERT_EQ(view.width(), 340);

    // Nothing yet: the title, the empty list, Capture alone.
    QWidget* page = view.page();
    EXPECT_EQ(page->objectName(), "collectSamples_page_collecting");
    EXPECT_NE(child(*page, "collectSamples_empty_state"), nullptr);
    EXPECT_EQ(child(*page, "collectSamples_counter_label"), nullptr);
    EXPECT_EQ(child(*page, "collectSamples_button_finish"), nullptr);
    EXPECT_EQ(child(*page, "com.vantu.penwick.collect-samples.automation-hint"), nullptr);
    EXPECT_EQ(child(*page, "collectSamples_list_container")->height(), 200);
    const int emptyHeight = view.height();

    // Two captures from A, one from B, one more from A: A's bucket first, with three samples.
    for (const auto& [channel, text] : std::vector<std::pair<QString, QString>>{
             {"a", "one"}, {"a", "two"}, {"b", "three"}, {"a", "four"}}) {
        state.appendSample(captured(channel, text));
    }
    page = view.page();
    EXPECT_EQ(labelText(*page, "collectSamples_counter_label"), "4");
    auto* bucketA = child(*page, "collectSamples_bucket_a");
    auto* bucketB = child(*page, "collectSamples_bucket_b");
    ASSERT_TRUE(bucketA && bucketB);
    EXPECT_TRUE(texts(*bucketA).contains("3 samples"));
    EXPECT_TRUE(texts(*bucketB).contains("1 sample"));
    QStringList removeNames;
    for (auto* b : bucketA->findChildren<QToolButton*>())
        removeNames << b->accessibleName();
    EXPECT_EQ(removeNames, (QStringList{"Remove sample 1", "Remove sample 2", "Remove sample 3"}));
    auto* finish = child<QPushButton>(*page, "collectSamples_button_finish");
    ASSERT_NE(finish, nullptr);
    EXPECT_EQ(finish->text(), "Save 2");
    // The list keeps its height however many samples there are.
    EXPECT_EQ(view.height(), emptyHeight);

    // Removing A's first sample renumbers the others.
    const QUuid first = state.samples()[0].id;
    child<QToolButton>(*bucketA, "collectSamples_row_remove_" +
                                     first.toString(QUuid::WithoutBraces).toUpper())
        ->click();
    page = view.page();
    removeNames.clear();
    for (auto* b : child(*page, "collectSamples_bucket_a")->findChildren<QToolButton*>())
        removeNames << b->accessibleName();
    EXPECT_EQ(removeNames, (QStringList{"Remove sample 1", "Remove sample 2"}));

    // A capture error and the accessibility hint show above and below the list.
    state.setCaptureError(QStringLiteral("No text selected — select some text in any app first"));
    state.setAutomationHintMessage(QStringLiteral("Turn it on"));
    page = view.page();
    EXPECT_NE(child(*page, "collectSamples_error_label"), nullptr);
    EXPECT_EQ(labelText(*page, "collectSamples_automation_hint_message"), "Turn it on");

    // Capturing: the button says so and ignores clicks; Finish stays usable.
    state.setIsCapturing(true);
    page = view.page();
    auto* capture = child<QPushButton>(*page, "collectSamples_button_capture");
    EXPECT_EQ(capture->text(), "Capturing…");
    EXPECT_FALSE(capture->isEnabled());
    EXPECT_TRUE(child<QPushButton>(*page, "collectSamples_button_finish")->isEnabled());

    // Closing with samples asks first; keeping on returns to the list, nothing cancelled.
    child<QToolButton>(*page, "collectSamples_panel_button_close")->click();
    EXPECT_TRUE(state.showingDiscardConfirmation());
    EXPECT_EQ(view.page()->objectName(), "collectSamples_page_discard");
    EXPECT_EQ(labelText(*view.page(), "collectSamples_discard_title"), "Discard 3 samples?");
    child<QPushButton>(*view.page(), "collectSamples_discard_button_keep")->click();
    EXPECT_FALSE(state.showingDiscardConfirmation());
    EXPECT_EQ(cancels, 0);

    // Without samples the close button ends the collection at once.
    for (const auto& sample : std::vector<State::CapturedSample>(state.samples()))
        state.removeSample(sample.id);
    child<QToolButton>(*view.page(), "collectSamples_panel_button_close")->click();
    EXPECT_EQ(cancels, 1);
    flushDeletes();
}

TEST(StyleCollectorPanelViewTest, AddingModeShowsTheStylesSamplesWithoutRemoveButtons) {
    State state;
    state.setMode(
        State::Mode::addingTo(QString(), {{QUuid::createUuid(), AttributedText("old")},
                                          {QUuid::createUuid(), AttributedText("older")}}));
    StyleSampleCollectorPanelView view(state);
    QWidget* page = view.page();
    EXPECT_EQ(child<QLabel>(*page, "collectSamples_header_title")->accessibleName(),
              "Adding to Untitled");
    EXPECT_EQ(child(*page, "collectSamples_empty_state"), nullptr);
    auto* section = child(*page, "com.vantu.penwick.collect-samples.existing-section");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(texts(*section).contains("ALREADY IN THIS STYLE"));
    EXPECT_TRUE(section->findChildren<QToolButton*>().isEmpty());
    const auto rows = section->findChildren<QWidget*>("collectSamples_existing_row");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->accessibleName(), "Existing sample: old");

    struct Case {
        int samples;
        QString title;
        QString accessible;
    };
    for (const Case& c :
         {Case{1, "Add", "Add 1 sample to style"}, Case{2, "Add 2", "Add 2 samples to style"},
          Case{4, "Add 4", "Add 4 samples to style"}}) {
        while (int(state.samples().size()) < c.samples)
            state.appendSample(captured("a", QString::number(state.samples().size())));
        auto* finish = child<QPushButton>(*view.page(), "collectSamples_button_finish");
        ASSERT_NE(finish, nullptr);
        EXPECT_EQ(finish->text(), c.title);
        EXPECT_EQ(finish->accessibleName(), c.accessible);
    }
    flushDeletes();
}

TEST(StyleCollectorPanelViewTest, OutcomePagesTitleTheResultAndDoneAcknowledges) {
    using Phase = State::Phase;
    using Mode = State::Mode;
    const Mode adding = Mode::addingTo(QStringLiteral("Mail"), {});
    struct Case {
        Phase phase;
        Mode mode;
        QString title;
        QString message;
    };
    for (const Case& c : std::vector<Case>{
             {Phase::success(1, 3), Mode::creatingNew(), "Style saved",
              "Open the editor to name and refine it."},
             {Phase::success(3, 5), Mode::creatingNew(), "3 styles saved",
              "Open the first one — the rest are in your library."},
             {Phase::success(0, 0), Mode::creatingNew(), "0 styles saved",
              "Open the first one — the rest are in your library."},
             {Phase::success(1, 1), adding, "1 sample added", "Back to the style editor."},
             {Phase::success(1, 5), adding, "5 samples added", "Back to the style editor."},
             {Phase::error("Disk full"), Mode::creatingNew(), "Couldn't save", "Disk full"},
             {Phase::error("Full"), adding, "Couldn't add", "Full"},
         }) {
        State state;
        int acknowledged = 0;
        state.onAcknowledge = [&] { ++acknowledged; };
        state.setMode(c.mode);
        state.setPhase(c.phase);
        StyleSampleCollectorPanelView view(state);
        const bool success = c.phase.kind == Phase::Kind::success;
        EXPECT_EQ(labelText(*view.page(), success ? "collectSamples_success_title"
                                                  : "collectSamples_error_title"),
                  c.title);
        EXPECT_EQ(labelText(*view.page(), "collectSamples_outcome_message"), c.message);
        // The message wraps and is never cut.
        view.show();
        auto* message = child<QLabel>(*view.page(), "collectSamples_outcome_message");
        EXPECT_GE(message->height(), message->heightForWidth(message->width()))
            << c.title.toStdString();
        child<QPushButton>(*view.page(), success ? "collectSamples_success_button_done"
                                                 : "collectSamples_error_button_done")
            ->click();
        EXPECT_EQ(acknowledged, 1) << c.title.toStdString();
    }
    flushDeletes();
}

TEST(StyleCollectorPanelViewTest, ControlsWithoutCallbacksDoNothing) {
    State state;
    state.appendSample(captured("a", "x"));
    state.setAutomationHintMessage(QStringLiteral("hint"));
    StyleSampleCollectorPanelView view(state);
    for (const char* name : {"collectSamples_button_capture", "collectSamples_button_finish",
                             "collectSamples_automation_hint_open_settings"}) {
        child<QPushButton>(*view.page(), name)->click();
    }
    child<QToolButton>(*view.page(), "collectSamples_automation_hint_dismiss")->click();
    EXPECT_EQ(state.samples().size(), 1u);
    EXPECT_EQ(state.phase(), State::Phase::collecting());
    flushDeletes();
}

TEST(StyleCollectorPanelWindowTest, SitsInsideTheTopRightOfThePointersScreen) {
    using Screen = FloatingPanelSurface::Screen;
    const QList<Screen> screens{{QRect(0, 0, 1280, 800), QRect(0, 30, 1280, 770)},
                                {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1870, 1080)}};
    const QSize size(340, 300);
    struct Case {
        QPoint cursor;
        int primary;
        std::optional<QPoint> expected;
    };
    for (const Case& c : std::vector<Case>{
             // On the second screen: its available area ends at x = 3150.
             {{2000, 500}, 0, QPoint(3150 - 16 - 340, 16)},
             // On the first: below its top panel.
             {{10, 10}, 0, QPoint(1280 - 16 - 340, 30 + 16)},
             // Outside every screen: the primary one.
             {{-50, -50}, 1, QPoint(3150 - 16 - 340, 16)},
         }) {
        EXPECT_EQ(
            PWStyleSampleCollectorPanel::topRightPlacement(c.cursor, screens, c.primary, size, 16),
            c.expected);
    }
    EXPECT_EQ(PWStyleSampleCollectorPanel::topRightPlacement({5, 5}, {}, -1, size, 16),
              std::nullopt);
}

TEST(StyleCollectorPanelWindowTest, NeverTakesTheFocusAndIsCutToRoundedCorners) {
    VirtualScheduler scheduler;
    State state;
    state.appendSample(captured("a", "x"));
    PWStyleSampleCollectorPanel panel(state, scheduler);
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(panel.size(), panel.view()->sizeHint());
    for (QWidget* control : panel.findChildren<QAbstractButton*>())
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
    // The mask leaves the corners out, so no compositor is needed for them.
    const QRegion mask = panel.mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(panel.width() - 1, 0)));
    EXPECT_TRUE(mask.contains(QPoint(panel.width() / 2, panel.height() / 2)));
    // A taller page grows the window downwards, its top right corner in place.
    panel.move(500, 40);
    const QPoint topRight = panel.geometry().topRight();
    state.setCaptureError(QStringLiteral("Could not capture text — check Accessibility "
                                         "permissions"));
    EXPECT_EQ(panel.geometry().topRight(), topRight);
    EXPECT_EQ(panel.size(), panel.view()->sizeHint());
    EXPECT_TRUE(panel.mask().contains(QPoint(panel.width() / 2, panel.height() - 20)));

    // The outcome page in the shown window: the view fills it, and the message keeps every line.
    state.setPhase(State::Phase::success(2, 2));
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.view()->size(), panel.size());
    auto* message = panel.view()->findChild<QLabel*>("collectSamples_outcome_message");
    ASSERT_TRUE(message);
    EXPECT_GE(message->height(), message->heightForWidth(message->width()));
    flushDeletes();
}

// The flow over a store, with a frontmost application whose selection is whatever the test puts
// there, and panels that only record.
class StyleCollectionFlowTest : public StylesTest {
protected:
    StyleCollectionFlowTest() : store(makeStore()) {
        frontmost.setFrontmost(app(QStringLiteral("slack"), 100));
        flow = std::make_unique<StyleCollectionFlow>(store, [this] {
            StyleSampleCollectorCoordinator::Collaborators c;
            c.captureSelection = [this]() -> Task<std::optional<CapturedText>> {
                co_return selection;
            };
            c.frontmost = &frontmost;
            c.defaults = &m_defaults;
            c.makePanel = [this](State&) -> std::unique_ptr<StyleCollectorPanel> {
                ++panels;
                return nullptr;
            };
            return c;
        });
        QObject::connect(flow.get(), &StyleCollectionFlow::openStyleRequested, flow.get(),
                         [this](const std::shared_ptr<Style>& style) { opened.push_back(style); });
        QObject::connect(flow.get(), &StyleCollectionFlow::closeEditorRequested, flow.get(),
                         [this] { ++editorCloses; });
    }
    ~StyleCollectionFlowTest() override {
        flow.reset();
        flushDeletes();
        m_clock.runUntilIdle();
    }

    static ApplicationIdentity app(const QString& wmClass, qint64 pid) {
        ApplicationIdentity identity;
        identity.wmClass = wmClass;
        identity.wmInstance = wmClass.toLower();
        identity.processId = pid;
        return identity;
    }

    void captureFrom(const QString& wmClass, const QString& text) {
        frontmost.setFrontmost(app(wmClass, 100));
        selection = CapturedText{};
        selection->plainText = text;
        StyleSampleCollectorState::invoke(flow->collectorState()->onCapture);
        m_clock.runUntilIdle();
    }

    State& state() { return *flow->collectorState(); }

    std::shared_ptr<StyleStore> store;
    InMemoryFrontmostApplication frontmost;
    std::optional<CapturedText> selection;
    std::unique_ptr<StyleCollectionFlow> flow;
    std::vector<std::shared_ptr<Style>> opened;
    int editorCloses = 0;
    int panels = 0;
};

TEST_F(StyleCollectionFlowTest, NewStylesOpenTheFirstInTheEditorAndNoSecondCollectionStarts) {
    flow->openCreateStyleFlow();
    ASSERT_TRUE(flow->isCollecting());
    EXPECT_TRUE(flow->showsLayer());
    EXPECT_TRUE(flow->layerTakesInput());
    EXPECT_EQ(panels, 1);
    captureFrom(QStringLiteral("slack"), QStringLiteral("hey there"));
    captureFrom(QStringLiteral("thunderbird"), QStringLiteral("Dear Sir"));
    ASSERT_EQ(state().samples().size(), 2u);

    StyleSampleCollectorState::invoke(state().onFinish);
    // The result page shows: the layer is down, but the collector stays and a new one waits.
    EXPECT_FALSE(flow->showsLayer());
    EXPECT_TRUE(flow->isCollecting());
    flow->openCreateStyleFlow();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(store->styles().size(), 2u);

    StyleSampleCollectorState::invoke(state().onAcknowledge);
    EXPECT_FALSE(flow->isCollecting());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->samples().size(), 1u);
    EXPECT_EQ(opened[0]->samples()[0]->attributedText().string(), "hey there");
    EXPECT_EQ(editorCloses, 0);
}

TEST_F(StyleCollectionFlowTest, CancelledCreationOpensNothingAndTheLayerAsksBeforeDropping) {
    flow->openCreateStyleFlow();
    captureFrom(QStringLiteral("slack"), QStringLiteral("one"));
    flow->cancelFromLayer();
    EXPECT_TRUE(flow->isCollecting());
    EXPECT_TRUE(state().showingDiscardConfirmation());
    StyleSampleCollectorState::invoke(state().onConfirmDiscard);
    EXPECT_FALSE(flow->isCollecting());
    EXPECT_FALSE(flow->showsLayer());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(store->styles().empty());

    // Without samples Cancel ends at once.
    flow->openCreateStyleFlow();
    flow->cancelFromLayer();
    EXPECT_FALSE(flow->isCollecting());
}

TEST_F(StyleCollectionFlowTest, AddingOffersTheSamplesInOrderAndReturnsToTheStyle) {
    auto style = store->createStyle(QStringLiteral("Mail"), {});
    for (const char* text : {"three", "one-a", "one-b", "zero"})
        store->addSample(style, AttributedText(QString::fromLatin1(text)));
    const qint64 orders[] = {3, 1, 1, 0};
    auto samples = style->samples();
    std::stable_sort(samples.begin(), samples.end(),
                     [](const auto& a, const auto& b) { return a->sortOrder() < b->sortOrder(); });
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i]->setSortOrder(orders[i]);

    flow->openAddSamplesFlow(style);
    EXPECT_EQ(editorCloses, 1);
    const auto mode = state().mode();
    ASSERT_EQ(mode.kind, State::Mode::Kind::addingTo);
    EXPECT_EQ(mode.styleName, "Mail");
    QStringList existing;
    for (const auto& sample : mode.existing)
        existing << sample.attributed.string();
    EXPECT_EQ(existing, (QStringList{"zero", "one-a", "one-b", "three"}));

    // A second request, of either kind, is ignored.
    flow->openCreateStyleFlow();
    flow->openAddSamplesFlow(style);
    EXPECT_EQ(panels, 1);

    // Cancelled: back to the same style.
    flow->cancelFromLayer();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], style);

    // Completed: the style again, with its new sample.
    flow->openAddSamplesFlow(style);
    captureFrom(QStringLiteral("slack"), QStringLiteral("fresh"));
    StyleSampleCollectorState::invoke(state().onFinish);
    EXPECT_FALSE(flow->isCollecting());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], style);
    EXPECT_EQ(style->samples().size(), 5u);
}

TEST_F(StyleCollectionFlowTest, ACancelledAddNeverReopensADeletedStyle) {
    auto style = store->createStyle(QStringLiteral("Mail"), {});
    flow->openAddSamplesFlow(style);
    // Deleted from elsewhere (another window, a sync) while the panel collects.
    ASSERT_EQ(store->deleteStyle(style), StyleChange::saved);
    flow->cancelFromLayer();
    EXPECT_FALSE(flow->isCollecting());
    EXPECT_TRUE(opened.empty());

    // A failed add (nothing captured) on a deleted style opens nothing either.
    auto other = store->createStyle(QStringLiteral("Chat"), {});
    flow->openAddSamplesFlow(other);
    StyleSampleCollectorState::invoke(state().onFinish);
    store->deleteStyle(other);
    StyleSampleCollectorState::invoke(state().onAcknowledge);
    EXPECT_TRUE(opened.empty());
}

TEST_F(StyleCollectionFlowTest, TheLayerCoversTheHostAndItsCancelAndEscapeEndTheCollection) {
    QWidget host;
    host.resize(900, 600);
    StyleCollectionLayer layer(*flow, &host);
    host.show();
    EXPECT_FALSE(layer.isVisible());
    flow->openCreateStyleFlow();
    EXPECT_TRUE(layer.isVisible());
    EXPECT_EQ(layer.geometry(), host.rect());
    EXPECT_EQ(labelText(layer, "collectSamples_overlay_title"), "Style Sample Collection");
    EXPECT_FALSE(layer.testAttribute(Qt::WA_TransparentForMouseEvents));
    // The explanation's two lines show in full, however narrow the window.
    for (const int width : {900, 420}) {
        host.resize(width, 500);
        EXPECT_EQ(layer.geometry(), host.rect());
        auto* body = child<QLabel>(layer, "collectSamples_overlay_body");
        EXPECT_LE(body->width(), 520);
        EXPECT_GE(body->height(), body->heightForWidth(body->width()));
        EXPECT_GE(body->height(), 2 * body->fontMetrics().lineSpacing());
    }

    layer.cancelButton()->click();
    EXPECT_FALSE(flow->isCollecting());
    EXPECT_FALSE(layer.isVisible());

    // With a sample, Escape asks in the layer too; Discard ends the collection.
    flow->openCreateStyleFlow();
    captureFrom(QStringLiteral("slack"), QStringLiteral("one"));
    QTest::keyClick(&layer, Qt::Key_Escape);
    EXPECT_TRUE(flow->isCollecting());
    EXPECT_EQ(labelText(layer, "collectSamples_overlay_title"), "Discard 1 sample?");
    EXPECT_FALSE(layer.cancelButton()->isVisible());
    child<QPushButton>(layer, "collectSamples_overlay_button_keep")->click();
    EXPECT_EQ(labelText(layer, "collectSamples_overlay_title"), "Style Sample Collection");
    QTest::keyClick(&layer, Qt::Key_Escape);
    child<QPushButton>(layer, "collectSamples_overlay_button_discard")->click();
    EXPECT_FALSE(flow->isCollecting());
    EXPECT_FALSE(layer.isVisible());
}

TEST_F(StyleCollectionFlowTest, TheEditorsAddSampleStopsAtTheLimit) {
    auto style = store->createStyle(QStringLiteral("Mail"), {});
    for (int i = 0; i < 24; ++i)
        store->addSample(style, AttributedText(QStringLiteral("s%1").arg(i)));
    QWidget host;
    auto* model = new StyleEditorModel(store, style);
    StyleEditorView view(model, &host);
    QSignalSpy requests(model, &StyleEditorModel::addSamplesRequested);
    EXPECT_EQ(model->sampleLimitText(), "24 / 25");
    EXPECT_FALSE(view.addSampleButton()->isHidden());
    view.addSampleButton()->click();
    EXPECT_EQ(requests.size(), 1);
    store->addSample(style, AttributedText(QStringLiteral("s24")));
    model->commitName(); // a refresh
    EXPECT_EQ(model->sampleLimitText(), "25 / 25");
    EXPECT_TRUE(view.addSampleButton()->isHidden());
    EXPECT_FALSE(view.findChild<QLabel*>("style_editor_sample_limit")->isHidden());
    model->requestMoreSamples();
    EXPECT_EQ(requests.size(), 1);
    flushDeletes();
}

} // namespace
} // namespace penwick::test
