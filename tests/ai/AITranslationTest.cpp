#include "ai/AITranslation.h"

#include "AITestSupport.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/language/FakeLanguageRecognizer.h"
#include "platform/translation/FakeTranslationEngine.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "translation/TranslationAssembly.h"
#include "translation/TranslationPreferences.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TranslationStatus::Kind;

namespace {

class AITranslationTest : public ::testing::Test {
protected:
    AITranslationTest() {
        ai.acceptConsent();
        QObject::connect(translation.get(), &TranslationService::statusChanged, translation.get(),
                         [this] { seen.append(translation->status().kind); });
    }

    void translate(const AttributedText& text, const QString& target) {
        seen.clear();
        scheduler.advanceSeconds(2);
        auto out = start(translateWithAI(*translation, {text, std::nullopt}, target, ai));
        ASSERT_TRUE(out->finished);
        ASSERT_FALSE(out->error);
    }
    const TemplateRequest& sent() { return model->requests.last(); }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<FakeLanguageRecognizer> recognizer = std::make_shared<FakeLanguageRecognizer>();
    TranslationAssembly assembly{
        {defaults, scheduler, std::make_shared<FakeTranslationEngine>(), recognizer}};
    std::unique_ptr<TranslationService> translation = assembly.makeService();
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, model, defaults, scheduler, scheduler, {}}};
    QList<Kind> seen;
};

} // namespace

TEST_F(AITranslationTest, TranslatesThroughTheAIKeepingTheFormatting) {
    model->answer = [](const TemplateRequest&) {
        return TemplateResponse{QStringLiteral("Hola [pw1]mundo[/pw1]"), 5, 5};
    };
    translate(rich({{"Hello ", plain()}, {"world", bold()}}), "Spanish");
    EXPECT_EQ(seen, (QList<Kind>{Kind::extracting, Kind::translating, Kind::reconstructing,
                                 Kind::completed}));
    EXPECT_EQ(sent().templateID, "translate-v1-0-0");
    EXPECT_EQ(sent().variables, (QMap<QString, QString>{{"input_text", "Hello [pw1]world[/pw1]"},
                                                        {"target_language", "Spanish"}}));
    ASSERT_TRUE(translation->lastResult());
    EXPECT_EQ(translation->lastResult()->plainText, "Hola mundo");
    EXPECT_TRUE(isBoldAt(translation->lastResult()->attributedString, 6));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("Hello") || line.contains("Hola")) << qPrintable(line);
    }
}

TEST_F(AITranslationTest, NothingToTranslateSendsNothing) {
    translate(AttributedText(), "Spanish");
    EXPECT_EQ(translation->status(),
              TranslationStatus::failed(QStringLiteral("No translatable content found")));
    EXPECT_TRUE(model->requests.isEmpty());
}

TEST_F(AITranslationTest, TheHeaderNamesTheSourceLanguageWithoutSendingItsName) {
    defaults.setValue(TranslationPreferenceKeys::headerEnabled.toString(), true);
    recognizer->setFallback(QStringLiteral("de"));
    model->answer = [](const TemplateRequest& request) {
        EXPECT_TRUE(request.variables.value("input_text")
                        .startsWith("(Translated from: {source_language})\n\n"));
        return TemplateResponse{QStringLiteral("(Traducido de: {source_language})\n\nHola"), 1, 1};
    };
    translate(rich({{"Hallo", plain()}}), "Spanish");
    ASSERT_TRUE(translation->lastResult());
    EXPECT_EQ(translation->lastResult()->plainText, "(Traducido de: German)\n\nHola");
    EXPECT_EQ(translation->sourceLanguage(), "de");
}

TEST_F(AITranslationTest, AFailedRequestKeepsTheEarlierResult) {
    model->answer = [](const TemplateRequest&) {
        return TemplateResponse{QStringLiteral("Hola"), 1, 1};
    };
    translate(rich({{"Hello", plain()}}), "Spanish");
    ASSERT_TRUE(translation->lastResult());

    ai.setHasAcceptedAIConsent(false);
    translate(rich({{"Bye", plain()}}), "Spanish");
    EXPECT_EQ(translation->status(),
              TranslationStatus::failed(AIError::consentRequired().userMessage()));
    EXPECT_EQ(translation->lastResult()->plainText, "Hola");
    EXPECT_TRUE(log.contains("AI translation pipeline failed {error=AI consent is required"));
}

// The screen that owns the translation may close while the AI is still answering.
TEST_F(AITranslationTest, ATranslationServiceGoneWhileWaitingStopsQuietly) {
    model->holdAnswers();
    scheduler.advanceSeconds(2);
    auto out = start(
        translateWithAI(*translation, {rich({{"Hello", plain()}}), std::nullopt}, "Spanish", ai));
    ASSERT_EQ(model->waiting(), 1);
    translation.reset();
    model->release({QStringLiteral("Hola"), 1, 1});
    ASSERT_TRUE(out->finished);
    EXPECT_FALSE(out->error);
    EXPECT_FALSE(log.contains("AI translation completed"));
}
