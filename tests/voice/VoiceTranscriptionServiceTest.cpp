#include "voice/VoiceTranscriptionService.h"

#include "ai/AIError.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/audio/GeneratedAudioInput.h"
#include "support/LogCapture.h"
#include "voice/AudioUploadNormalization.h"

#include "ai/AITestSupport.h"
#include "platform/ai/EventLoopSpin.h"
#include "platform/ai/FakeTranscriptionServer.h"
#include "platform/ai/SpeechToTextModel.h"
#include "platform/audio/AudioTestSignals.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// The service over the real AI service and hosted backend, against the loopback gateway.
class VoiceTranscriptionServiceTest : public ::testing::Test {
protected:
    VoiceTranscriptionServiceTest() {
        ai.acceptConsent();
        backend.gateway.answer = [this](const QString& id, const QJsonObject& inputs) {
            templates.append(id);
            received.append(inputs);
            return std::optional(FakeTemplateGateway::generated(answerText));
        };
    }

    std::shared_ptr<TaskOutcome<QString>> transcribe(const QByteArray& audio) {
        return runToEnd(service.transcribe(audio, false));
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    LoopbackBackend backend{LoopbackBackend::Kind::hostedTemplates};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    AudioUploadNormalization normalization{scheduler};
    VoiceTranscriptionService service{ai, normalization.normalizer()};
    QString answerText = QStringLiteral("  Hello there.\n");
    QStringList templates;
    QList<QJsonObject> received;
};

} // namespace

// The gateway sees the transcribe template with exactly the two audio inputs, and what it gets
// is a playable M4A, already brought down to 48 kHz; the transcript comes back untouched.
TEST_F(VoiceTranscriptionServiceTest, TheGatewayReceivesExactlyTheTwoAudioInputsAndAPlayableM4a) {
    const QByteArray recording = encodeM4a(sine(96000, 96000, 440, 0.5F), 96000);
    const auto out = transcribe(recording);
    ASSERT_TRUE(out->value) << (out->error ? "failed" : "unfinished");
    EXPECT_EQ(*out->value, "  Hello there.\n");
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(templates.first(), "transcribe-v1-0-0");
    EXPECT_EQ(received.first().keys(), (QStringList{"audio_contents", "audio_mime_type"}));
    EXPECT_EQ(received.first().value("audio_mime_type").toString(), "audio/mp4");
    const QByteArray sent =
        QByteArray::fromBase64(received.first().value("audio_contents").toString().toLatin1(),
                               QByteArray::AbortOnBase64DecodingErrors);
    const Decoded decoded = decodeBytes(sent);
    EXPECT_EQ(decoded.sampleRate, 48000);
    EXPECT_NEAR(double(decoded.samples.size()), 48000.0, 64.0);
    // The host the recording goes to, whichever it is; never a vendor's name.
    EXPECT_TRUE(log.contains(
        "VoiceTranscriptionService: sending audio {bytes=" + QString::number(recording.size()) +
        ", host=" + ai.audioRecipient().host + ", replyMode=false, withStyle=false}"));
    EXPECT_TRUE(log.contains("VoiceTranscriptionService: transcription received {textLength=15}"));
}

TEST_F(VoiceTranscriptionServiceTest, FailuresArriveAsTranscriptionErrorsAfterOneErrorLine) {
    backend.gateway.answer = [](const QString&, const QJsonObject&) {
        return std::optional(FakeTemplateGateway::error(500, "backend exploded", "INTERNAL"));
    };
    const auto failed = transcribe(encodeM4a(sine(4800, 48000, 440, 0.5F), 48000));
    const auto error = failed->errorAs<VoiceTranscriptionError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), VoiceTranscriptionError::Kind::transcriptionFailed);
    EXPECT_EQ(error->userMessage(), "Transcription failed. Please try again.");
    EXPECT_EQ(log.count("Voice transcription failed {"), 1);
    EXPECT_TRUE(log.contains("feature=transcribe, stage=transcription}"));

    AIService refusing{{config, backend.makeModel(scheduler), defaults, scheduler, scheduler, {}}};
    refusing.setHasAcceptedAIConsent(false);
    VoiceTranscriptionService withoutConsent{refusing, {}};
    const auto refused = runToEnd(withoutConsent.transcribe("abc", true));
    ASSERT_TRUE(refused->errorAs<VoiceTranscriptionError>());
    EXPECT_EQ(refused->errorAs<VoiceTranscriptionError>()->kind(),
              VoiceTranscriptionError::Kind::consentRequired);
    EXPECT_TRUE(log.contains("bytes=3, host=" + refusing.audioRecipient().host +
                             ", replyMode=true, withStyle=false"));
}

