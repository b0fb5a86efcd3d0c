#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "editor/core/EditorContext.h"
#include "editor/core/RichTextCodec.h"
#include "editor/features/EditorAssembly.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PasteService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/ResultCopyCoordinator.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "settings/Preferences.h"
#include "settings/RecordingAnalytics.h"
#include "support/LogCapture.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationTestSupport.h"
#include "ui/tools/RewriteToolViewModel.h"
#include "ui/tools/ToolWidgets.h"
#include "ui/tools/TranslateToolViewModel.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using namespace std::chrono_literals;
using Kind = TranslationStatus::Kind;

namespace {

// The services both tools stand on: an AI backend answered in memory, the translation assembly
// with fakes, two headless editors, a paste service over an in-memory pasteboard and recorded
// analytics.
class ToolFixture : public ::testing::Test {
protected:
    ToolFixture() {
        model->answer = [this](const TemplateRequest& request) {
            return TemplateResponse{answerFor(request), 7, 2};
        };
        translateCoordinator.setAnalyticsService(analyticsService());
        rewriteCoordinator.setAnalyticsService(analyticsService());
        translateCoordinator.setPasteService(&paste);
        rewriteCoordinator.setPasteService(&paste);
    }

    // The translation keeps every marker and puts two words into Spanish; anything else gets a
    // fixed reply.
    static QString answerFor(const TemplateRequest& request) {
        if (request.variables.contains("input_text")) {
            return request.variables.value("input_text")
                .replace("Hello", "Hola")
                .replace("world", "mundo");
        }
        return QStringLiteral("Draft reply");
    }

    std::shared_ptr<AnalyticsService> analyticsService() {
        return std::shared_ptr<AnalyticsService>(&analytics.service, [](AnalyticsService*) {});
    }

    QStringList eventNames() const {
        QStringList names;
        for (const auto& event : analytics.events()) {
            names << event.first;
        }
        return names;
    }
    std::optional<QVariantMap> event(const QString& name) const {
        for (const auto& e : analytics.events()) {
            if (e.first == name) {
                return e.second;
            }
        }
        return std::nullopt;
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, model, defaults, scheduler, scheduler, {}}};
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    TranslationAssembly translation{
        {defaults, scheduler, std::make_shared<FakeTranslationEngine>(), recognizer}};
    std::shared_ptr<const RichTextCodec> codec = std::make_shared<PlatformRichTextCodec>();
    EditorCollaborators collaborators{scheduler, scheduler, codec};
    HeadlessEditorAssembly source{collaborators, HeadlessEditorAssembly::Preset::standard};
    HeadlessEditorAssembly result{collaborators, HeadlessEditorAssembly::Preset::minimal};
    InMemoryPasteboard pasteboard;
    PasteService paste{{&pasteboard, nullptr, nullptr, codec.get(), defaultHtmlConverters(),
                        &defaults, &scheduler, nullptr, false}};
    RecordingAnalytics analytics;
    TranslateToolCoordinator translateCoordinator;
    RewriteToolCoordinator rewriteCoordinator;
};

class TranslateToolTest : public ToolFixture {
protected:
    TranslateToolTest() {
        tool->setEditors(&source.context(), &result.context());
        tool->loadLanguagesOnAppear();
    }

    void setSource(const AttributedText& text) {
        source.context().loadRTF(codec->writeRtf(text), std::nullopt, text.string());
        tool->setSourcePlainText(text.string());
    }
    QString translated() const {
        const auto snapshot = result.context().attributedStringSnapshot();
        return snapshot ? snapshot->string() : QString();
    }

    std::unique_ptr<TranslateToolViewModel> tool =
        std::make_unique<TranslateToolViewModel>(TranslateToolViewModel::Services{
            ai, translateCoordinator, [this] { return translation.makeService(); }, scheduler,
            codec.get()});
};

