#include "ai/AIService.h"

#include "AITestSupport.h"
#include "ai/AIRemoteConfigManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/ai/EventLoopSpin.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Status = AIServiceStatus;
using StatusKind = AIServiceStatus::Kind;

namespace {

// The service over one of the real backends, each against its loopback fake; time is virtual,
// the network is real.
class AIServiceTest : public ::testing::TestWithParam<LoopbackBackend::Kind> {
protected:
    AIServiceTest() {
        QObject::connect(&service, &AIService::statusChanged, &service,
                         [this] { statuses.append(service.status()); });
    }

    std::shared_ptr<TaskOutcome<AIResponse>> request(AIFeature feature, AIInputs inputs,
                                                     std::optional<QString> templateID = {}) {
        return start(service.generate(feature, std::move(inputs), std::move(templateID)));
    }
    // Starts a request and waits for its end.
    std::shared_ptr<TaskOutcome<AIResponse>> run(AIFeature feature, AIInputs inputs) {
        auto out = request(feature, std::move(inputs));
        spinUntil([&] { return out->finished; });
        return out;
    }
    static std::optional<AIError> errorOf(const TaskOutcome<AIResponse>& out) {
        return out.errorAs<AIError>();
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    LoopbackBackend backend{GetParam()};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService service{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    QList<Status> statuses;
    const AIInputs text{{"text", "teh cat sat"}};
};

std::string backendName(const ::testing::TestParamInfo<LoopbackBackend::Kind>& info) {
    return info.param == LoopbackBackend::Kind::chatCompletions ? "chat" : "hosted";
}

INSTANTIATE_TEST_SUITE_P(Backends, AIServiceTest,
                         ::testing::Values(LoopbackBackend::Kind::chatCompletions,
                                           LoopbackBackend::Kind::hostedTemplates),
                         backendName);

} // namespace

TEST_P(AIServiceTest, WithoutConsentNothingIsSentUntilItIsAccepted) {
    EXPECT_FALSE(service.hasAcceptedAIConsent());
    const auto refused = run(AIFeature::grammarFix, {});
    ASSERT_TRUE(errorOf(*refused));
    EXPECT_EQ(errorOf(*refused)->kind(), AIError::Kind::consentRequired) << "before the inputs";
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_FALSE(service.lastRequestTime());
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(log.contains("AI generation blocked — consent not accepted {feature=grammarFix}"));

    QSignalSpy consent(&service, &AIService::hasAcceptedAIConsentChanged);
    service.acceptConsent();
    EXPECT_EQ(consent.count(), 1);
    EXPECT_EQ(defaults.boolValue(AIService::kConsentKey), true);
    const auto accepted = run(AIFeature::grammarFix, text);
    ASSERT_TRUE(accepted->value);
    EXPECT_EQ(backend.requestCount(), 1);

    // Read back at the next start.
    AIService next{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    EXPECT_TRUE(next.hasAcceptedAIConsent());
}

TEST_P(AIServiceTest, BlankInputIsRefusedWithoutChangingAnything) {
    service.acceptConsent();
    for (const AIInputs& inputs :
         {AIInputs{}, AIInputs{{"text", " \t\n "}}, AIInputs{{"a", ""}, {"b", "\r\n"}}}) {
        const auto out = run(AIFeature::summarize, inputs);
        ASSERT_TRUE(errorOf(*out));
        EXPECT_EQ(errorOf(*out)->kind(), AIError::Kind::emptyInput);
    }
    EXPECT_EQ(backend.requestCount(), 0);
    EXPECT_FALSE(service.lastRequest());
    EXPECT_TRUE(statuses.isEmpty());
    const auto mixed = run(AIFeature::toneChange, {{"text", "  "}, {"tone", "warm"}});
    EXPECT_TRUE(mixed->value);
}

// Requests at 0.0 s, 1.5 s and 2.0 s on the monotonic clock: the refused one does not move the
// window.
TEST_P(AIServiceTest, TheRateWindowIsTwoSecondsFromTheLastAcceptedRequest) {
    service.acceptConsent();
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
    scheduler.advanceSeconds(1.5);
    const auto early = run(AIFeature::summarize, text);
    ASSERT_TRUE(errorOf(*early));
    EXPECT_EQ(errorOf(*early)->kind(), AIError::Kind::rateLimited);
    EXPECT_DOUBLE_EQ(errorOf(*early)->retryAfter(), 0.5);
    EXPECT_EQ(errorOf(*early)->userMessage(), "Too many requests. Please wait 0 seconds.");
    EXPECT_TRUE(log.contains("AI generation rate-limited {retryAfter=0.5}"));
    scheduler.advanceSeconds(0.5);
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
    EXPECT_EQ(backend.requestCount(), 2);
}

// Setting the system clock back an hour must not refuse requests for an hour.
TEST_P(AIServiceTest, TheRateWindowIgnoresTheWallClock) {
    service.acceptConsent();
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
    scheduler.setWallClock(scheduler.currentDateTime().addSecs(-3600));
    scheduler.advanceSeconds(2.0);
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
}

TEST_P(AIServiceTest, ACompletedRequestGoesBackToIdleThreeSecondsLater) {
    service.acceptConsent();
    backend.answerWith("the cat sat", 11, 3);
    QSignalSpy responses(&service, &AIService::lastResponseChanged);
    const auto out = run(AIFeature::grammarFix, text);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->text, "the cat sat");
    EXPECT_EQ(out->value->inputTokens, 11);
    EXPECT_EQ(out->value->outputTokens, 3);
    EXPECT_EQ(out->value->feature, AIFeature::grammarFix);
    ASSERT_TRUE(service.lastRequest());
    EXPECT_EQ(out->value->requestID, service.lastRequest()->id);
    EXPECT_EQ(service.lastRequest()->templateID, "grammar-fix-v1-0-0");
    EXPECT_EQ(service.lastRequest()->inputs, text);
    EXPECT_EQ(service.lastResponse(), out->value);
    EXPECT_EQ(responses.count(), 1);
    EXPECT_EQ(statuses,
              (QList<Status>{Status::preparing(), Status::generating(AIFeature::grammarFix),
                             Status::completed()}));
    scheduler.advanceSeconds(2.9);
    EXPECT_EQ(service.status(), Status::completed());
    scheduler.advanceSeconds(0.1);
    EXPECT_EQ(service.status(), Status::idle());
}

// The idle reset of an earlier completion leaves a later request's status alone.
TEST_P(AIServiceTest, AnEarlierCompletionsResetLeavesALaterRequestAlone) {
    service.acceptConsent();
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
    scheduler.advanceSeconds(2.0);
    backend.answerSlowly();
    auto slow = request(AIFeature::expand, text);
    ASSERT_TRUE(spinUntil([&] { return backend.server().heldCount() == 1; }));
    scheduler.advanceSeconds(1.0);
    EXPECT_EQ(service.status(), Status::generating(AIFeature::expand));
    backend.release("done");
    spinUntil([&] { return slow->finished; });
    ASSERT_TRUE(slow->value);
    // Completed at 3.0 s; the first completion's reset was due at 3.0 s and is gone.
    scheduler.advanceSeconds(2.5);
    EXPECT_EQ(service.status(), Status::completed());
    scheduler.advanceSeconds(0.5);
    EXPECT_EQ(service.status(), Status::idle());
}

// A backend's refusal (a JSON error body, a rate limit of its own) fails the request with a
// sentence naming the provider and its words; nothing is retried, and no status bars the next
// request.
TEST_P(AIServiceTest, BackendErrorsFailTheRequestWithTheirSentence) {
    service.acceptConsent();
    struct Case {
        int status;
        QString message;
        QByteArray retryAfter;
        QString says;
    };
    const QList<Case> table{
        {503,
         "The model is overloaded.",
         {},
         "answered with an error (HTTP 503): The model is overloaded"},
        {429, "Rate limit reached for requests", "7",
         "is receiving too many requests (HTTP 429): Rate limit reached for requests. Try again "
         "in 7 seconds."},
    };
    for (const Case& c : table) {
        log.clear();
        scheduler.advanceSeconds(2);
        backend.failWith(c.status, c.message, c.retryAfter);
        const int before = backend.requestCount();
        const auto out = run(AIFeature::summarize, text);
        ASSERT_TRUE(errorOf(*out)) << c.status;
        EXPECT_EQ(errorOf(*out)->kind(), AIError::Kind::generationFailed);
        EXPECT_TRUE(errorOf(*out)->failureMessage().contains(c.says))
            << qPrintable(errorOf(*out)->failureMessage());
        EXPECT_EQ(backend.requestCount(), before + 1) << "not retried";
        EXPECT_EQ(service.status().kind, StatusKind::failed);
        EXPECT_EQ(service.status().message, errorOf(*out)->failureMessage());
        EXPECT_TRUE(log.contains("AI generation failed with unexpected error {durationMs=0, "
                                 "error=The AI provider at"));
    }
    scheduler.advanceSeconds(2);
    backend.answerWith("fine");
    EXPECT_TRUE(run(AIFeature::summarize, text)->value);
    EXPECT_EQ(service.status(), Status::completed());
}

TEST_P(AIServiceTest, AnEmptyAnswerFailsButBlanksAreAnAnswer) {
    service.acceptConsent();
    backend.answerWith("");
    const auto empty = run(AIFeature::summarize, text);
    ASSERT_TRUE(errorOf(*empty));
    EXPECT_EQ(*errorOf(*empty), AIError::generationFailed("Empty response from model"));
    EXPECT_EQ(service.status(), Status::failed("AI generation failed: Empty response from model"));
    EXPECT_TRUE(log.contains("AI generation failed {durationMs=0, error=generationFailed(\"Empty "
                             "response from model\"), feature=summarize, stage=generation}"));
    scheduler.advanceSeconds(2);
    backend.answerWith("   ");
    const auto blanks = run(AIFeature::summarize, text);
    ASSERT_TRUE(blanks->value);
    EXPECT_EQ(blanks->value->text, "   ");
}

TEST_P(AIServiceTest, ASlowBackendTimesOutAfter180Seconds) {
    service.acceptConsent();
    backend.answerSlowly();
    auto out = request(AIFeature::draftReply, {{"customer_message", "Where is my order?"},
                                               {"language", "ENGLISH"},
                                               {"also_in_language", ""},
                                               {"templates", ""}});
    ASSERT_TRUE(spinUntil([&] { return backend.server().heldCount() == 1; }));
    scheduler.advanceSeconds(179);
    EXPECT_FALSE(out->finished);
    EXPECT_EQ(service.status(), Status::generating(AIFeature::draftReply));
    EXPECT_TRUE(service.isRequestRunning());
    scheduler.advanceSeconds(1);
    ASSERT_TRUE(out->finished);
    ASSERT_TRUE(errorOf(*out));
    EXPECT_TRUE(errorOf(*out)->failureMessage().endsWith("did not answer within 180 seconds."));
    EXPECT_EQ(service.status().kind, StatusKind::failed);
    EXPECT_FALSE(service.isRequestRunning());
    EXPECT_TRUE(spinUntil([&] { return backend.server().abandonedCount() == 1; }));
    EXPECT_TRUE(log.contains("durationMs=180000"));
}

// A newer request cancels the one still waiting: its transfer is dropped and its caller hears
// `cancelled`; the newer one's outcome is the service's.
TEST_P(AIServiceTest, ANewerRequestCancelsTheOneStillWaiting) {
    service.acceptConsent();
    backend.answerSlowly();
    auto first = request(AIFeature::summarize, text);
    ASSERT_TRUE(spinUntil([&] { return backend.server().heldCount() == 1; }));
    scheduler.advanceSeconds(2.0);
    backend.answerWith("second");
    auto second = request(AIFeature::expand, text);
    scheduler.runPending();
    ASSERT_TRUE(spinUntil([&] { return first->finished && second->finished; }));
    ASSERT_TRUE(errorOf(*first));
    EXPECT_EQ(errorOf(*first)->kind(), AIError::Kind::cancelled);
    ASSERT_TRUE(second->value);
    EXPECT_EQ(second->value->text, "second");
    EXPECT_EQ(service.status(), Status::completed());
    EXPECT_EQ(service.lastResponse()->feature, AIFeature::expand);
    EXPECT_TRUE(spinUntil([&] { return backend.server().abandonedCount() == 1; }));
    EXPECT_TRUE(log.contains("AI generation cancelled {feature=summarize}"));
}

// Log lines say which feature, which keys, how long and how many tokens: never the text.
TEST_P(AIServiceTest, NoInputOrAnswerTextReachesTheLog) {
    service.acceptConsent();
    backend.answerWith("SECRET-ANSWER-TEXT");
    const AIInputs inputs{{"text", "SECRET-INPUT-TEXT"}, {"language", "fr"}};
    EXPECT_TRUE(run(AIFeature::summarize, inputs)->value);
    scheduler.advanceSeconds(2);
    backend.failWith(500, "oops");
    EXPECT_TRUE(run(AIFeature::summarize, inputs)->error);
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("SECRET")) << qPrintable(line);
    }
    EXPECT_TRUE(log.contains("AI generation started {feature=summarize, inputs=language=2,"
                             "text=17, templateID=summarize-v1-0-0}"));
    EXPECT_TRUE(log.contains("AI generation completed {durationMs=0, feature=summarize, "
                             "inputTokens=7, outputTokens=2, responseLength=18}"));
}

