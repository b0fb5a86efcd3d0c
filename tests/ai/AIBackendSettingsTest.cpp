#include "ai/AIBackendSettings.h"

#include "AITestSupport.h"
#include "ai/AIAssembly.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "foundation/Error.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/ai/EventLoopSpin.h"
#include "platform/ai/FakeTranscriptionServer.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "support/LogCapture.h"
#include "translation/TranslationTestSupport.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

QProcessEnvironment env(std::initializer_list<std::pair<QString, QString>> values) {
    QProcessEnvironment out;
    for (const auto& [name, value] : values) {
        out.insert(name, value);
    }
    return out;
}

} // namespace

TEST(AIBackendSettings, ReadsThePreferencesWithTheEnvironmentWinning) {
    struct Case {
        QMap<QString, QString> preferences;
        QProcessEnvironment environment;
        AIBackendKind kind;
        QString baseURL;
        QString model;
        QString problem;
    };
    const QList<Case> table{
        {{}, {}, AIBackendKind::none, "", "", ""},
        {{{"aiBackendBaseURL", "http://localhost:11434/v1"}, {"aiBackendModel", "llama3.2"}},
         {},
         AIBackendKind::chatCompletions,
         "http://localhost:11434/v1",
         "llama3.2",
         ""},
        {{{"aiBackendBaseURL", "http://localhost:11434/v1"}, {"aiBackendModel", "llama3.2"}},
         env({{"PENWICK_AI_MODEL", "qwen2.5"}}),
         AIBackendKind::chatCompletions,
         "http://localhost:11434/v1",
         "qwen2.5",
         ""},
        {{},
         env({{"PENWICK_AI_BASE_URL", "https://api.example.com/v1"},
              {"PENWICK_AI_MODEL", "small"}}),
         AIBackendKind::chatCompletions,
         "https://api.example.com/v1",
         "small",
         ""},
        {{{"aiBackend", "hosted_templates"},
          {"aiBackendBaseURL", "https://gateway.example/v1/projects/p"}},
         {},
         AIBackendKind::hostedTemplates,
         "https://gateway.example/v1/projects/p",
         "",
         ""},
        {{{"aiBackend", "hosted_templates"}, {"aiBackendBaseURL", "http://gateway.example/v1"}},
         {},
         AIBackendKind::none,
         "",
         "",
         "the hosted gateway needs an https address"},
        {{{"aiBackendBaseURL", "http://localhost:11434/v1"}},
         {},
         AIBackendKind::none,
         "",
         "",
         "no model"},
        {{{"aiBackend", "chat_completions"}, {"aiBackendModel", "m"}},
         {},
         AIBackendKind::none,
         "",
         "",
         "no base URL"},
        {{{"aiBackendBaseURL", "file:///etc/passwd"}, {"aiBackendModel", "m"}},
         {},
         AIBackendKind::none,
         "",
         "",
         "the base URL is not an http or https address"},
        {{{"aiBackendBaseURL", "https://user:pw@api.example.com/v1"}, {"aiBackendModel", "m"}},
         {},
         AIBackendKind::none,
         "",
         "",
         "the base URL is not an http or https address"},
        {{{"aiBackend", "gemini"}}, {}, AIBackendKind::none, "", "", "unknown backend \"gemini\""},
        {{{"aiBackend", "none"}, {"aiBackendBaseURL", "http://localhost:1/v1"}},
         {},
         AIBackendKind::none,
         "",
         "",
         ""},
    };
    for (const Case& c : table) {
        UserDefaults defaults;
        for (auto it = c.preferences.cbegin(); it != c.preferences.cend(); ++it) {
            defaults.setValue(it.key(), it.value());
        }
        const AIBackendSettings s = AIBackendSettings::read(defaults, c.environment);
        const QString label = c.preferences.keys().join(',') + " / " + c.problem;
        EXPECT_EQ(s.kind, c.kind) << qPrintable(label);
        EXPECT_EQ(s.problem, c.problem) << qPrintable(label);
        if (c.kind != AIBackendKind::none) {
            EXPECT_EQ(s.baseURL.toString(), c.baseURL) << qPrintable(label);
            EXPECT_EQ(s.model, c.model) << qPrintable(label);
        }
    }
}