TEST_F(TranslateToolTest, TheDefaultTargetIsTheFirstSpanishWhateverItsRegion) {
    ASSERT_TRUE(tool->selectedLanguage());
    EXPECT_EQ(TranslateToolViewModel::primarySubtag(tool->selectedLanguage()->id), "es");
    EXPECT_EQ(tool->selectedLanguage()->displayName, "Spanish (Latin America)");

    const QList<SupportedTranslationLanguage> noSpanish{{"ar", "Arabic", true},
                                                        {"de", "German", true}};
    EXPECT_EQ(TranslateToolViewModel::defaultTarget(noSpanish)->id, "ar");
    EXPECT_FALSE(TranslateToolViewModel::defaultTarget({}));
    EXPECT_EQ(
        TranslateToolViewModel::defaultTarget({{"de", "German", true}, {"es", "Spanish", true}})
            ->id,
        "es");
}

TEST_F(TranslateToolTest, StartChecksTargetViewSourceAndConsentInThatOrder) {
    struct Case {
        const char* name;
        bool language;
        bool view;
        QString text;
        bool consent;
        const char* line; // expected log line, or empty
        bool sheet;
    };
    const Case cases[] = {
        {"no target", false, true, "Hello", true, "No target language selected", false},
        {"no view", true, false, "Hello", true, "Cannot translate: no source text view", false},
        {"empty", true, true, "", true, "Cannot translate: source is empty", false},
        {"no consent", true, true, "Hello", false, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TranslateToolViewModel fresh({ai, translateCoordinator,
                                      [this] { return translation.makeService(); }, scheduler,
                                      codec.get()});
        if (c.language) {
            fresh.loadLanguagesOnAppear();
        }
        source.context().loadRTF(std::nullopt, std::nullopt, c.text);
        fresh.setEditors(c.view ? &source.context() : nullptr, &result.context());
        ai.setHasAcceptedAIConsent(c.consent);
        fresh.startTranslation();
        scheduler.runUntilIdle();
        if (*c.line) {
            EXPECT_TRUE(log.contains(c.line, "translation"));
        }
        EXPECT_EQ(fresh.showAIConsent(), c.sheet);
        EXPECT_TRUE(model->requests.isEmpty());
        EXPECT_TRUE(eventNames().isEmpty());
    }
}

TEST_F(TranslateToolTest, CanTranslateNeedsTargetTextAndNoRunUnderWay) {
    ai.acceptConsent();
    EXPECT_FALSE(tool->canTranslate()) << "no text";
    setSource(rich({{" \n ", plain()}}));
    EXPECT_FALSE(tool->canTranslate()) << "blank text";
    setSource(rich({{"Hello ", plain()}, {"world", bold()}}));
    EXPECT_TRUE(tool->canTranslate());

    model->holdAnswers();
    tool->startTranslation();
    scheduler.runUntilIdle();
    EXPECT_TRUE(tool->isBusy());
    EXPECT_FALSE(tool->canTranslate()) << "a run is under way";
    model->fail(
        std::make_exception_ptr(AIError::generationFailed(QStringLiteral("The model failed."))));
    scheduler.runUntilIdle();
    EXPECT_EQ(tool->status().kind, Kind::failed);
    EXPECT_TRUE(tool->canTranslate()) << "a failed run may be tried again";
    EXPECT_EQ(event("Translation Failed")->value("error_type").toString(), "api_error");
}

TEST_F(TranslateToolTest, ADoubleAcceptOfTheConsentCardSendsOneRequest) {
    setSource(rich({{"Hello ", plain()}, {"world", bold()}}));
    tool->startTranslation();
    ASSERT_TRUE(tool->showAIConsent());
    tool->acceptConsentAndTranslate();
    tool->acceptConsentAndTranslate();
    scheduler.runUntilIdle();

    EXPECT_EQ(model->requests.size(), 1);
    EXPECT_TRUE(ai.hasAcceptedAIConsent());
    EXPECT_EQ(tool->status().kind, Kind::idle);
    EXPECT_EQ(translated(), "Hola mundo");
    EXPECT_EQ(eventNames().count("Translation Started"), 1);
}

TEST_F(TranslateToolTest, TheRunTranslatesTheSourceAsItWasWhenStartedKeepingBold) {
    ai.acceptConsent();
    setSource(rich({{"Hello ", plain()}, {"world", bold()}}));
    model->holdAnswers();
    const MonoTime started = scheduler.now();
    tool->startTranslation();
    scheduler.runUntilIdle();
    // The user types on while the request is out.
    source.context().loadRTF(std::nullopt, std::nullopt, "Something else entirely");
    scheduler.advance(1500ms);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.now() - started).count();
    ASSERT_GE(elapsed, 1500);
    model->release({answerFor(model->requests.first()), 7, 2});
    scheduler.runUntilIdle();

    EXPECT_TRUE(model->requests.first().variables.value("input_text").contains("Hello"));
    EXPECT_EQ(translated(), "Hola mundo");
    const auto snapshot = result.context().attributedStringSnapshot();
    EXPECT_TRUE(isBoldAt(*snapshot, snapshot->string().indexOf("mundo")));
    EXPECT_FALSE(isBoldAt(*snapshot, 0));
    const auto completed = event("Translation Completed");
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->value("duration_ms").toLongLong(), elapsed);
    EXPECT_EQ(completed->value("target_language").toString(), "es-419");
    EXPECT_EQ(tool->status().kind, Kind::idle);
}