TEST_P(AIServiceTest, AGivenTemplateIdIsUsedUnchanged) {
    service.acceptConsent();
    const auto out = request(AIFeature::replyScenario,
                             {{"customer_message", "This is the third time!"}, {"agent_notes", ""}},
                             QStringLiteral("reply-scenario-angry-customer"));
    spinUntil([&] { return out->finished; });
    ASSERT_TRUE(out->value) << qPrintable(errorOf(*out)->userMessage());
    EXPECT_EQ(service.lastRequest()->templateID, "reply-scenario-angry-customer");
    EXPECT_TRUE(log.contains("templateID=reply-scenario-angry-customer"));
}

namespace {

class AIServiceScriptedTest : public ::testing::Test {
protected:
    AIServiceScriptedTest() { service.acceptConsent(); }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService service{{config, model, defaults, scheduler, scheduler, {}}};
    const AIInputs text{{"text", "hello"}};
};

} // namespace

// A superseded request whose backend only answers later must not overwrite the newer
// request's status.
TEST_F(AIServiceScriptedTest, ASupersededOutcomeLeavesTheNewerRequestsStatusAlone) {
    model->holdAnswers();
    auto first = start(service.generate(AIFeature::summarize, text));
    scheduler.advanceSeconds(2);
    auto second = start(service.generate(AIFeature::expand, text));
    EXPECT_EQ(service.status(), AIServiceStatus::generating(AIFeature::expand));

    model->release({QStringLiteral("late first"), 1, 1});
    ASSERT_TRUE(first->finished);
    EXPECT_EQ(first->errorAs<AIError>()->kind(), AIError::Kind::cancelled);
    EXPECT_EQ(service.status(), AIServiceStatus::generating(AIFeature::expand));
    EXPECT_TRUE(service.isRequestRunning());

    model->release({QStringLiteral("second"), 1, 1});
    ASSERT_TRUE(second->value);
    EXPECT_EQ(service.status(), AIServiceStatus::completed());
    EXPECT_EQ(service.lastResponse()->text, "second");
}