TEST(VoiceTranscriptionErrorTest, EachAIErrorMapsToItsTranscriptionError) {
    using V = VoiceTranscriptionError;
    struct Row {
        AIError in;
        V::Kind kind;
        QString message;
        QString shown;
    };
    const QString failed = "Transcription failed. Please try again.";
    const QList<Row> table{
        {AIError::generationFailed("abc"), V::Kind::transcriptionFailed, "abc", failed},
        {AIError::rateLimited(12.5), V::Kind::rateLimited, "",
         "Please wait a moment before trying again."},
        {AIError::featureDisabled(), V::Kind::featureDisabled, "",
         "Voice transcription is disabled."},
        {AIError::consentRequired(), V::Kind::consentRequired, "",
         "Please accept AI consent to use voice transcription."},
        {AIError::emptyInput(), V::Kind::transcriptionFailed, "No audio data", failed},
        {AIError::noSelection(), V::Kind::transcriptionFailed, "No audio", failed},
        {AIError::cancelled(), V::Kind::transcriptionFailed, "Cancelled", failed},
        {AIError::styleUnavailable(), V::Kind::styleUnavailable, "",
         "This style is temporarily unavailable. Please try a different style."},
        {AIError::timedOut(), V::Kind::transcriptionFailed, "Request timed out", failed},
        {AIError::notConfigured(), V::Kind::transcriptionFailed,
         AIError::notConfigured().userMessage(), failed},
    };
    for (const Row& row : table) {
        const V out = VoiceTranscriptionService::mapError(row.in);
        EXPECT_EQ(out.kind(), row.kind) << row.in.caseDescription().toStdString();
        EXPECT_EQ(out.failureMessage(), row.message);
        EXPECT_EQ(out.userMessage(), row.shown);
    }
}

TEST_F(VoiceTranscriptionServiceTest, TheStrategyStopsItsRecordingAndTranscribesIt) {
    QTemporaryDir folder;
    GeneratedAudioInput input(48000, [](qint64 f, int) { return (f % 100) / 200.0F; });
    AudioCaptureService capture({input, scheduler, {}, folder.path()});
    int owner = 0;

    GeminiTranscriptionStrategy strategy(service);
    capture.startCapture(&owner);
    strategy.prepareForRecording(capture, &owner);
    input.deliverFrames(9000, 3000);
    const auto out = runToEnd(strategy.finishAndTranscribe());
    ASSERT_TRUE(out->value);
    EXPECT_EQ(*out->value, answerText);
    EXPECT_EQ(capture.status(), AudioCaptureStatus::idle());
    ASSERT_EQ(received.size(), 1);

    // A second finish: the recorder is not recording, and its own error comes through.
    const auto again = runToEnd(strategy.finishAndTranscribe());
    ASSERT_TRUE(again->errorAs<AudioCaptureError>());
    EXPECT_EQ(again->errorAs<AudioCaptureError>()->kind(), AudioCaptureError::Kind::notRecording);

    GeminiTranscriptionStrategy cancelled(service);
    cancelled.prepareForRecording(capture, &owner);
    cancelled.cancel();
    const auto gone = runToEnd(cancelled.finishAndTranscribe());
    ASSERT_TRUE(gone->errorAs<VoiceTranscriptionError>());
    EXPECT_EQ(gone->errorAs<VoiceTranscriptionError>()->failureMessage(),
              "Audio capture service unavailable");

    GeminiTranscriptionStrategy orphan(service);
    {
        AudioCaptureService shortLived({input, scheduler, {}, folder.path()});
        orphan.prepareForRecording(shortLived, &owner);
    }
    const auto orphaned = runToEnd(orphan.finishAndTranscribe());
    ASSERT_TRUE(orphaned->errorAs<VoiceTranscriptionError>());
    EXPECT_EQ(orphaned->errorAs<VoiceTranscriptionError>()->failureMessage(),
              "Audio capture service unavailable");
    EXPECT_EQ(received.size(), 1);
}

// With a speech-to-text endpoint beside the backend, the recording reaches it as a 16 kHz mono
// 16-bit WAV file in a multipart form, which whisper.cpp's server reads without converting, and
// the backend is sent nothing.
TEST_F(VoiceTranscriptionServiceTest, ASpeechEndpointGetsTheRecordingAsSixteenKilohertzWav) {
    FakeTranscriptionServer whisper;
    whisper.answer = [](const FakeTranscriptionServer::Upload&) {
        return FakeTranscriptionServer::text(QStringLiteral("Hello there."));
    };
    ai.setSpeechModel(std::make_shared<SpeechToTextModel>(
        SpeechToTextModel::Config{QUrl(whisper.baseURL()),
                                  {},
                                  []() -> Task<std::optional<QString>> { co_return std::nullopt; }},
        scheduler));
    ai.acceptConsent();
    VoiceTranscriptionService speech{ai, normalization.normalizer(),
                                     normalization.speechConverter()};
    const QByteArray recording = encodeM4a(sine(48000, 48000, 440, 0.5F), 48000);
    const auto out = runToEnd(speech.transcribe(recording, false));
    ASSERT_TRUE(out->value) << (out->error ? "failed" : "unfinished");
    EXPECT_EQ(*out->value, "Hello there.");
    EXPECT_TRUE(received.isEmpty());
    ASSERT_EQ(whisper.uploads().size(), 1);
    const FakeTranscriptionServer::Upload& upload = whisper.uploads().first();
    EXPECT_EQ(upload.contentType, "audio/wav");
    const QByteArray& wav = upload.audio;
    ASSERT_GT(wav.size(), 44);
    const auto u16 = [&wav](int at) { return quint16(uchar(wav[at]) | uchar(wav[at + 1]) << 8); };
    const auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u16(20), 1) << "not PCM";
    EXPECT_EQ(u16(22), 1) << "not mono";
    EXPECT_EQ(u32(24), 16000u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_NEAR(double(u32(40)) / 2, 16000.0, 64.0) << "one second of sound";
    EXPECT_TRUE(log.contains("host=" + ai.audioRecipient().host));
}