TEST_F(TranslateToolTest, ClearDismissAndCloseDropALateOutcome) {
    ai.acceptConsent();
    model->holdAnswers();
    for (const char* how : {"clear", "dismiss", "close"}) {
        SCOPED_TRACE(how);
        scheduler.advanceSeconds(3); // past the request rate window
        analytics.clear();
        setSource(rich({{"Hello world", plain()}}));
        tool->startTranslation();
        scheduler.runUntilIdle();
        ASSERT_TRUE(tool->hasRunningTranslation());
        if (QLatin1String(how) == "clear") {
            tool->clearEditors();
        } else if (QLatin1String(how) == "dismiss") {
            tool->dismissFailure();
        } else {
            tool->close();
        }
        EXPECT_FALSE(tool->hasRunningTranslation());
        EXPECT_EQ(tool->status().kind, Kind::idle);
        model->release({QStringLiteral("Hola mundo"), 7, 2});
        scheduler.runUntilIdle();
        EXPECT_EQ(translated(), "");
        EXPECT_EQ(tool->status().kind, Kind::idle);
        EXPECT_FALSE(eventNames().contains("Translation Completed"));
    }
    // A run started after a cleared one has its own outcome.
    scheduler.advanceSeconds(3);
    setSource(rich({{"Hello world", plain()}}));
    tool->startTranslation();
    scheduler.runUntilIdle();
    model->release({QStringLiteral("Hola mundo"), 7, 2});
    scheduler.runUntilIdle();
    EXPECT_EQ(translated(), "Hola mundo");
}

TEST_F(TranslateToolTest, ARunOutlivingTheToolEndsQuietly) {
    ai.acceptConsent();
    model->holdAnswers();
    setSource(rich({{"Hello world", plain()}}));
    tool->startTranslation();
    scheduler.runUntilIdle();
    tool.reset();
    model->release({QStringLiteral("Hola mundo"), 7, 2});
    scheduler.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(eventNames().contains("Translation Completed"));
}

TEST_F(TranslateToolTest, CopyTellsTheUserWhenNothingWasCopied) {
    result.context().loadRTF(codec->writeRtf(rich({{"Hola ", plain()}, {"mundo", bold()}})),
                             std::nullopt, "Hola mundo");
    translateCoordinator.setPasteService(nullptr);
    tool->copyTranslation();
    EXPECT_EQ(tool->copyFeedback(), TranslateToolViewModel::kCopyFailedMessage);
    EXPECT_FALSE(log.contains("Copied translation to clipboard"));

    translateCoordinator.setPasteService(&paste);
    tool->copyTranslation();
    EXPECT_EQ(tool->copyFeedback(), "");
    EXPECT_TRUE(log.contains("Copied translation to clipboard", "ui"));
    EXPECT_EQ(pasteboard.contents().string(), "Hola mundo");
    EXPECT_TRUE(eventNames().contains("Translation Result Copied"));
}

