// The Tools tab's AI provider card against a loopback chat server, its speech-to-text part against
// a loopback transcription server (Test connection sends a recording and reads the answer, Save
// keeps the key in the keyring only), and the Shortcuts tab's binding of the helper panel's hotkey
// over an in-memory key grabber.
#include "foundation/QtScheduler.h"
#include "ui/settings/EndpointSettingsModel.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SettingsViewModel.h"
#include "ui/settings/ShortcutBindingModel.h"

#include "foundation/UserDefaults.h"
#include "hotkeys/PWHotkeyManager.h"
#include "hotkeys/PWHotkeyStore.h"
#include "platform/input/InMemoryKeyGrabber.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "support/X11TestUtil.h"

#include "FakeChatServer.h"
#include "FakeTranscriptionServer.h"

#include <QEventLoop>
#include <QLabel>
#include <QTimer>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

// Runs a task on the real event loop (the chat client speaks over loopback sockets).
template <typename T> T await(Task<T> task) {
    const auto outcome = start(std::move(task));
    waitUntil([&] { return outcome->finished; }, 20000);
    EXPECT_TRUE(outcome->finished);
    return outcome->value.value_or(T{});
}

// One service's card model over in-memory preferences and keyring, counting how often it applied.
struct EndpointFixture {
    explicit EndpointFixture(const EndpointSettingsModel::Profile& profile)
        : model(profile, {&defaults, &keychain, &scheduler, [this] { ++applied; }, nullptr}) {}
    UserDefaults defaults;
    InMemoryKeychain keychain;
    QtScheduler scheduler;
    int applied = 0;
    EndpointSettingsModel model;
};

struct AIFixture : EndpointFixture {
    AIFixture() : EndpointFixture(EndpointSettingsModel::aiProvider()) {}
};

struct SpeechFixture : EndpointFixture {
    SpeechFixture() : EndpointFixture(EndpointSettingsModel::speechToText()) {}
};

TEST(AIProviderSettingsTest, TestConnectionAnswersAndNamesTheFailureWhenDown) {
    AIFixture f;
    auto server = std::make_unique<FakeChatServer>();
    const QString url = server->baseURL();
    f.model.setBackend("chat_completions");
    f.model.setEndpoint(url);
    f.model.setModel("llama3.2");
    EXPECT_TRUE(await(f.model.testConnection()));
    EXPECT_TRUE(f.model.status().contains("answered")) << f.model.status().toStdString();
    EXPECT_FALSE(f.model.statusIsError());
    EXPECT_EQ(server->requests().size(), 1);
    EXPECT_FALSE(f.defaults.contains("aiBackendBaseURL")) << "testing saves nothing";

    server.reset();
    EXPECT_FALSE(await(f.model.testConnection()));
    EXPECT_TRUE(f.model.statusIsError());
    EXPECT_TRUE(f.model.status().contains("127.0.0.1")) << f.model.status().toStdString();
}

// The environment's PENWICK_AI_* variables decide what the tools use, so Test connection tests
// them, with their key, whatever the card says underneath.
TEST(AIProviderSettingsTest, TestConnectionTestsTheEnvironmentsProviderWithItsKey) {
    FakeChatServer server;
    server.requiredKey = "sk-from-the-environment";
    UserDefaults defaults;
    InMemoryKeychain keychain;
    QtScheduler scheduler;
    QProcessEnvironment environment;
    environment.insert("PENWICK_AI_BASE_URL", server.baseURL());
    environment.insert("PENWICK_AI_MODEL", "llama3.2");
    environment.insert("PENWICK_AI_API_KEY", "sk-from-the-environment");
    EndpointSettingsModel model(EndpointSettingsModel::aiProvider(),
                                {&defaults, &keychain, &scheduler, {}, nullptr, environment});
    ASSERT_EQ(model.backend(), "none") << "nothing saved";
    EXPECT_TRUE(await(model.testConnection())) << model.status().toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().headers.value("authorization"),
              "Bearer sk-from-the-environment");
    // A key typed in the card is the one tried.
    model.setTypedKey("sk-typed");
    EXPECT_FALSE(await(model.testConnection()));
    EXPECT_EQ(server.requests().last().headers.value("authorization"), "Bearer sk-typed");
    EXPECT_TRUE(model.status().contains("refused the API key")) << model.status().toStdString();
    EXPECT_FALSE(model.status().contains("sk-typed")) << model.status().toStdString();
}

