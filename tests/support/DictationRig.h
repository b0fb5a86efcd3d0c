#pragma once

// The dictation front ends as the program assembles them (DictationAssembly), for the suites that
// run them on a real X server: over the session's cross-application platform and the paste
// service, an AI service whose loopback gateway answers every transcription with one text, and a
// recorder fed generated audio (a 220 Hz tone, delivered by the test). Link the voice, expansion
// and AI libraries and Qt6::Network to use it. DictationX11Suite is the suites' fixture: another
// program's text field in front, under the suite's openbox.

#include "ai/AIRemoteConfigManager.h"
#include "ai/AIService.h"
#include "ai/AITestSupport.h"
#include "crossapp/CrossApplicationPlatform.h"
#include "crossapp/PasteService.h"
#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "platform/audio/GeneratedAudioInput.h"
#include "platform/input/ActivationKeyTap.h"
#include "platform/windows/DisplaySession.h"
#include "platform/windows/FrontmostApplicationSource.h"
#include "support/CrossAppTestUtil.h"
#include "support/LogCapture.h"
#include "support/X11WindowManager.h"
#include "voice/AudioCaptureService.h"
#include "voice/AudioUploadNormalization.h"
#include "voice/VoiceTranscriptionService.h"
#include "voice/dictation/DictationAssembly.h"
#include "voice/dictation/KeyDictationService.h"
#include "voice/dictation/QuickDictationCoordinator.h"
#include "voice/dictation/VoiceModeCoordinator.h"

#include <cmath>
#include <memory>

namespace penwick::test {

// What the screens hand in, as the program's dictation wiring does; none: headless panels.
struct DictationScreens {
    TranscribePanelFactory transcribePanel = {};
    VoiceModePanelFactory voiceModePanel = {};
    DimmingWindows* dimming = nullptr;
};

class DictationRig {
    // First, as the services below are built over them.
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;

public:
    DictationRig(Scheduler& scheduler, UserDefaults& defaults)
        : m_scheduler(scheduler), m_defaults(defaults) {}
    ~DictationRig() { stop(); }
    DictationRig(const DictationRig&) = delete;
    DictationRig& operator=(const DictationRig&) = delete;

    // Builds the services over `platform`, each transcription answered with `transcript`, the
    // activation key watched through `keyTap` (none: key dictation refuses to start).
    void build(CrossApplicationPlatform& platform, const QString& transcript,
               DictationScreens screens = {}, std::unique_ptr<ActivationKeyTap> keyTap = nullptr) {
        expansion = std::make_unique<ExpansionServices>(makeExpansionServices(
            {platform, m_defaults, m_scheduler, codec, defaultHtmlConverters(), nullptr}));
        backend.answerWith(transcript);
        ai = std::make_unique<AIService>(AIService::Collaborators{
            config, backend.makeModel(m_scheduler), m_defaults, m_scheduler, clock, {}});
        ai->acceptConsent();
        transcription =
            std::make_unique<VoiceTranscriptionService>(*ai, normalization.normalizer());
        dictation = std::make_unique<DictationAssembly>(
            DictationAssembly::Collaborators{m_scheduler,
                                             m_defaults,
                                             *ai,
                                             capture,
                                             *transcription,
                                             *expansion->pasteService,
                                             platform.frontmost.get(),
                                             std::move(keyTap),
                                             platform.allowsCrossApplicationInput(),
                                             nullptr,
                                             nullptr,
                                             {},
                                             std::move(screens.transcribePanel),
                                             std::move(screens.voiceModePanel),
                                             screens.dimming});
    }

    // Caps Lock as the activation key, watched from now on.
    bool startCapsLockDictation() {
        m_defaults.setValue(QStringLiteral("capsLockDictationEnabled"), true);
        m_defaults.setValue(QStringLiteral("dictationActivationKey"), QStringLiteral("capsLock"));
        dictation->keyDictation->start();
        return dictation->keyDictation->isRunning();
    }

    // Ends the sessions and the key watch before the fixture's windows and scheduler go.
    void stop() { dictation.reset(); }

    QuickDictationCoordinator* quick() const {
        return dictation ? dictation->quickDictation.get() : nullptr;
    }
    VoiceModeCoordinator* voice() const { return dictation ? dictation->voiceMode.get() : nullptr; }

    SystemClock clock;
    PlatformRichTextCodec codec;
    std::unique_ptr<ExpansionServices> expansion;
    LoopbackBackend backend{LoopbackBackend::Kind::hostedTemplates};
    AIRemoteConfigManager config{std::make_shared<BuiltInRemoteConfig>(), m_scheduler};
    std::unique_ptr<AIService> ai;
    AudioUploadNormalization normalization{m_scheduler};
    std::unique_ptr<VoiceTranscriptionService> transcription;
    GeneratedAudioInput input{
        16000, [](qint64 frame, int rate) {
            return 0.5F * float(std::sin(2 * M_PI * 220 * double(frame) / double(rate)));
        }};
    AudioCaptureService capture{{input, m_scheduler}};
    std::unique_ptr<DictationAssembly> dictation;
};

// A dictation suite on a real X server under its openbox: the text field helper's one line in
// front, holding the focus, and the pointer in a corner, away from where the panels appear.
class DictationX11Suite : public WindowManagedSuite<> {
protected:
    void SetUp() override {
        ASSERT_TRUE(windowManager().isRunning());
        session = DisplaySession::current();
        platform = CrossApplicationPlatform::create(session, scheduler);
        helper = std::make_unique<OtherApplication>(PENWICK_TEXT_FIELD_HELPER,
                                                    QStringList{QStringLiteral("--line")});
        ASSERT_NE(helper->windowId(), 0u);
        ASSERT_TRUE(
            bringToFront(*platform.frontmost, quint32(helper->windowId()), helper->processId()))
            << [&] {
                   const auto f = platform.frontmost->frontmost();
                   return f ? QStringLiteral("%1 %2 want %3 %4")
                                  .arg(f->windowId)
                                  .arg(f->processId)
                                  .arg(helper->windowId())
                                  .arg(helper->processId())
                                  .toStdString()
                            : std::string("none");
               }();
        xdotool({"mousemove", "2", "2"});
    }

    bool helperHasFocus() {
        const auto front = platform.frontmost->frontmost();
        return front && front->windowId == quint32(helper->windowId());
    }

    LogCapture log;
    DisplaySession session;
    QtScheduler scheduler;
    UserDefaults defaults;
    CrossApplicationPlatform platform;
    std::unique_ptr<OtherApplication> helper;
};

} // namespace penwick::test
