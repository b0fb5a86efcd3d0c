#include "app/DictationWiring.h"

#include "ai/AIService.h"
#include "app/AppServices.h"
#include "helper/SessionScreenReaderStatus.h"
#include "platform/input/X11ActivationKeyTap.h"
#include "platform/windows/X11FrontmostApplication.h"
#include "ui/dictation/PWTranscribePanel.h"
#include "ui/dictation/PWVoiceModePanel.h"
#include "ui/helper/HelperWickPanel.h"
#include "ui/tools/ToolWidgets.h"
#include "voice/AudioCaptureService.h"
#include "voice/VoiceAssembly.h"
#include "voice/dictation/DictationAssembly.h"
#include "voice/dictation/KeyDictationService.h"

#include <QPointer>

namespace penwick {

namespace {

// The dimmed screens behind voice mode's panel: the helper panel's backdrop windows, blended
// only under a compositing manager.
class VoiceModeDimming final : public DimmingWindows {
public:
    explicit VoiceModeDimming(std::function<bool()> canBlend) : m_windows(std::move(canBlend)) {}
    void showAll() override { m_windows.showAll(); }
    void dismissAll() override { m_windows.dismissAll(); }

private:
    ScreenDimmingWindows m_windows;
};

} // namespace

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
    const QPointer<AIService> aiService(ai.ai.service.get());
    PWTranscribePanel::Options panelOptions{
        environment.mainThread, environment.defaults,
        [screenReader] { return screenReader->isRunning(); },
        [aiService] { return aiService ? aiService->audioRecipient().describe() : QString(); },
        AIConsentModalView::privacyPolicyURL()};
    // Voice mode's panel takes the focus with a fresh server time; its backdrop lives as long as
    // the factory that hands it to each panel, which voice mode holds.
    auto* x11 = dynamic_cast<X11FrontmostApplication*>(session.frontmost.get());
    auto dimming = std::make_shared<VoiceModeDimming>(
        [x11] { return x11 && x11->compositingManagerRunning(); });
    VoiceModePanelFactory voicePanels =
        [dimming, panels = voiceModePanelFactory({environment.mainThread, session.frontmost.get(),
                                                  dimming.get()})](VoiceModeState& state,
                                                                   std::function<void()> onClose) {
            return panels(state, std::move(onClose));
        };
    return std::make_unique<DictationAssembly>(DictationAssembly::Collaborators{
        environment.mainThread, environment.defaults, *ai.ai.service, *ai.voice->audioCapture,
        *ai.voice->transcription, *platform.expansion.pasteService, session.frontmost.get(),
        std::move(tap), session.allowsCrossApplicationInput(), analytics.telemetry.analytics.get(),
        analytics.settings.activation.get(), std::move(composeSources),
        transcribePanelFactory(panelOptions), std::move(voicePanels), dimming.get()});
}

namespace {

// Holds dictation weakly: the settings keep their control for as long as they live.
class DeferredDictation {
public:
    explicit DeferredDictation(const Deferred<DictationAssembly>& dictation)
        : m_dictation(&dictation), m_presence(dictation.presence()) {}
    // The key watcher, built first when `build`; none once the services have gone.
    KeyDictationService* keyDictation(bool build) const {
        if (m_presence.expired())
            return nullptr;
        const DictationAssembly* built = build ? &m_dictation->get() : m_dictation->ifBuilt();
        return built ? built->keyDictation.get() : nullptr;
    }

private:
    const Deferred<DictationAssembly>* m_dictation;
    std::weak_ptr<const void> m_presence;
};

class KeyDictationPerUser final : public PerUserService {
public:
    explicit KeyDictationPerUser(const Deferred<DictationAssembly>& dictation)
        : m_dictation(dictation) {}
    void start() override {
        if (KeyDictationService* service = m_dictation.keyDictation(true))
            service->start();
    }
    void stop() override {
        if (KeyDictationService* service = m_dictation.keyDictation(false))
            service->stop();
    }
    bool isRunning() const override {
        const KeyDictationService* service = m_dictation.keyDictation(false);
        return service && service->isRunning();
    }

private:
    DeferredDictation m_dictation;
};

class KeyDictationSettingsControl final : public KeyDictationControl {
public:
    KeyDictationSettingsControl(const Deferred<DictationAssembly>& dictation,
                                std::shared_ptr<KeyDictationControl> gate)
        : m_dictation(dictation), m_gate(std::move(gate)) {}
    void start() override { m_gate->start(); }
    void stop() override { m_gate->stop(); }
    // A watcher not built yet reads the key from the preferences when it is.
    void updateActivationKey(PWDictationActivationKey key) override {
        if (KeyDictationService* service = m_dictation.keyDictation(false))
            service->activationKeyChanged(key);
    }

private:
    DeferredDictation m_dictation;
    std::shared_ptr<KeyDictationControl> m_gate;
};

} // namespace

DictationShellWiring::DictationShellWiring(const Deferred<DictationAssembly>& dictation,
                                           std::shared_ptr<KeyDictationControl> signedInGate)
    : m_perUser(std::make_unique<KeyDictationPerUser>(dictation)),
      m_settingsControl(
          std::make_shared<KeyDictationSettingsControl>(dictation, std::move(signedInGate))) {}

DictationShellWiring::~DictationShellWiring() = default;

} // namespace penwick