TEST(AIProviderSettingsTest, SaveChecksStoresTheKeyInTheKeychainOnlyAndApplies) {
    AIFixture f;
    LogCapture log;
    f.model.setBackend("chat_completions");
    f.model.setEndpoint("ftp://example.com");
    f.model.setModel("m");
    EXPECT_FALSE(await(f.model.save()));
    EXPECT_TRUE(f.model.statusIsError());
    EXPECT_EQ(f.applied, 0);

    f.model.setEndpoint("https://api.example.com/v1");
    f.model.setTypedKey("sk-secret-123");
    EXPECT_TRUE(await(f.model.save()));
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(f.defaults.stringValue("aiBackend"), QStringLiteral("chat_completions"));
    EXPECT_EQ(f.defaults.stringValue("aiBackendBaseURL"),
              QStringLiteral("https://api.example.com/v1"));
    EXPECT_EQ(f.keychain.item("com.vantu.penwick.ai-backend", "chat_completions"),
              QByteArray("sk-secret-123"));
    for (const QString& key : f.defaults.keys())
        EXPECT_FALSE(f.defaults.value(key)->toString().contains("sk-secret")) << key.toStdString();
    EXPECT_EQ(log.count("sk-secret"), 0) << "the key is never logged";
}

// The card names the provider the tools really use: the environment's PENWICK_AI_* variables
// win over the saved settings, and the card says so rather than "Not set up".
TEST(AIProviderSettingsTest, TheCardShowsTheProviderInUseAndWhereItComesFrom) {
    struct Case {
        const char* what;
        QStringList environment;
        QStringList saved; // backend, base URL, model
        QString inUse;
    };
    const std::vector<Case> table = {
        {"nothing", {}, {}, QStringLiteral("In use: Not set up.")},
        {"the saved settings",
         {},
         {"chat_completions", "https://api.example.com/v1", "gpt-x"},
         QStringLiteral("In use: Chat completions (OpenAI-compatible) at api.example.com, model "
                        "gpt-x.")},
        {"the environment over nothing saved",
         {"PENWICK_AI_BASE_URL=http://127.0.0.1:8089/v1", "PENWICK_AI_MODEL=fake-model"},
         {},
         QStringLiteral("In use: Chat completions (OpenAI-compatible) at a model on this "
                        "computer (127.0.0.1:8089), model fake-model. Set by "
                        "PENWICK_AI_BASE_URL and PENWICK_AI_MODEL in the environment Penwick "
                        "was started with, which win over the settings below.")},
        {"the environment's model over a saved one",
         {"PENWICK_AI_MODEL=other"},
         {"chat_completions", "https://api.example.com/v1", "gpt-x"},
         QStringLiteral("In use: Chat completions (OpenAI-compatible) at api.example.com, model "
                        "other. Set by PENWICK_AI_MODEL in the environment Penwick was started "
                        "with, which wins over the settings below.")},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        UserDefaults defaults;
        if (!c.saved.isEmpty()) {
            defaults.setValue(QStringLiteral("aiBackend"), c.saved[0]);
            defaults.setValue(QStringLiteral("aiBackendBaseURL"), c.saved[1]);
            defaults.setValue(QStringLiteral("aiBackendModel"), c.saved[2]);
        }
        QProcessEnvironment environment;
        for (const QString& entry : c.environment)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QtScheduler scheduler;
        InMemoryKeychain keychain;
        SettingsWindowModel::Dependencies dependencies;
        dependencies.scheduler = &scheduler;
        dependencies.defaults = &defaults;
        dependencies.keychain = &keychain;
        dependencies.processEnvironment = environment;
        QWidget host;
        host.resize(1100, 760);
        SettingsView view(
            dependencies, [] {}, &host);
        view.model().selectTab(SettingsTab::tools);
        auto* inUse = view.findChild<QLabel*>(QStringLiteral("settings_aiProvider_inUse"));
        ASSERT_NE(inUse, nullptr);
        EXPECT_EQ(inUse->text(), c.inUse);
    }
}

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