TEST(AIBackendSettings, TheFactoryLogsItsChoiceButNeverTheKey) {
    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    const auto none =
        makeTemplateModel(AIBackendSettings::read(defaults, {}), scheduler, nullptr, nullptr);
    EXPECT_FALSE(none->isConfigured());
    EXPECT_TRUE(log.contains("AI backend not configured — AI features are off"));

    const auto chat = makeTemplateModel(
        AIBackendSettings::read(defaults, env({{"PENWICK_AI_BASE_URL", "http://localhost:11434/v1"},
                                               {"PENWICK_AI_MODEL", "llama3.2"},
                                               {"PENWICK_AI_API_KEY", "sk-very-secret"}})),
        scheduler, nullptr, nullptr);
    EXPECT_EQ(chat->backendName(), "chat_completions");
    EXPECT_EQ(chat->recipient().describe(), "a model on this computer (localhost:11434)");
    EXPECT_TRUE(log.contains("AI backend selected {acceptsAudio=false, backend=chat_completions, "
                             "host=localhost:11434, model=llama3.2, source=environment}"));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains("sk-very-secret")) << qPrintable(line);
    }
}

// The key lives in the keychain, never among the preferences, and is looked up once.
TEST(AIBackendSettings, TheKeyComesFromTheKeychainOnce) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    InMemoryKeychain keychain;
    FakeChatServer server;
    server.requiredKey = "sk-from-keychain";
    defaults.setValue("aiBackendBaseURL", server.baseURL());
    defaults.setValue("aiBackendModel", "llama3.2");
    start(AIBackendSettings::storeAPIKey(keychain, AIBackendKind::chatCompletions,
                                         "sk-from-keychain\n"));
    EXPECT_EQ(keychain.item("com.vantu.penwick.ai-backend", "chat_completions"),
              QByteArray("sk-from-keychain"));
    EXPECT_EQ(defaults.keys(), (QStringList{"aiBackendBaseURL", "aiBackendModel"}));

    const auto model =
        makeTemplateModel(AIBackendSettings::read(defaults, {}), scheduler, &keychain, nullptr);
    for (int i = 0; i < 2; ++i) {
        const auto out = runToEnd(model->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
        ASSERT_TRUE(out->value) << qPrintable(out->errorAs<TemplateModelError>()->message());
    }
    EXPECT_EQ(keychain.calls().count("read com.vantu.penwick.ai-backend/chat_completions"), 1)
        << qPrintable(keychain.calls().join(" | "));

    // The environment's key wins over the keychain's.
    const auto overridden = makeTemplateModel(
        AIBackendSettings::read(defaults, env({{"PENWICK_AI_API_KEY", "sk-other"}})), scheduler,
        &keychain, nullptr);
    const auto refused =
        runToEnd(overridden->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
    EXPECT_EQ(refused->errorAs<TemplateModelError>()->httpStatus(), 401);
}

// A key the keyring refuses says why in this desktop's words, and what to do.
TEST(AIBackendSettings, AKeyTheKeyringRefusesSaysWhatToDo) {
    struct Case {
        int status;
        const char* advice;
    };
    const Case cases[] = {
        {keychainstatus::kInteractionNotAllowed, "The keyring is locked: unlock it and try again."},
        {keychainstatus::kNotAvailable, "No keyring is running: start your desktop's keyring (such "
                                        "as GNOME Keyring) and try again."},
        {keychainstatus::kDiskFull, "The keyring answered \"diskFull\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        InMemoryKeychain keychain;
        keychain.failNext(InMemoryKeychain::Op::Update, c.status);
        QString message;
        spawn([&]() -> Task<void> {
            try {
                co_await AIBackendSettings::storeAPIKey(keychain, AIBackendKind::chatCompletions,
                                                        "sk-x");
            } catch (const Error& error) {
                message = error.userMessage();
            }
        });
        EXPECT_EQ(message, QStringLiteral("The API key could not be stored in the keyring. ") +
                               QString::fromUtf8(c.advice));
        EXPECT_FALSE(keychain.item("com.vantu.penwick.ai-backend", "chat_completions"));
    }
}

TEST(AIBackendSettings, AHostedGatewayWhoseKeyCannotBeReadSaysSo) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    InMemoryKeychain keychain;
    defaults.setValue("aiBackend", "hosted_templates");
    defaults.setValue("aiBackendBaseURL", "https://gateway.example/v1/projects/p");
    const auto model =
        makeTemplateModel(AIBackendSettings::read(defaults, {}), scheduler, &keychain, nullptr);
    keychain.failNext(InMemoryKeychain::Op::Read, keychainstatus::kNotAvailable);
    const auto out = runToEnd(model->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
    ASSERT_TRUE(out->errorAs<TemplateModelError>());
    EXPECT_EQ(out->errorAs<TemplateModelError>()->message(),
              "The API key for the AI provider could not be read from the keyring. No keyring is "
              "running: start your desktop's keyring (such as GNOME Keyring) and try again.");
    const auto again = runToEnd(model->generate({"summarize-v1-0-0", {{"text", "x"}}, 180}, {}));
    EXPECT_TRUE(again->errorAs<TemplateModelError>()->message().contains("No API key is stored"));
}

namespace {

class AIAssemblyTest : public ::testing::Test {
protected:
    std::unique_ptr<AIAssembly> assemble(QProcessEnvironment environment) {
        return std::make_unique<AIAssembly>(AIAssembly::Collaborators{
            defaults, scheduler, scheduler, std::move(environment), &keychain});
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    InMemoryKeychain keychain;
};

} // namespace

TEST_F(AIAssemblyTest, WithNothingConfiguredEveryFeatureFailsAtOnceAndNothingIsSent) {
    const auto ai = assemble({});
    ai->service->acceptConsent();
    EXPECT_FALSE(ai->service->isConfigured());
    const auto out = start(ai->service->generateOnMainActor(rich({{"Hello", plain()}}), {}));
    ASSERT_TRUE(out->finished);
    EXPECT_EQ(out->errorAs<AIError>()->kind(), AIError::Kind::notConfigured);
    EXPECT_TRUE(out->errorAs<AIError>()->userMessage().contains("Settings → Tools → AI provider"));
    EXPECT_TRUE(keychain.calls().isEmpty());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// What a Linux user does with Ollama: a base URL and a model in the environment.
TEST_F(AIAssemblyTest, PointedAtAnOllamaLikeServerTheToolsRunThere) {
    FakeChatServer ollama;
    ollama.answer = [](const QJsonObject& request) {
        EXPECT_TRUE(FakeChatServer::userText(request).contains("Helo [pw1]wrld[/pw1]"));
        return FakeChatServer::completion("Hello [pw1]world[/pw1]");
    };
    const auto ai = assemble(
        env({{"PENWICK_AI_BASE_URL", ollama.baseURL()}, {"PENWICK_AI_MODEL", "llama3.2"}}));
    ai->start();
    EXPECT_TRUE(log.contains("Remote Config initialized {templateCount=19}"));
    ai->service->acceptConsent();
    const auto out = runToEnd(
        ai->service->generateOnMainActor(rich({{"Helo ", plain()}, {"wrld", bold()}}), {}));
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->plainText, "Hello world");
    EXPECT_TRUE(isBoldAt(out->value->attributedString, 6));
    EXPECT_EQ(ollama.requests().size(), 1);
}

TEST_F(AIAssemblyTest, ReloadingPicksUpChangedSettings) {
    const auto ai = assemble({});
    EXPECT_FALSE(ai->service->isConfigured());
    defaults.setValue("aiBackendBaseURL", "https://api.example.com/v1");
    defaults.setValue("aiBackendModel", "small");
    ai->reloadBackend();
    EXPECT_TRUE(ai->service->isConfigured());
    EXPECT_EQ(ai->service->recipient().describe(), "api.example.com");
}

// The README's local set-up: Ollama for the tools, whisper.cpp's server for dictation. Recordings
// go to the speech-to-text endpoint and everything else to the chat model; without that endpoint
// a chat model is not sent audio unless its settings say it hears it, and dictation is told so
// before it records.
TEST_F(AIAssemblyTest, RecordingsGoToTheSpeechToTextEndpointBesideTheChatModel) {
    FakeChatServer ollama;
    FakeTranscriptionServer whisper;
    whisper.answer = [](const FakeTranscriptionServer::Upload&) {
        return FakeTranscriptionServer::text(QStringLiteral("dictated words"));
    };
    const auto ai = assemble(env({{"PENWICK_AI_BASE_URL", ollama.baseURL()},
                                  {"PENWICK_AI_MODEL", "llama3.2"},
                                  {"PENWICK_AI_TRANSCRIPTION_BASE_URL", whisper.baseURL()}}));
    ai->start();
    EXPECT_TRUE(ai->service->audioProblem().isEmpty());
    EXPECT_EQ(ai->service->audioRecipient().host, AIRecipient::of(QUrl(whisper.baseURL())).host);
    EXPECT_TRUE(log.contains("Speech-to-text endpoint selected"));
    ai->service->acceptConsent();
    const auto heard = runToEnd(ai->service->generate(
        AIFeature::transcribe, {{"audio_mime_type", "audio/wav"}, {"audio_contents", "UklGRg=="}}));
    ASSERT_TRUE(heard->value) << qPrintable(heard->errorAs<AIError>()->userMessage());
    EXPECT_EQ(heard->value->text, "dictated words");
    EXPECT_EQ(whisper.uploads().size(), 1);
    EXPECT_EQ(whisper.uploads().first().audio, QByteArray("RIFF"));
    EXPECT_EQ(ollama.requests().size(), 0);
    scheduler.advanceSeconds(3);
    const auto text = runToEnd(ai->service->generate(AIFeature::summarize, {{"text", "words"}}));
    ASSERT_TRUE(text->value);
    EXPECT_EQ(ollama.requests().size(), 1);
    EXPECT_EQ(whisper.uploads().size(), 1);

    // Without the endpoint the chat model gets no audio, unless it is said to hear it.
    const auto chatOnly = assemble(
        env({{"PENWICK_AI_BASE_URL", ollama.baseURL()}, {"PENWICK_AI_MODEL", "llama3.2"}}));
    EXPECT_TRUE(chatOnly->service->audioProblem().startsWith("Dictation needs a speech-to-text"))
        << qPrintable(chatOnly->service->audioProblem());
    const auto hearing = assemble(env({{"PENWICK_AI_BASE_URL", ollama.baseURL()},
                                       {"PENWICK_AI_MODEL", "gpt-4o-audio"},
                                       {"PENWICK_AI_ACCEPTS_AUDIO", "1"}}));
    EXPECT_TRUE(hearing->service->audioProblem().isEmpty());
    // With nothing set up it points to where the speech-to-text service is set, not to the chat
    // provider, which cannot take audio; neither points to a README a package does not ship.
    EXPECT_EQ(assemble({})->service->audioProblem(), AIService::speechToTextNeededMessage());
    for (const QString& problem :
         {chatOnly->service->audioProblem(), assemble({})->service->audioProblem()}) {
        EXPECT_TRUE(problem.contains(QStringLiteral("Settings → Tools → AI provider, under "
                                                    "Speech-to-text")))
            << qPrintable(problem);
        EXPECT_FALSE(problem.contains(QStringLiteral("README")));
    }
}

// Consent names where the text goes: a speech-to-text endpoint on another host needs it anew.
TEST_F(AIAssemblyTest, ASpeechEndpointElsewhereAsksForConsentAgain) {
    defaults.setValue("aiBackendBaseURL", "https://api.example.com/v1");
    defaults.setValue("aiBackendModel", "small");
    const auto ai = assemble({});
    ai->service->acceptConsent();
    ASSERT_TRUE(ai->service->hasAcceptedAIConsent());
    defaults.setValue("aiTranscriptionBaseURL", "https://stt.example.org/v1");
    ai->reloadBackend();
    EXPECT_FALSE(ai->service->hasAcceptedAIConsent());
    ai->service->acceptConsent();
    EXPECT_EQ(defaults.stringValue(AIService::kConsentRecipientKey),
              QStringLiteral("api.example.com, stt.example.org"));
    // A transcription address that is no web address is refused, and says why in the log.
    defaults.setValue("aiTranscriptionBaseURL", "file:///tmp/whisper");
    ai->reloadBackend();
    EXPECT_FALSE(ai->service->speechModel());
    EXPECT_TRUE(log.contains("Speech-to-text endpoint not usable"));
}