// A later completion keeps its three seconds: an earlier completion's reset does not cut it short.
TEST_F(AIServiceScriptedTest, ALaterCompletionKeepsItsFullThreeSeconds) {
    EXPECT_TRUE(start(service.generate(AIFeature::summarize, text))->value);
    scheduler.advanceSeconds(2.0);
    model->holdAnswers();
    auto second = start(service.generate(AIFeature::expand, text));
    scheduler.advanceSeconds(0.5);
    model->release({QStringLiteral("second"), 0, 0});
    ASSERT_TRUE(second->value);
    scheduler.advanceSeconds(0.5);
    EXPECT_EQ(service.status(), AIServiceStatus::completed()) << "3.0 s: only 0.5 s after it";
    scheduler.advanceSeconds(2.0);
    EXPECT_EQ(service.status(), AIServiceStatus::completed());
    scheduler.advanceSeconds(0.5);
    EXPECT_EQ(service.status(), AIServiceStatus::idle());
}

TEST_F(AIServiceScriptedTest, ACallerLeavingDoesNotCancelTheRequest) {
    model->holdAnswers();
    auto out = start(service.generate(AIFeature::summarize, text));
    out.reset();
    model->release({QStringLiteral("still done"), 0, 0});
    EXPECT_EQ(service.status(), AIServiceStatus::completed());
    EXPECT_EQ(service.lastResponse()->text, "still done");
}

