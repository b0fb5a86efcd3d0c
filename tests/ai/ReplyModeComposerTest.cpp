#include "ai/ReplyComposerTestSupport.h"
#include "platform/text/Rtf.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

namespace penwick {
namespace {

using test::candidate;

class ReplyModeComposerTest : public ::testing::Test {
public:
    template <typename T> std::shared_ptr<test::TaskOutcome<T>> finish(Task<T> task) {
        auto out = test::start(std::move(task));
        clock.runPending();
        EXPECT_TRUE(out->finished);
        return out;
    }

    QList<ReplyModeComposer::Draft> drafts(const QString& message,
                                           const QList<ReplyCandidate>& candidates,
                                           const QString& language,
                                           std::optional<QString> second = std::nullopt) {
        auto out = finish(composer.composeDraftReply(message, candidates, language, second));
        EXPECT_FALSE(out->error);
        return out->value.value_or(QList<ReplyModeComposer::Draft>());
    }

    static QStringList texts(const QList<ReplyModeComposer::Draft>& drafts) {
        QStringList out;
        for (const auto& d : drafts) {
            out << d.languageCode + QStringLiteral(": ") + d.text.string();
        }
        return out;
    }

    test::LogCapture log;
    VirtualScheduler clock;
    test::RecordingGenerator model;
    ReplyModeComposer composer{model.generator(), clock};
};

TEST(ReplyModeComposerSteps, LanguageNamesAndBraces) {
    const QPair<QString, QString> names[] = {
        {"de", "GERMAN"},
        {"de-AT", "GERMAN"},
        {"pt-BR", "PORTUGUESE"},
        {"zh-Hant-TW", "CHINESE"},
        {" --es- ", "SPANISH"},
        {"xx", "XX"},
        {" \n", ""},
    };
    for (const auto& [code, name] : names) {
        EXPECT_EQ(ReplyModeComposer::promptLanguageName(code), name) << code.toStdString();
    }
    const QPair<QString, QString> braces[] = {
        {"{{{word}}}", "{ { {word} } }"},
        {"{{customer_message}}", "{ {customer_message} }"},
        {"a { single } b", "a { single } b"},
        {"}}{{", "} }{ {"},
    };
    for (const auto& [in, out] : braces) {
        EXPECT_EQ(ReplyModeComposer::neutralizeBraces(in), out) << in.toStdString();
    }
}

TEST_F(ReplyModeComposerTest, DraftReplyInputsAndAnswers) {
    const struct Case {
        const char* name;
        QString message;
        QString language;
        std::optional<QString> second;
        QString answer;
        AIInputs inputs;
        QStringList drafts;
    } cases[] = {
        {"one language, no candidates",
         "  Where is my order?\n",
         " en ",
         std::nullopt,
         "It ships today.",
         {{"customer_message", "Where is my order?"},
          {"language", "ENGLISH"},
          {"also_in_language", ""},
          {"templates", ""}},
         {"en: It ships today."}},
        {"every input has its braces split",
         "{{{x}}} {{templates}}",
         "de",
         std::nullopt,
         "Ok",
         {{"customer_message", "{ { {x} } } { {templates} }"},
          {"language", "GERMAN"},
          {"also_in_language", ""},
          {"templates", ""}},
         {"de: Ok"}},
        {"two languages, labelled with the codes passed in",
         "Hola",
         "es",
         " pt-BR ",
         "Hola.\n===REPLY-2===\nOlá.",
         {{"customer_message", "Hola"},
          {"language", "SPANISH"},
          {"also_in_language", "PORTUGUESE"},
          {"templates", ""}},
         {"es: Hola.", "pt-BR: Olá."}},
        {"a blank second language is none",
         "Hi",
         "en",
         "  ",
         "One.\n===REPLY-2===\nTwo.",
         {{"customer_message", "Hi"},
          {"language", "ENGLISH"},
          {"also_in_language", ""},
          {"templates", ""}},
         {"en: One."}},
        {"two asked, one given", "Hi", "en", "fr", "Only one.", {}, {"en: Only one."}},
        {"an empty first part is dropped",
         "Hi",
         "en",
         "fr",
         "===REPLY-2===\nAfter.",
         {},
         {"en: After."}},
        {"surplus parts are dropped",
         "Hi",
         "en",
         "fr",
         "A===REPLY-2===B===REPLY-2===C",
         {},
         {"en: A", "fr: B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.answer = c.answer;
        EXPECT_EQ(texts(drafts(c.message, {}, c.language, c.second)), c.drafts);
        ASSERT_FALSE(model.calls.isEmpty());
        EXPECT_EQ(model.calls.last().feature, AIFeature::draftReply);
        if (!c.inputs.isEmpty()) {
            EXPECT_EQ(model.lastInputs(), c.inputs);
        }
    }
}

TEST_F(ReplyModeComposerTest, BlankInputsAndEmptyAnswersFail) {
    auto blank = finish(composer.composeDraftReply(QStringLiteral(" \n "), {}, "en", {}));
    EXPECT_EQ(blank->errorAs<AIError>(), AIError::emptyInput());
    EXPECT_TRUE(model.calls.isEmpty());
    EXPECT_TRUE(log.contains(
        "ReplyModeComposer: empty customer message or language for draftReply {error="));
    auto noLanguage = finish(composer.composeDraftReply(QStringLiteral("Hi"), {}, " ", {}));
    EXPECT_EQ(noLanguage->errorAs<AIError>(), AIError::emptyInput());

    model.answer = QStringLiteral(" \n===REPLY-2===\n ");
    auto empty = finish(composer.composeDraftReply(QStringLiteral("Hi"), {}, "en", "fr"));
    EXPECT_EQ(empty->errorAs<AIError>(),
              AIError::generationFailed(QStringLiteral("draftReply returned an empty reply")));
    EXPECT_TRUE(log.contains("ReplyModeComposer: draftReply returned empty reply"));

    model.error = std::make_exception_ptr(AIError::timedOut());
    auto failed = finish(composer.composeDraftReply(QStringLiteral("Hi"), {}, "en", {}));
    EXPECT_EQ(failed->errorAs<AIError>(), AIError::timedOut());
}

TEST_F(ReplyModeComposerTest, CandidatesGoOutAsMarkerTextAndTheAnswerComesBackRich) {
    const QByteArray rtf =
        RtfWriter::write(test::rich({{QStringLiteral("Your refund is "), test::plain()},
                                     {QStringLiteral("on its way"), test::bold()},
                                     {QStringLiteral("."), test::plain()}}));
    const QList<ReplyCandidate> candidates{
        candidate(QStringLiteral("Your refund is on its way."), rtf),
        candidate(QStringLiteral("Plain {{second}} one"), QByteArray("not rtf at all")),
        candidate(QStringLiteral("Third")),
    };
    model.answer = QStringLiteral("Good news: [pw1]on its way[/pw1]!\n===REPLY-2===\nZweite.");
    const auto result = drafts(QStringLiteral("Refund?"), candidates, "en", "de");
    EXPECT_EQ(model.lastInputs().value("templates"),
              "Your refund is [pw1]on its way[/pw1].\n---\nPlain { {second} } one\n---\nThird");
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].text.string(), "Good news: on its way!");
    EXPECT_TRUE(test::isBoldAt(result[0].text, 11));
    EXPECT_FALSE(test::isBoldAt(result[0].text, 0));
    EXPECT_EQ(result[1].languageCode, "de");
}

TEST_F(ReplyModeComposerTest, RichBodiesOverFiveMebibytesAreNotDecoded) {
    ReplyCandidate atCap = candidate(QStringLiteral("at cap"), QByteArray(5242880, 'x'));
    ReplyCandidate overCap = candidate(QStringLiteral("over cap"), QByteArray(5242881, 'x'));
    EXPECT_FALSE(ReplyModeComposer::decodedRichBody(atCap));
    EXPECT_FALSE(log.contains("exceeds cap"));
    EXPECT_FALSE(ReplyModeComposer::decodedRichBody(overCap));
    EXPECT_TRUE(
        log.contains("Skipping richBody decode — exceeds cap {bytes=5242881, cap=5242880}"));
    EXPECT_EQ(ReplyModeComposer::joinedCandidates({atCap, overCap}).string(),
              "at cap\n---\nover cap");
}

TEST_F(ReplyModeComposerTest, ReplyModeSplitsSamplesFromTemplatesAndBracesEveryInput) {
    const AttributedText samples(QStringLiteral("Cheers!\n===STYLE_BREAK===\nTalk soon"));
    // Built outside the table: g++ 12 destroys lists made inside an aggregate array twice.
    const QList<ReplyCandidate> withBreak{candidate("Fix {{it}} ===STYLE_BREAK=== now")};
    const QList<ReplyCandidate> twoPlain{candidate("A"), candidate("B")};
    const QList<ReplyCandidate> none;
    const struct Case {
        const char* name;
        AttributedText samples;
        const QList<ReplyCandidate>* candidates;
        QString transcript;
        QString language;
        AIInputs inputs;
    } cases[] = {
        {"samples and templates",
         samples,
         &withBreak,
         "Say {{hi}}",
         "de-AT",
         {{"transcript", "Say { {hi} }"},
          {"templates", "Fix { {it} }  now"},
          {"language", "GERMAN"},
          {"writing_style_samples", "Cheers!\n\nTalk soon"}}},
        {"no samples: everything is templates",
         AttributedText(),
         &twoPlain,
         "Hi",
         "en",
         {{"transcript", "Hi"},
          {"templates", "A\n---\nB"},
          {"language", "ENGLISH"},
          {"writing_style_samples", ""}}},
        {"samples, no candidates",
         AttributedText(QStringLiteral("Best,")),
         &none,
         "Hi",
         "en",
         {{"transcript", "Hi"},
          {"templates", ""},
          {"language", "ENGLISH"},
          {"writing_style_samples", "Best,"}}},
        {"neither, and a language code that is not one",
         AttributedText(),
         &none,
         "Hi",
         "{{xx}}-yy",
         {{"transcript", "Hi"},
          {"templates", ""},
          {"language", "{ {XX} }"},
          {"writing_style_samples", ""}}},
    };
    model.answer = QStringLiteral("  The reply.\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out =
            finish(composer.composeRichReply(c.transcript, *c.candidates, c.language, c.samples));
        ASSERT_TRUE(out->value);
        EXPECT_EQ(out->value->rawReply, "The reply.");
        EXPECT_EQ(out->value->attributed.string(), "The reply.");
        EXPECT_EQ(model.calls.last().feature, AIFeature::replyModeCompose);
        EXPECT_EQ(model.lastInputs(), c.inputs);
    }
    EXPECT_FALSE(log.contains("STYLE_BREAK separator missing"));
}

TEST_F(ReplyModeComposerTest, ReplyModeAndStyledComposeFailures) {
    auto blank = finish(composer.composeRichReply(" ", {}, "en", AttributedText()));
    EXPECT_EQ(blank->errorAs<AIError>(), AIError::emptyInput());
    EXPECT_TRUE(log.contains("ReplyModeComposer: empty transcript or language"));
    auto noLanguage = finish(composer.composeRichReply("Hi", {}, "", AttributedText()));
    EXPECT_EQ(noLanguage->errorAs<AIError>(), AIError::emptyInput());
    auto blankStyled = finish(composer.styledCompose("\n", AttributedText()));
    EXPECT_EQ(blankStyled->errorAs<AIError>(), AIError::emptyInput());
    EXPECT_TRUE(log.contains("ReplyModeComposer: empty transcript for styledCompose"));
    EXPECT_TRUE(model.calls.isEmpty());

    model.answer = QStringLiteral(" \n ");
    EXPECT_EQ(
        finish(composer.composeRichReply("Hi", {}, "en", AttributedText()))->errorAs<AIError>(),
        AIError::generationFailed(QStringLiteral("replyModeCompose returned an empty reply")));
    EXPECT_TRUE(log.contains("ReplyModeComposer: model returned empty reply"));
    EXPECT_EQ(finish(composer.styledCompose("Hi", AttributedText()))->errorAs<AIError>(),
              AIError::generationFailed(QStringLiteral("styledCompose returned an empty result")));
    EXPECT_TRUE(log.contains("ReplyModeComposer: styledCompose returned empty result"));
}

TEST_F(ReplyModeComposerTest, StyledComposeSendsTheTranscriptAndPlainSamples) {
    model.answer = QStringLiteral("\nRestyled.  ");
    auto out = finish(composer.styledCompose(
        QStringLiteral(" make it {{formal}} "),
        test::rich({{QStringLiteral("  Dear {{team}},\n"), test::bold()},
                    {QStringLiteral("===STYLE_BREAK=== kept\n"), test::plain()}})));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, "Restyled.");
    EXPECT_EQ(model.calls.last().feature, AIFeature::styledCompose);
    EXPECT_EQ(model.lastInputs(),
              (AIInputs{{"transcript", "make it { {formal} }"},
                        {"writing_style_samples", "Dear { {team} },\n===STYLE_BREAK=== kept"}}));

    finish(composer.styledCompose(QStringLiteral("Hi"), AttributedText()));
    EXPECT_EQ(model.lastInputs().value("writing_style_samples"), "");
}

} // namespace
} // namespace penwick
