#include "ai/AIAnswer.h"
#include "ai/AIError.h"
#include "ai/AIFeature.h"

#include <gtest/gtest.h>

using namespace penwick;

TEST(AIFeature, NineteenFeaturesWithTheirRawValuesAndBuiltInTemplates) {
    const QList<std::pair<QString, QString>> table{
        {"summarize", "summarize-v1-0-0"},
        {"rewrite", "rewrite-v1-0-0"},
        {"grammarFix", "grammar-fix-v1-0-0"},
        {"toneChange", "toneChange-v1-0-0"},
        {"expand", "expand-v1-0-0"},
        {"simplify", "simplify-v1-0-0"},
        {"continueWriting", "continueWriting-v1-0-0"},
        {"custom", "custom-v1-0-0"},
        {"translate", "translate-v1-0-0"},
        {"replyScenario", "replyScenario-v1-0-0"},
        {"transcribe", "transcribe-v1-0-0"},
        {"transcribeWithStyle", "transcribe-with-style-v1-0-0"},
        {"adjustWithVoice", "adjust-with-voice-v1-0-0"},
        {"applyStyle", "apply-style-v1-0-0"},
        {"nameStyle", "name-style-v1-0-0"},
        {"replyModeCompose", "reply-mode-compose-v1-0-0"},
        {"replyModeTranscribe", "reply-mode-transcribe-v1-0-0"},
        {"styledCompose", "styled-compose-v1-0-0"},
        {"draftReply", "draft-reply-v1-0-0"},
    };
    ASSERT_EQ(AIFeatures::all().size(), table.size());
    for (qsizetype i = 0; i < table.size(); ++i) {
        const AIFeature feature = AIFeatures::all().at(i);
        EXPECT_EQ(AIFeatures::rawValue(feature), table[i].first);
        EXPECT_EQ(AIFeatures::defaultTemplateID(feature), table[i].second);
        EXPECT_EQ(AIFeatures::remoteConfigKey(feature), "ai_template_" + table[i].first);
        EXPECT_EQ(AIFeatures::fromRawValue(table[i].first), feature);
    }
}

TEST(AIFeature, OnlyTheExactRawValueNamesAFeature) {
    EXPECT_EQ(AIFeatures::fromRawValue(u"grammarFix"), AIFeature::grammarFix);
    for (const QString text :
         {"grammar-fix", "GrammarFix", "", "grammarFix ", "ai_template_expand"}) {
        EXPECT_FALSE(AIFeatures::fromRawValue(text)) << qPrintable(text);
    }
}

TEST(AIError, EachCaseCarriesItsSentence) {
    const QList<std::pair<AIError, QString>> table{
        {AIError::generationFailed("Empty response from model"),
         "AI generation failed: Empty response from model"},
        {AIError::generationFailed(""), "AI generation failed: "},
        {AIError::rateLimited(1.9), "Too many requests. Please wait 1 seconds."},
        {AIError::rateLimited(0.4), "Too many requests. Please wait 0 seconds."},
        {AIError::rateLimited(2.0), "Too many requests. Please wait 2 seconds."},
        {AIError::featureDisabled(), "AI features are currently disabled."},
        {AIError::consentRequired(), "AI consent is required before using AI features."},
        {AIError::emptyInput(), "Please provide text for the AI to process."},
        {AIError::noSelection(), "Please select text in the editor first."},
        {AIError::cancelled(), "AI generation was cancelled."},
        {AIError::styleUnavailable(),
         "This style is temporarily unavailable. Please try a different style or try again "
         "later."},
        {AIError::timedOut(), "The request took too long. Please try again."},
    };
    for (const auto& [error, message] : table) {
        EXPECT_EQ(error.userMessage(), message);
        EXPECT_STREQ(error.what(), message.toUtf8().constData());
    }
    EXPECT_TRUE(AIError::notConfigured().userMessage().startsWith("AI is not set up."));
    EXPECT_TRUE(AIError::notConfigured().userMessage().contains("PENWICK_AI_BASE_URL"));
}

// How logs and analytics name an error: the case, with its payload as code writes it.
TEST(AIError, DescribesItsCaseAndPayload) {
    EXPECT_EQ(AIError::timedOut().caseDescription(), "timedOut");
    EXPECT_EQ(AIError::generationFailed("say \"hi\"\n").caseDescription(),
              "generationFailed(\"say \\\"hi\\\"\\n\")");
    EXPECT_EQ(AIError::rateLimited(0.5).caseDescription(), "rateLimited(retryAfter: 0.5)");
    EXPECT_EQ(AIError::rateLimited(2).caseDescription(), "rateLimited(retryAfter: 2.0)");
    EXPECT_EQ(AIError::rateLimited(2.0), AIError::rateLimited(2.0));
    EXPECT_FALSE(AIError::rateLimited(2.0) == AIError::rateLimited(1.0));
}

TEST(AIAnswer, DraftRepliesAreTheNonBlankPiecesAroundTheSeparator) {
    const QList<std::pair<QString, QStringList>> table{
        {"Hello Ann", {"Hello Ann"}},
        {"Hello Ann\n===REPLY-2===\nHola Ann\n", {"Hello Ann", "Hola Ann"}},
        {"===REPLY-2===\nHola Ann", {"Hola Ann"}},
        {"  \n===REPLY-2===  \n", {}},
        {"", {}},
        {"one===REPLY-2===two===REPLY-2===three", {"one", "two", "three"}},
        {"A ===reply-2=== B", {"A ===reply-2=== B"}},
    };
    for (const auto& [answer, replies] : table) {
        EXPECT_EQ(AIAnswer::draftReplies(answer), replies) << qPrintable(answer);
    }
}
