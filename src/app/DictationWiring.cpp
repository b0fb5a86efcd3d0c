#include "app/DictationWiring.h"

#include "app/AppServices.h"
#include "helper/SessionScreenReaderStatus.h"
#include "platform/input/X11ActivationKeyTap.h"
#include "ui/dictation/PWTranscribePanel.h"
#include "voice/AudioCaptureService.h"
#include "voice/VoiceAssembly.h"
#include "voice/dictation/DictationAssembly.h"
#include "voice/dictation/KeyDictationService.h"

#include <QPointer>

namespace penwick {

std::unique_ptr<DictationAssembly> makeDictation(const AppEnvironment& environment,
                                                 AppBackends& backends, PlatformContainer& platform,
                                                 AIContainer& ai, AnalyticsContainer& analytics,
                                                 DictationComposeSources composeSources) {
    const CrossApplicationPlatform& session = backends.crossApplication;
    // Keys of other applications can be watched only on X11; elsewhere the tap refuses to start.
    std::unique_ptr<ActivationKeyTap> tap;
    if (session.backend == QLatin1String("x11"))
        tap = std::make_unique<X11ActivationKeyTap>();
    // The panel drops to its pill only while no screen reader runs; the status object lives as
    // long as the factory that asks it.
    auto screenReader = std::make_shared<SessionScreenReaderStatus>();
    PWTranscribePanel::Options panelOptions{environment.mainThread, environment.defaults,
                                            [screenReader] { return screenReader->isRunning(); }};
    return std::make_unique<DictationAssembly>(DictationAssembly::Collaborators{
        environment.mainThread, environment.defaults, *ai.ai.service, *ai.voice.audioCapture,
        *ai.voice.transcription, *platform.expansion.pasteService, session.frontmost.get(),
        std::move(tap), session.allowsCrossApplicationInput(), analytics.telemetry.analytics.get(),
        analytics.settings.activation.get(), std::move(composeSources),
        transcribePanelFactory(panelOptions)});
}

namespace {

class KeyDictationPerUser final : public PerUserService {
public:
    explicit KeyDictationPerUser(KeyDictationService& service) : m_service(&service) {}
    void start() override {
        if (m_service)
            m_service->start();
    }
    void stop() override {
        if (m_service)
            m_service->stop();
    }
    bool isRunning() const override { return m_service && m_service->isRunning(); }

private:
    QPointer<KeyDictationService> m_service;
};

class KeyDictationSettingsControl final : public KeyDictationControl {
public:
    KeyDictationSettingsControl(KeyDictationService& service,
                                std::shared_ptr<KeyDictationControl> gate)
        : m_service(&service), m_gate(std::move(gate)) {}
    void start() override { m_gate->start(); }
    void stop() override { m_gate->stop(); }
    void updateActivationKey(PWDictationActivationKey key) override {
        if (m_service)
            m_service->activationKeyChanged(key);
    }

private:
    QPointer<KeyDictationService> m_service;
    std::shared_ptr<KeyDictationControl> m_gate;
};

} // namespace

DictationShellWiring::DictationShellWiring(DictationAssembly& dictation,
                                           std::shared_ptr<KeyDictationControl> signedInGate)
    : m_perUser(std::make_unique<KeyDictationPerUser>(*dictation.keyDictation)),
      m_settingsControl(std::make_shared<KeyDictationSettingsControl>(*dictation.keyDictation,
                                                                      std::move(signedInGate))) {}

DictationShellWiring::~DictationShellWiring() = default;

} // namespace penwick
