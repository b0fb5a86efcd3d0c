#pragma once

// One quick-dictation rig on virtual time: the real AI service over an in-memory template model,
// the real recorder over generated audio, the real paste service over the in-memory pasteboard,
// key injector and frontmost application, and the activation key fed by hand.

#include "ai/AIError.h"
#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "platform/audio/GeneratedAudioInput.h"
#include "platform/input/ActivationKeyTap.h"
#include "platform/input/RecordingKeyInjector.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/LogCapture.h"
#include "support/TaskTestUtil.h"
#include "voice/AudioCaptureService.h"
#include "voice/AudioUploadNormalization.h"
#include "voice/VoiceTranscriptionService.h"
#include "voice/dictation/DictationAppTracker.h"
#include "voice/dictation/KeyDictationService.h"
#include "voice/dictation/QuickDictationCoordinator.h"
#include "voice/dictation/TranscribeCoordinator.h"
#include "voice/dictation/TranscribeState.h"

#include "ai/AITestSupport.h"
#include "settings/RecordingAnalytics.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace penwick::test {

inline constexpr int kRate = 16000;

// An escape monitor driven by the test.
class ManualEscapeMonitor final : public EscapeMonitor {
public:
    void install(std::function<void()> onEscape) override { m_onEscape = std::move(onEscape); }
    void remove() override { m_onEscape = {}; }
    bool isInstalled() const override { return bool(m_onEscape); }
    void press() {
        if (auto f = m_onEscape)
            f();
    }

private:
    std::function<void()> m_onEscape;
};

struct DictationRig {
    explicit DictationRig(DictationComposeSources sources = {}) {
        composeSources = std::move(sources);
        ai.acceptConsent();
        model->answer = [this](const TemplateRequest& request) {
            if (request.variables.contains(QStringLiteral("audio_contents"))) {
                const QString text = transcriptAnswers.isEmpty() ? QStringLiteral("hello")
                                                                 : transcriptAnswers.takeFirst();
                // "<fail>" stands for an answer without text: the request fails.
                if (text == QLatin1String("<fail>"))
                    return TemplateResponse{std::nullopt, 0, 0};
                return TemplateResponse{text, 0, 0};
            }
            return TemplateResponse{composeAnswer, 0, 0};
        };
        expansion = std::make_unique<ExpansionServices>(
            makeExpansionServices({platform, defaults, scheduler, codec, defaultHtmlConverters()}));
        defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
        frontmost().setFrontmost(otherApp());
        quick = std::make_unique<QuickDictationCoordinator>(
            QuickDictationCoordinator::Collaborators{ai,
                                                     capture,
                                                     transcription,
                                                     *expansion->pasteService,
                                                     tracker,
                                                     scheduler,
                                                     defaults,
                                                     &keys,
                                                     &escape,
                                                     {},
                                                     composeSources,
                                                     [] { return true; },
                                                     chunkDir.path()});
        quick->analyticsService = &analytics.service;
        QPointer<QuickDictationCoordinator> weak(quick.get());
        keys.onTap = [weak](PWDictationActivationInteraction interaction) {
            if (weak)
                weak->handleActivationKey(interaction);
        };
        keys.onEscape = [this] { escape.press(); };
        keys.start();
    }

    static ApplicationIdentity otherApp() {
        ApplicationIdentity app;
        app.wmInstance = QStringLiteral("gedit");
        app.wmClass = QStringLiteral("Gedit");
        app.processId = 4242;
        app.windowId = 77;
        return app;
    }

    InMemoryFrontmostApplication& frontmost() {
        return static_cast<InMemoryFrontmostApplication&>(*platform.frontmost);
    }
    RecordingKeyInjector& injector() {
        return static_cast<RecordingKeyInjector&>(*platform.injector);
    }
    QString clipboard() const {
        return platform.pasteboard->contents().string().value_or(QString());
    }
    // `seconds` of sound at the microphone, delivered now.
    void speak(double seconds) { input.deliverFrames(qint64(seconds * kRate), 4096); }
    void tapCapsLock() {
        tap.deliver({ActivationKeyEvent::Kind::activationDown, true});
        tap.deliver({ActivationKeyEvent::Kind::activationUp, true});
        scheduler.runPending();
    }
    int transcribeRequests() const {
        int n = 0;
        for (const auto& r : model->requests)
            n += r.variables.contains(QStringLiteral("audio_contents")) ? 1 : 0;
        return n;
    }
    TranscribeState* state() const { return quick->state(); }
    std::vector<QString> eventNames() const {
        std::vector<QString> names;
        for (const auto& e : analytics.events())
            names.push_back(e.first);
        return names;
    }
    std::optional<QVariantMap> event(const QString& name) const {
        for (const auto& e : analytics.events())
            if (e.first == name)
                return e.second;
        return std::nullopt;
    }

    LogCapture log;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    QTemporaryDir chunkDir;
    std::shared_ptr<ScriptedTemplateModel> model = std::make_shared<ScriptedTemplateModel>();
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), scheduler};
    AIService ai{{config, model, defaults, scheduler, scheduler, {}}};
    AudioUploadNormalization normalization{scheduler};
    VoiceTranscriptionService transcription{ai, normalization.normalizer()};
    GeneratedAudioInput input{
        kRate, [](qint64 frame, int rate) {
            return 0.5F * float(std::sin(2 * M_PI * 220 * double(frame) / double(rate)));
        }};
    AudioCaptureService capture{{input, scheduler}};
    CrossApplicationPlatform platform = CrossApplicationPlatform::inMemory();
    PlatformRichTextCodec codec;
    std::unique_ptr<ExpansionServices> expansion;
    DictationAppTracker tracker{platform.frontmost.get(), QCoreApplication::applicationPid()};
    ManualActivationKeyTap tap;
    KeyDictationService keys{{tap, scheduler, defaults, [] { return true; }}};
    ManualEscapeMonitor escape;
    RecordingAnalytics analytics;
    DictationComposeSources composeSources;
    QStringList transcriptAnswers;
    QString composeAnswer = QStringLiteral("Composed reply.");
    std::unique_ptr<QuickDictationCoordinator> quick;
};

} // namespace penwick::test