TEST_F(AIServiceScriptedTest, WithoutABackendEveryFeatureFailsAtOnceSayingWhereToSetItUp) {
    AIService unconfigured{{config, nullptr, defaults, scheduler, scheduler, {}}};
    unconfigured.acceptConsent();
    EXPECT_FALSE(unconfigured.isConfigured());
    EXPECT_EQ(unconfigured.consentDisclosure(), "");
    for (const AIFeature feature : AIFeatures::all()) {
        auto out = start(unconfigured.generate(feature, text));
        ASSERT_TRUE(out->finished);
        ASSERT_TRUE(out->errorAs<AIError>());
        EXPECT_EQ(out->errorAs<AIError>()->kind(), AIError::Kind::notConfigured);
    }
    EXPECT_EQ(unconfigured.status(), AIServiceStatus::idle());
    EXPECT_FALSE(unconfigured.lastRequestTime());
    EXPECT_TRUE(log.contains("AI generation blocked — AI is not set up {feature=draftReply}"));
}

TEST_F(AIServiceScriptedTest, TheConsentTextNamesWhoReceivesTheText) {
    EXPECT_EQ(service.consentDisclosure(),
              "The text you use with AI tools is sent to ai.example.com to be processed.");
    model->to = AIRecipient{QStringLiteral("localhost:11434"), true};
    EXPECT_EQ(service.consentDisclosure(), "The text you use with AI tools is sent to a model on "
                                           "this computer (localhost:11434) to be processed.");
}