TEST_F(TranslateToolTest, PasteReplacesTheSourceAndReloadsTargetsForItsLanguage) {
    recognizer->setFallback(QStringLiteral("de"));
    QMimeData data;
    data.setHtml("<p>Hallo <b>Welt</b></p>");
    data.setText("Hallo Welt");
    tool->pasteIntoSource(&data);
    EXPECT_EQ(tool->sourcePlainText(), "Hallo Welt");
    const auto pasted = source.context().attributedStringSnapshot();
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(isBoldAt(*pasted, 6));
    EXPECT_TRUE(log.contains("Pasted into translate source {source=html}", "ui"));
    for (const auto& language : tool->supportedLanguages()) {
        EXPECT_NE(language.id, "de");
    }
    EXPECT_EQ(tool->selectedLanguage()->id, "es-419") << "the target is kept";

    QMimeData empty;
    log.clear();
    tool->pasteIntoSource(&empty);
    EXPECT_EQ(tool->sourcePlainText(), "Hallo Welt");
    EXPECT_FALSE(log.contains("Pasted into translate source"));
}

TEST_F(TranslateToolTest, TheConsentCardNamesTheConfiguredHostAndPromisesNothingElse) {
    const QString disclosure = tool->consentDisclosure();
    EXPECT_TRUE(disclosure.contains("ai.example.com")) << qPrintable(disclosure);
    EXPECT_FALSE(disclosure.contains("Google"));
    EXPECT_FALSE(disclosure.contains("not stored"));
    EXPECT_FALSE(disclosure.contains("train"));

    AIConsentModalView card(disclosure, QUrl());
    EXPECT_EQ(card.disclosure(), disclosure);
    EXPECT_FALSE(card.privacyButton()) << "no link without a privacy address";
    int dismissed = 0;
    QObject::connect(&card, &AIConsentModalView::dismissed, [&] { ++dismissed; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&card, &escape);
    EXPECT_EQ(dismissed, 1);
}

// A long failure reads in lines of the card's full width, not in a narrow column of short lines;
// a short one keeps the card small.
TEST(ToolLayout, TheStatusCardWidensForALongMessage) {
    ToolStatusCard card;
    card.showFailure(QStringLiteral("Translation failed: AI is not set up. Choose an AI provider "
                                    "in Settings, or start Penwick with PENWICK_AI_BASE_URL and "
                                    "PENWICK_AI_MODEL set (for example to a local server)."));
    const QLabel* line = card.findChild<QLabel*>(QStringLiteral("status_line"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->width(), 320);
    EXPECT_LT(card.height(), 220);
    card.showProgress(QStringLiteral("Translating…"));
    EXPECT_LT(line->width(), 200);
}

TEST(ToolLayout, TheButtonCornerIsReservedOnlyWhenThereIsRoomBesideIt) {
    EXPECT_FALSE(buttonCornerReservation(100));
    EXPECT_FALSE(buttonCornerReservation(152));
    EXPECT_EQ(buttonCornerReservation(400), QRectF(248, 0, 152, 28));
}

class RewriteToolTest : public ToolFixture {
protected:
    RewriteToolTest() { tool->setEditors(&source.context(), &result.context()); }

    void choose(const QString& category, const QString& subtool) {
        defaults.setValue(PreferenceKeys::rewriteToolCategory.toString(), category);
        defaults.setValue(PreferenceKeys::rewriteToolSubtool.toString(), subtool);
    }
    QString resultText() const {
        const auto snapshot = result.context().attributedStringSnapshot();
        return snapshot ? snapshot->string() : QString();
    }

    std::unique_ptr<RewriteToolViewModel> tool = std::make_unique<RewriteToolViewModel>(
        RewriteToolViewModel::Services{ai, rewriteCoordinator, defaults, scheduler, codec.get()});
};

TEST_F(RewriteToolTest, EachSubtoolAsksForItsFeatureInputsAndTemplate) {
    struct Case {
        RewriteSubtool subtool;
        AIFeature feature;
        QStringList keys;
        std::optional<QString> templateID;
    };
    const QStringList scenario{"agent_notes", "customer_message"};
    const Case cases[] = {
        {RewriteSubtool::angryCustomer, AIFeature::replyScenario, scenario,
         "reply-scenario-angry-customer"},
        {RewriteSubtool::humanize, AIFeature::replyScenario, scenario, "reply-scenario-humanize"},
        {RewriteSubtool::closeTicket, AIFeature::replyScenario, scenario,
         "reply-scenario-close-ticket"},
        {RewriteSubtool::proofread, AIFeature::grammarFix, {"text"}, std::nullopt},
        {RewriteSubtool::friendly, AIFeature::toneChange, {"text", "tone"}, std::nullopt},
        {RewriteSubtool::shorten, AIFeature::custom, {"instruction", "text"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(RewriteSubtools::rawValue(c.subtool).toStdString());
        const RewriteRequest request = RewriteToolViewModel::request(c.subtool, "msg", "notes");
        EXPECT_EQ(request.feature, c.feature);
        EXPECT_EQ(request.inputs.keys(), c.keys);
        EXPECT_EQ(request.templateID, c.templateID);
    }
    EXPECT_EQ(RewriteToolViewModel::request(RewriteSubtool::friendly, "m", "").inputs.value("tone"),
              "friendly and warm");
    EXPECT_EQ(
        RewriteToolViewModel::request(RewriteSubtool::shorten, "m", "").inputs.value("instruction"),
        RewriteToolViewModel::kShortenInstruction);
}

TEST_F(RewriteToolTest, PickersKeepOrReplaceTheSubtoolAndPersistTheChoice) {
    EXPECT_EQ(tool->selectedCategory(), RewriteCategory::scenarios);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::angryCustomer);

    tool->toggleSubtool(RewriteSubtool::badNews);
    tool->selectCategory(RewriteCategory::polish);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::proofread);
    tool->selectCategory(RewriteCategory::scenarios);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::angryCustomer);
    tool->toggleSubtool(RewriteSubtool::angryCustomer);
    EXPECT_EQ(tool->selectedSubtoolRaw(), "");
    EXPECT_TRUE(tool->hasTwoInputs());
    tool->selectCategory(RewriteCategory::polish);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::proofread);
    EXPECT_FALSE(tool->hasTwoInputs());
    EXPECT_EQ(defaults.stringValue("rewriteToolCategory"), "polish");
    EXPECT_EQ(defaults.stringValue("rewriteToolSubtool"), "proofread");

    // "humanize" stored with polish: the notes follow humanize; Polish picks proofread,
    // Scenarios keeps humanize.
    choose("polish", "humanize");
    EXPECT_TRUE(tool->hasTwoInputs());
    tool->selectCategory(RewriteCategory::scenarios);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::humanize);
    choose("polish", "humanize");
    tool->selectCategory(RewriteCategory::polish);
    EXPECT_EQ(tool->selectedSubtool(), RewriteSubtool::proofread);

    choose("scenarios", "nonsense");
    EXPECT_FALSE(tool->selectedSubtool());
    tool->setSourcePlainText("Where is my order?");
    EXPECT_FALSE(tool->canGenerate());
}