TEST(ShortcutBindingTest, ATakenCombinationIsRefusedAndABoundOneIsStoredAndRegistered) {
    UserDefaults defaults;
    PWHotkeyStore store(defaults);
    InMemoryKeyGrabber grabber;
    PWHotkeyManager manager(store, grabber);
    manager.start();
    ShortcutBindingModel model(PWHotkeyAction::toggleHelperWick,
                               {&store, &manager, &grabber, &defaults});
    EXPECT_EQ(model.comboText(), QStringLiteral("Alt+Space"));

    const PWKeyCombo taken{38, PWKeyCombo::Command | PWKeyCombo::Option}; // Ctrl+Alt+J
    const PWKeyCombo free{4, PWKeyCombo::Command | PWKeyCombo::Option};   // Ctrl+Alt+H
    grabber.setTakenElsewhere({taken.chord()});
    EXPECT_EQ(model.check(taken), PWHotkeyManager::takenMessage());
    ASSERT_TRUE(model.refusal().has_value());
    EXPECT_TRUE(model.refusal()->contains("Ctrl+Alt+J"));
    EXPECT_EQ(model.comboText(), QStringLiteral("Alt+Space")) << "the old binding stays";
    EXPECT_TRUE(grabber.grabbedChords().contains(PWKeyCombo::defaultCombo().chord()));

    EXPECT_EQ(model.check(free), std::nullopt);
    EXPECT_FALSE(grabber.grabbedChords().contains(free.chord())) << "the probe gives it back";
    model.bind(free);
    EXPECT_FALSE(model.refusal().has_value());
    EXPECT_EQ(model.comboText(), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_TRUE(grabber.grabbedChords().contains(free.chord()));
    EXPECT_FALSE(grabber.grabbedChords().contains(PWKeyCombo::defaultCombo().chord()));
    // Read again at the next start.
    PWHotkeyStore next(defaults);
    EXPECT_EQ(next.combo(PWHotkeyAction::toggleHelperWick), PWHotkeyBinding::custom(free));
}

// A shortcut the desktop took before the tab was opened is shown as refused on it, and stays so
// until a combination that works is recorded.
TEST(ShortcutBindingTest, AShortcutRefusedAtStartIsMarkedUntilAWorkingOneIsBound) {
    UserDefaults defaults;
    PWHotkeyStore store(defaults);
    InMemoryKeyGrabber grabber;
    grabber.setTakenElsewhere({PWKeyCombo::defaultCombo().chord()});
    PWHotkeyManager manager(store, grabber);
    manager.start();
    ShortcutBindingModel model(PWHotkeyAction::toggleHelperWick,
                               {&store, &manager, &grabber, &defaults});
    EXPECT_EQ(model.problem(),
              QStringLiteral("Alt+Space is used by your desktop — choose another shortcut for "
                             "HelperWick"));
    QSignalSpy changed(&model, &ShortcutBindingModel::changed);
    const PWKeyCombo taken{38, PWKeyCombo::Command | PWKeyCombo::Option}; // Ctrl+Alt+J
    grabber.setTakenElsewhere({PWKeyCombo::defaultCombo().chord(), taken.chord()});
    ASSERT_TRUE(model.check(taken));
    EXPECT_TRUE(model.problem()) << "a refused recording leaves the binding refused";

    model.bind(PWKeyCombo{4, PWKeyCombo::Command | PWKeyCombo::Option});
    EXPECT_EQ(model.problem(), std::nullopt);
    EXPECT_GE(changed.size(), 2);
}

} // namespace