TEST_F(AIServiceScriptedTest, TheGeneratorRunsFeaturesWhileTheServiceExists) {
    auto generator = std::make_unique<AIService::Generator>(service.generator());
    auto out = start((*generator)(AIFeature::draftReply, text));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(model->requests.last().templateID, "draft-reply-v1-0-0");

    std::optional<AIService::Generator> orphan;
    {
        AIService gone{{config, model, defaults, scheduler, scheduler, {}}};
        orphan = gone.generator();
    }
    auto failed = start((*orphan)(AIFeature::draftReply, text));
    EXPECT_EQ(failed->errorAs<AIError>()->failureMessage(), "AI service not available");
}

TEST_F(AIServiceScriptedTest, AServiceGoneMidRequestEndsItsCallerQuietly) {
    model->holdAnswers();
    auto gone = std::make_unique<AIService>(
        AIService::Collaborators{config, model, defaults, scheduler, scheduler, {}});
    gone->acceptConsent();
    auto out = start(gone->generate(AIFeature::summarize, text));
    gone.reset();
    model->release({QStringLiteral("late"), 0, 0});
    ASSERT_TRUE(out->finished);
    EXPECT_EQ(out->errorAs<AIError>()->kind(), AIError::Kind::cancelled);
}

// Consent is given for the provider the consent text named: text never goes to another one
// until the user agrees again. Models on this computer count as one recipient.
TEST_F(AIServiceScriptedTest, ConsentGivenForOneProviderDoesNotCarryOverToAnother) {
    EXPECT_EQ(defaults.stringValue(AIService::kConsentRecipientKey), "ai.example.com");
    auto other = std::make_shared<ScriptedTemplateModel>();
    other->to = AIRecipient{QStringLiteral("api.other.example"), false};
    QSignalSpy consent(&service, &AIService::hasAcceptedAIConsentChanged);
    service.setTemplateModel(other);
    EXPECT_FALSE(service.hasAcceptedAIConsent());
    EXPECT_EQ(consent.count(), 1);
    auto refused = start(service.generate(AIFeature::summarize, text));
    EXPECT_EQ(refused->errorAs<AIError>()->kind(), AIError::Kind::consentRequired);
    EXPECT_TRUE(other->requests.isEmpty());
    EXPECT_TRUE(log.contains("AI consent needed again — the AI provider changed"));

    service.acceptConsent();
    EXPECT_TRUE(start(service.generate(AIFeature::summarize, text))->value);
    EXPECT_EQ(other->requests.size(), 1);
    // At the next start over the first provider the consent no longer holds.
    AIService restarted{{config, model, defaults, scheduler, scheduler, {}}};
    EXPECT_FALSE(restarted.hasAcceptedAIConsent());

    auto local = std::make_shared<ScriptedTemplateModel>();
    local->to = AIRecipient{QStringLiteral("localhost:11434"), true};
    restarted.setTemplateModel(local);
    restarted.acceptConsent();
    auto otherPort = std::make_shared<ScriptedTemplateModel>();
    otherPort->to = AIRecipient{QStringLiteral("127.0.0.1:8080"), true};
    restarted.setTemplateModel(otherPort);
    EXPECT_TRUE(restarted.hasAcceptedAIConsent());
    // Without a backend nothing is sent, so the consent stays as it was.
    restarted.setTemplateModel(nullptr);
    EXPECT_TRUE(restarted.hasAcceptedAIConsent());
}

