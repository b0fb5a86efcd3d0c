#include "ai/AIService.h"

#include "AITestSupport.h"
#include "ai/AIRemoteConfigManager.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

class AIFeatureOperationsTest : public ::testing::Test {
protected:
    AIFeatureOperationsTest() { service.acceptConsent(); }

    // The one request the operation sent.
    const TemplateRequest& sent() {
        EXPECT_EQ(model->requests.size(), 1);
        return model->requests.last();
    }
    void answer(const QString& text) {
        model->answer = [text](const TemplateRequest&) { return TemplateResponse{text, 1, 1}; };
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AudioUploadNormalizer normalizer;
    AIService service{{config, model, defaults, scheduler, scheduler,
                       [this](QByteArray audio) -> Task<QByteArray> {
                           if (!normalizer) {
                               co_return audio;
                           }
                           QByteArray out = co_await normalizer(std::move(audio));
                           co_return out;
                       }}};
};

QByteArray m4a() {
    return QByteArray("\0\0\0\x20"
                      "ftypM4A \0\0\0\0",
                      16) +
           QByteArray(64, 'a');
}
QByteArray wav() {
    return QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) + QByteArray(64, 'w');
}

} // namespace

// Each operation sends its feature's template the inputs it expects, the texts unchanged.
TEST_F(AIFeatureOperationsTest, EachOperationSendsItsFeaturesInputs) {
    struct Case {
        std::function<void()> call;
        QString templateID;
        QMap<QString, QString> variables;
    };
    const QList<Case> table{
        {[&] { start(service.rewriteOnMainActor(" Hi {{x}} ", "Shorter.")); },
         "custom-v1-0-0",
         {{"text", " Hi {{x}} "}, {"instruction", "Shorter."}}},
        {[&] { start(service.translateOnMainActor("Hello", "Portuguese (Brazil)")); },
         "translate-v1-0-0",
         {{"input_text", "Hello"}, {"target_language", "Portuguese (Brazil)"}}},
        {[&] {
             start(service.nameStyleOnMainActor({"First one.", "Second\none."}));
         },
         "name-style-v1-0-0",
         {{"samples", "EXAMPLE 1:\nFirst one.\n\nEXAMPLE 2:\nSecond\none."}}},
        {[&] {
             start(service.generateOnMainActor(rich({{"Helo ", plain()}, {"wrld", bold()}}),
                                               std::nullopt));
         },
         "grammar-fix-v1-0-0",
         {{"text", "Helo [pw1]wrld[/pw1]"}}},
        {[&] { start(service.transcribeOnMainActor(m4a(), "Short sentences.")); },
         "transcribe-with-style-v1-0-0",
         {{"audio_mime_type", "audio/mp4"},
          {"audio_contents", QString::fromLatin1(m4a().toBase64())},
          {"style_instructions", "Short sentences."}}},
    };
    for (const Case& c : table) {
        model->requests.clear();
        scheduler.advanceSeconds(2);
        c.call();
        ASSERT_EQ(model->requests.size(), 1) << qPrintable(c.templateID);
        EXPECT_EQ(model->requests.last().templateID, c.templateID);
        EXPECT_EQ(model->requests.last().variables, c.variables) << qPrintable(c.templateID);
        EXPECT_EQ(model->requests.last().timeoutSeconds, 180);
    }
}

TEST_F(AIFeatureOperationsTest, FixGrammarKeepsTheFormattingTheAnswersMarkersName) {
    answer("Hello [pw1]world[/pw1]");
    const auto out = start(
        service.generateOnMainActor(rich({{"Helo ", plain()}, {"wrld", bold()}}), std::nullopt));
    ASSERT_TRUE(out->value);
    const AttributedText& fixed = out->value->attributedString;
    EXPECT_EQ(fixed.string(), "Hello world");
    EXPECT_FALSE(isBoldAt(fixed, 0));
    EXPECT_TRUE(isBoldAt(fixed, 6));
    EXPECT_TRUE(isBoldAt(fixed, 10));

    // An answer that lost its markers still comes back whole, by the rebuild's fallback.
    scheduler.advanceSeconds(2);
    answer("Hello world");
    const auto lost = start(
        service.generateOnMainActor(rich({{"Helo ", plain()}, {"wrld", bold()}}), std::nullopt));
    ASSERT_TRUE(lost->value);
    EXPECT_EQ(lost->value->plainText, "Hello world");
}

TEST_F(AIFeatureOperationsTest, FixGrammarPassesTheServicesErrorsOn) {
    const auto blank = start(service.generateOnMainActor(rich({{"   ", plain()}}), std::nullopt));
    ASSERT_TRUE(blank->errorAs<AIError>());
    EXPECT_EQ(blank->errorAs<AIError>()->kind(), AIError::Kind::emptyInput);
    EXPECT_TRUE(model->requests.isEmpty());
}