TEST_F(RewriteToolTest, EventsReportTheSubtoolsCategoryAndOnlyNotesThatWereSent) {
    ai.acceptConsent();
    choose("polish", "humanize");
    tool->setSourcePlainText("  Where is my order?  ");
    tool->setAgentNotes("Refund it");
    tool->generateReply();
    scheduler.runUntilIdle();
    auto started = event("Rewrite Started");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->value("category").toString(), "scenarios");
    EXPECT_TRUE(started->value("has_notes").toBool());
    EXPECT_EQ(started->value("input_length").toLongLong(), 18);
    EXPECT_EQ(model->requests.first().variables.value("agent_notes"), "Refund it");
    EXPECT_EQ(event("Rewrite Completed")->value("category").toString(), "scenarios");
    EXPECT_EQ(resultText(), "Draft reply");

    analytics.clear();
    scheduler.advanceSeconds(3);
    choose("scenarios", "proofread");
    log.clear();
    tool->generateReply();
    scheduler.runUntilIdle();
    started = event("Rewrite Started");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->value("category").toString(), "polish");
    EXPECT_FALSE(started->value("has_notes").toBool()) << "notes are not sent with proofread";
    EXPECT_FALSE(model->requests.last().variables.contains("agent_notes"));
    EXPECT_TRUE(log.contains("hasNotes=false", "ai"));
}

