// The AI provider card's speech-to-text part against a loopback transcription server: Test
// connection sends a recording and reads the answer, Save keeps the key in the keyring only.
#include "ui/settings/EndpointSettingsModel.h"

#include "foundation/QtScheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "support/X11TestUtil.h"

#include "FakeTranscriptionServer.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

template <typename T> T await(Task<T> task) {
    const auto outcome = start(std::move(task));
    waitUntil([&] { return outcome->finished; }, 20000);
    EXPECT_TRUE(outcome->finished);
    return outcome->value.value_or(T{});
}

struct SpeechFixture {
    SpeechFixture()
        : model(EndpointSettingsModel::speechToText(),
                {&defaults, &keychain, &scheduler, [this] { ++applied; }, {}}) {}
    UserDefaults defaults;
    InMemoryKeychain keychain;
    QtScheduler scheduler;
    int applied = 0;
    EndpointSettingsModel model;
};

TEST(SpeechToTextSettingsTest, TestConnectionSendsARecordingAndSaysWhatAnswered) {
    SpeechFixture f;
    auto server = std::make_unique<FakeTranscriptionServer>();
    server->requiredKey = QStringLiteral("stt-key");
    f.model.setEndpoint(server->baseURL());
    f.model.setModel(QStringLiteral("base.en"));

    // Without its key the service refuses, and the card says so in the service's words.
    EXPECT_FALSE(await(f.model.testConnection()));
    EXPECT_TRUE(f.model.statusIsError());

    f.model.setTypedKey(QStringLiteral("stt-key"));
    EXPECT_TRUE(await(f.model.testConnection())) << qPrintable(f.model.status());
    EXPECT_FALSE(f.model.statusIsError());
    EXPECT_TRUE(f.model.status().startsWith(
        QStringLiteral("Connected: the speech-to-text service at this computer (127.0.0.1:")))
        << qPrintable(f.model.status());
    ASSERT_FALSE(server->uploads().isEmpty());
    const FakeTranscriptionServer::Upload& upload = server->uploads().back();
    EXPECT_EQ(upload.contentType, QByteArray("audio/wav"));
    EXPECT_TRUE(upload.audio.startsWith("RIFF")) << "not a WAV file";
    EXPECT_EQ(upload.fields.value("model"), QByteArray("base.en"));
    EXPECT_FALSE(f.defaults.contains(QStringLiteral("aiTranscriptionBaseURL")))
        << "testing saves nothing";
    EXPECT_FALSE(f.keychain.item("com.vantu.penwick.ai-backend", "speech_to_text"));

    server.reset();
    EXPECT_FALSE(await(f.model.testConnection()));
    EXPECT_TRUE(f.model.statusIsError());
    EXPECT_TRUE(f.model.status().contains(QStringLiteral("127.0.0.1")))
        << qPrintable(f.model.status());
}

TEST(SpeechToTextSettingsTest, SaveChecksStoresTheKeyInTheKeyringOnlyAndApplies) {
    SpeechFixture f;
    LogCapture log;
    f.model.setEndpoint(QStringLiteral("ftp://example.com"));
    EXPECT_FALSE(await(f.model.save()));
    EXPECT_TRUE(f.model.statusIsError());
    EXPECT_FALSE(await(f.model.testConnection()));
    EXPECT_EQ(f.applied, 0);

    f.model.setEndpoint(QStringLiteral("https://stt.example.com/v1"));
    f.model.setModel(QStringLiteral("whisper-large"));
    f.model.setTypedKey(QStringLiteral("sk-speech-456"));
    EXPECT_TRUE(await(f.model.save()));
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(f.defaults.stringValue(QStringLiteral("aiTranscriptionBaseURL")),
              QStringLiteral("https://stt.example.com/v1"));
    EXPECT_EQ(f.defaults.stringValue(QStringLiteral("aiTranscriptionModel")),
              QStringLiteral("whisper-large"));
    EXPECT_EQ(f.keychain.item("com.vantu.penwick.ai-backend", "speech_to_text"),
              QByteArray("sk-speech-456"));
    EXPECT_FALSE(f.keychain.item("com.vantu.penwick.ai-backend", "chat_completions"))
        << "the chat provider's key is left alone";
    for (const QString& key : f.defaults.keys())
        EXPECT_FALSE(f.defaults.value(key)->toString().contains("sk-speech")) << qPrintable(key);
    EXPECT_EQ(log.count("sk-speech"), 0) << "the key is never logged";
    EXPECT_EQ(f.model.inUse(),
              QStringLiteral("the speech-to-text service at stt.example.com, model "
                             "whisper-large"));

    // An empty address turns dictation's service off.
    f.model.setEndpoint(QString());
    EXPECT_TRUE(await(f.model.save()));
    EXPECT_EQ(f.applied, 2);
    EXPECT_EQ(f.model.inUse(), QStringLiteral("Not set up"));
}

} // namespace