TEST_F(AIFeatureOperationsTest, AStyleNameIsCleanedOutOfTheAnswer) {
    const QList<std::pair<QString, QString>> table{
        {"   ", ""},
        {"Warm and concise", "Warm and concise"},
        {"  \"Warm  and\n concise\"  ", "Warm and concise"},
        {"'Friendly'", "Friendly"},
        {R"({"title": "Crisp", "label": "Other"})", "Crisp"},
        {R"({"name": "  ", "style_name": "Named"})", "Named"},
        {R"({"zeta": "Last", "alpha": {"inner": "Deep"}})", "Deep"},
        {R"({"unknown": "Only one"})", "Only one"},
        {R"([{"b": "Second key", "a": " "}, {"name": "Not first"}])", "Second key"},
        {R"({"a": {"b": {"c": {"d": {"e": "Too deep"}}}}, "z": "Shallow"})", "Shallow"},
        {R"({"a": {"b": {"c": {"d": "Depth four"}}}})", "Depth four"},
        {"{not json", "{not json"},
        {"[]", "[]"},
        {QString(60, u'x'), QString(40, u'x')},
        {QString("e\u0301").repeated(45), QString("e\u0301").repeated(40)},
    };
    for (const auto& [answer, name] : table) {
        EXPECT_EQ(AIService::cleanStyleName(answer), name) << qPrintable(answer);
    }
    EXPECT_EQ(AIService::styleSamplesInput({}), "");

    answer(R"({"name": "Warm"})");
    const auto out = start(service.nameStyleOnMainActor({"Hi there."}));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, "Warm");
}

// The cap counts UTF-8 bytes and cuts whole characters to no more than it.
TEST_F(AIFeatureOperationsTest, StyleInstructionsAreCutToTheByteCapOnACharacterBoundary) {
    struct Case {
        QString instructions;
        QString sent;
        bool warned;
    };
    const QString emoji = QStringLiteral("😀");
    const QList<Case> table{
        {QString(8192, u'a'), QString(8192, u'a'), false},
        {QString(8193, u'a'), QString(8192, u'a'), true},
        {QString(5000, u'é'), QString(4096, u'é'), true},
        {QString(8190, u'a') + emoji, QString(8190, u'a'), true},
        {QString(8191, u'a') + QStringLiteral("e\u0301"), QString(8191, u'a'), true},
        {QString(8188, u'a') + emoji, QString(8188, u'a') + emoji, false},
    };
    for (const Case& c : table) {
        model->requests.clear();
        log.clear();
        scheduler.advanceSeconds(2);
        start(service.transcribeOnMainActor(m4a(), c.instructions));
        ASSERT_EQ(model->requests.size(), 1);
        const QString sentText = model->requests.last().variables.value("style_instructions");
        EXPECT_EQ(sentText, c.sent);
        EXPECT_LE(sentText.toUtf8().size(), 8192);
        EXPECT_EQ(log.count("transcribeWithStyle: style_instructions exceeded byte cap — "
                            "truncating"),
                  c.warned ? 1 : 0);
    }
}

// The MIME type names the bytes actually sent: a conversion that fails sends the recording as it
// was, labelled as what it is.
TEST_F(AIFeatureOperationsTest, TheAudioIsLabelledWithTheFormatActuallySent) {
    normalizer = [](QByteArray) -> Task<QByteArray> { co_return m4a(); };
    start(service.transcribeOnMainActor(wav(), "x"));
    EXPECT_EQ(sent().variables.value("audio_mime_type"), "audio/mp4");
    EXPECT_EQ(QByteArray::fromBase64(sent().variables.value("audio_contents").toLatin1()), m4a());

    model->requests.clear();
    scheduler.advanceSeconds(2);
    normalizer = [](QByteArray original) -> Task<QByteArray> { co_return original; };
    start(service.transcribeOnMainActor(wav(), "x"));
    EXPECT_EQ(sent().variables.value("audio_mime_type"), "audio/wav");
    EXPECT_EQ(QByteArray::fromBase64(sent().variables.value("audio_contents").toLatin1()), wav());
}

TEST(AudioUpload, TheMimeTypeComesFromTheFirstBytes) {
    const QList<std::pair<QByteArray, QString>> table{
        {m4a(), "audio/mp4"},
        {wav(), "audio/wav"},
        {QByteArray("OggS\0\x02", 6), "audio/ogg"},
        {QByteArray("fLaC\0\0\0\x22", 8), "audio/flac"},
        {QByteArray("\x1A\x45\xDF\xA3\x01", 5), "audio/webm"},
        {QByteArray("ID3\x04\0", 5), "audio/mpeg"},
        {QByteArray("\xFF\xFB\x90\x64", 4), "audio/mpeg"},
        {QByteArray("\xFF\xF1\x50\x80", 4), "audio/aac"},
        {QByteArray("caff\0\x01", 6), "audio/x-caf"},
        {QByteArray("RIFF\0\0\0\0AVI ", 12), "application/octet-stream"},
        {QByteArray(), "application/octet-stream"},
    };
    for (const auto& [bytes, mime] : table) {
        EXPECT_EQ(audioMimeType(bytes), mime) << bytes.toHex().constData();
    }
}