TEST_F(RewriteToolTest, ClearDuringASlowAnswerKeepsTheResultEmpty) {
    ai.acceptConsent();
    model->holdAnswers();
    tool->setSourcePlainText("Where is my order?");
    tool->generateReply();
    scheduler.runUntilIdle();
    EXPECT_EQ(tool->replyStatus().kind, ReplyStatus::Kind::generating);
    tool->clearEditors();
    model->release({QStringLiteral("Late reply"), 7, 2});
    scheduler.runUntilIdle();

    EXPECT_EQ(tool->replyStatus().kind, ReplyStatus::Kind::idle);
    EXPECT_EQ(tool->resultPlainText(), "");
    EXPECT_EQ(resultText(), "");
    EXPECT_FALSE(eventNames().contains("Rewrite Completed"));
}

TEST_F(RewriteToolTest, ADoubleAcceptSendsOneRequestAndTheResultSettlesToIdle) {
    tool->setSourcePlainText("Where is my order?");
    tool->generateReply();
    ASSERT_TRUE(tool->showAIConsent());
    tool->acceptConsentAndGenerate();
    tool->acceptConsentAndGenerate();
    scheduler.runPending();
    EXPECT_EQ(model->requests.size(), 1);
    EXPECT_EQ(tool->replyStatus().kind, ReplyStatus::Kind::completed);
    EXPECT_FALSE(log.contains("Reply generation failed"));
    scheduler.advance(2999ms);
    EXPECT_EQ(tool->replyStatus().kind, ReplyStatus::Kind::completed);
    scheduler.advance(1ms);
    EXPECT_EQ(tool->replyStatus().kind, ReplyStatus::Kind::idle);
    EXPECT_EQ(resultText(), "Draft reply");
}

TEST_F(RewriteToolTest, CopyTellsTheUserWhenNothingWasCopied) {
    result.context().loadRTF(std::nullopt, std::nullopt, "Draft reply");
    rewriteCoordinator.setPasteService(nullptr);
    tool->copyResult();
    EXPECT_EQ(tool->copyFeedback(), RewriteToolViewModel::kCopyFailedMessage);
    EXPECT_FALSE(log.contains("Copied generated reply to clipboard"));
    rewriteCoordinator.setPasteService(&paste);
    tool->copyResult();
    EXPECT_EQ(tool->copyFeedback(), "");
    EXPECT_EQ(pasteboard.contents().string(), "Draft reply");
    EXPECT_TRUE(log.contains("Copied generated reply to clipboard", "ui"));
}

} // namespace

namespace {

// No AI provider set up, even with a consent kept in memory: Generate shows the set-up card in
// place of a request that could only fail, and its button leaves for the provider's settings.
TEST_F(RewriteToolTest, WithoutAProviderGenerateAsksForOneAndSendsNothing) {
    AIService unconfigured{{config,
                            std::make_shared<UnconfiguredTemplateModel>(),
                            defaults,
                            scheduler,
                            scheduler,
                            {}}};
    unconfigured.setHasAcceptedAIConsent(true);
    int opened = 0;
    RewriteToolViewModel bare(
        {unconfigured, rewriteCoordinator, defaults, scheduler, codec.get(), [&] { ++opened; }});
    bare.setEditors(&source.context(), &result.context());
    bare.setSourcePlainText("Where is my order?");
    bare.generateReply();
    scheduler.runPending();
    ASSERT_TRUE(bare.showAIConsent());
    EXPECT_TRUE(bare.consentNeedsProvider());
    EXPECT_EQ(bare.replyStatus().kind, ReplyStatus::Kind::idle) << "no failure shown";
    bare.openAIProviderSettings();
    EXPECT_FALSE(bare.showAIConsent());
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(model->requests.isEmpty());
    EXPECT_FALSE(tool->consentNeedsProvider()) << "the fixture's provider is set up";
}

} // namespace