// Agreeing while no provider is set up names nobody: the provider set up afterwards is asked for
// again before any text goes to it, now and after a restart.
TEST_F(AIServiceScriptedTest, ConsentGivenWhileNoProviderIsSetUpDoesNotHoldForALaterOne) {
    UserDefaults fresh;
    AIService service{{config, nullptr, fresh, scheduler, scheduler, {}}};
    service.acceptConsent();
    service.setTemplateModel(model);
    EXPECT_FALSE(service.hasAcceptedAIConsent());
    auto refused = start(service.generate(AIFeature::summarize, text));
    EXPECT_EQ(refused->errorAs<AIError>()->kind(), AIError::Kind::consentRequired);
    AIService restarted{{config, model, fresh, scheduler, scheduler, {}}};
    EXPECT_FALSE(restarted.hasAcceptedAIConsent());
}

TEST_F(AIServiceScriptedTest, ConsentStoredWithoutARecipientHoldsForAnyProvider) {
    UserDefaults fresh;
    fresh.setValue(AIService::kConsentKey, true);
    AIService started{{config, model, fresh, scheduler, scheduler, {}}};
    EXPECT_TRUE(started.hasAcceptedAIConsent());
    auto other = std::make_shared<ScriptedTemplateModel>();
    other->to = AIRecipient{QStringLiteral("api.other.example"), false};
    started.setTemplateModel(other);
    EXPECT_TRUE(started.hasAcceptedAIConsent());
}
