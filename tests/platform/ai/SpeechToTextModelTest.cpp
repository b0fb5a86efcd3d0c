// The speech-to-text backend against a loopback server that speaks the OpenAI transcription
// protocol: the recording goes as a multipart file, the answer's text comes back, and the
// server's refusals become errors that say what happened.
#include "platform/ai/SpeechToTextModel.h"

#include "EventLoopSpin.h"
#include "FakeTranscriptionServer.h"
#include "foundation/VirtualScheduler.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;
using Kind = TemplateModelError::Kind;

namespace {

APIKeySource keyOf(std::optional<QString> key) {
    return [key]() -> Task<std::optional<QString>> { co_return key; };
}

class SpeechToTextModelTest : public ::testing::Test {
protected:
    std::shared_ptr<SpeechToTextModel> model(std::optional<QString> key = std::nullopt,
                                             QString baseURL = {}, QString modelName = {}) {
        return std::make_shared<SpeechToTextModel>(
            SpeechToTextModel::Config{QUrl(baseURL.isEmpty() ? server.baseURL() : baseURL),
                                      modelName, keyOf(std::move(key))},
            scheduler);
    }
    std::shared_ptr<TaskOutcome<TemplateResponse>>
    transcribe(TemplateModel& m, const QByteArray& audio,
               const QString& mime = QStringLiteral("audio/wav")) {
        return runToEnd(
            m.generate({QStringLiteral("transcribe-v1-0-0"),
                        {{QStringLiteral("audio_contents"), QString::fromLatin1(audio.toBase64())},
                         {QStringLiteral("audio_mime_type"), mime}},
                        180},
                       {}));
    }

    VirtualScheduler scheduler;
    FakeTranscriptionServer server;
    // Bytes that hold what a form's framing must survive: line breaks and dashes.
    const QByteArray audio = QByteArray("RIFF\r\n--\0\xff binary ", 18) + QByteArray(3000, '\x01');
};

std::optional<TemplateModelError> errorOf(const TaskOutcome<TemplateResponse>& out) {
    return out.errorAs<TemplateModelError>();
}

} // namespace

TEST_F(SpeechToTextModelTest, SendsTheRecordingAsAFormFileAndReadsTheText) {
    server.answer = [](const FakeTranscriptionServer::Upload&) {
        return FakeTranscriptionServer::text(QStringLiteral(" Hello from the microphone."));
    };
    auto m = model();
    const auto out = transcribe(*m, audio);
    ASSERT_TRUE(out->value) << (out->error ? errorOf(*out)->message().toStdString() : "");
    // As received: the leading blank whisper puts in is the caller's to keep or drop.
    EXPECT_EQ(out->value->text, QStringLiteral(" Hello from the microphone."));

    ASSERT_EQ(server.uploads().size(), 1);
    const FakeTranscriptionServer::Upload& upload = server.uploads().first();
    EXPECT_EQ(upload.audio, audio);
    EXPECT_EQ(upload.fileName, "recording.wav");
    EXPECT_EQ(upload.contentType, "audio/wav");
    EXPECT_EQ(upload.fields.value("model"), "whisper-1");
    EXPECT_EQ(upload.fields.value("response_format"), "json");
    EXPECT_FALSE(server.server().requests().first().headers.contains("authorization"));
    EXPECT_EQ(m->transcriptionsURL().path(), "/v1/audio/transcriptions");
    EXPECT_TRUE(m->recipient().onThisComputer);

    // An M4A recording keeps its own name and type; a model of the user's choice is named.
    auto named = model(std::nullopt, server.baseURL() + "/", QStringLiteral("large-v3"));
    ASSERT_TRUE(transcribe(*named, audio, QStringLiteral("audio/mp4"))->value);
    EXPECT_EQ(server.uploads().last().fileName, "recording.m4a");
    EXPECT_EQ(server.uploads().last().fields.value("model"), "large-v3");
}

TEST_F(SpeechToTextModelTest, AKeyGoesAsABearerTokenAndNeverInTheClear) {
    server.requiredKey = QStringLiteral("sk-speech");
    ASSERT_TRUE(transcribe(*model(QStringLiteral("sk-speech")), audio)->value);
    EXPECT_EQ(server.server().requests().last().headers.value("authorization"), "Bearer sk-speech");

    const auto wrong = transcribe(*model(QStringLiteral("sk-other")), audio);
    ASSERT_TRUE(errorOf(*wrong));
    EXPECT_TRUE(errorOf(*wrong)->message().contains(QStringLiteral("HTTP 401")));

    const qsizetype before = server.server().requests().size();
    const auto insecure = transcribe(
        *model(QStringLiteral("sk-speech"), QStringLiteral("http://stt.example.com/v1")), audio);
    ASSERT_TRUE(errorOf(*insecure));
    EXPECT_EQ(errorOf(*insecure)->kind(), Kind::insecureEndpoint);
    EXPECT_EQ(server.server().requests().size(), before);
}

TEST_F(SpeechToTextModelTest, RefusalsSayWhatHappened) {
    struct Case {
        FakeTranscriptionServer::Reply reply;
        Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {FakeTranscriptionServer::error(500, QStringLiteral("model crashed")), Kind::server,
         "HTTP 500"},
        {{.status = 200, .body = "{\"segments\": []}"}, Kind::badResponse, "without a transcript"},
        {{.status = 200, .body = "plain words"}, Kind::badResponse, "not JSON"},
    };
    for (const Case& c : cases) {
        server.answer = [&c](const FakeTranscriptionServer::Upload&) { return c.reply; };
        const auto out = transcribe(*model(), audio);
        ASSERT_TRUE(errorOf(*out)) << c.says;
        EXPECT_EQ(errorOf(*out)->kind(), c.kind) << c.says;
        EXPECT_TRUE(errorOf(*out)->message().contains(QString::fromUtf8(c.says)))
            << errorOf(*out)->message().toStdString();
    }
    // A request without a recording is not for this backend and sends nothing.
    const qsizetype before = server.server().requests().size();
    auto m = model();
    const auto text = runToEnd(m->generate(
        {QStringLiteral("summarize-v1-0-0"), {{QStringLiteral("text"), QStringLiteral("hi")}}, 180},
        {}));
    ASSERT_TRUE(errorOf(*text));
    EXPECT_EQ(errorOf(*text)->kind(), Kind::unknownTemplate);
    EXPECT_EQ(server.server().requests().size(), before);
}
