#include "voice/dictation/DictationAssembly.h"

#include "logging/Log.h"
#include "platform/input/ActivationKeyTap.h"
#include "settings/Preferences.h"
#include "voice/AudioCaptureService.h"
#include "voice/dictation/DictationAppTracker.h"
#include "voice/dictation/KeyDictationService.h"
#include "voice/dictation/KeyEscapeMonitor.h"
#include "voice/dictation/VoiceModeCoordinator.h"

#include <QCoreApplication>
#include <QPointer>

namespace penwick {

namespace {
std::unique_ptr<ActivationKeyTap> orManual(std::unique_ptr<ActivationKeyTap> tap) {
    return tap ? std::move(tap) : std::make_unique<ManualActivationKeyTap>(false);
}
} // namespace

DictationAssembly::DictationAssembly(Collaborators c)
    : keyTap(orManual(std::move(c.keyTap))),
      keyDictation(std::make_unique<KeyDictationService>(KeyDictationService::Collaborators{
          *keyTap, c.mainThread, c.defaults, [input = c.crossApplicationInput] { return input; }})),
      escapeMonitor(std::make_unique<KeyEscapeMonitor>(*keyDictation, c.mainThread)),
      quickTracker(
          std::make_unique<DictationAppTracker>(c.frontmost, QCoreApplication::applicationPid())),
      voiceTracker(
          std::make_unique<DictationAppTracker>(c.frontmost, QCoreApplication::applicationPid())),
      quickDictation(
          std::make_unique<QuickDictationCoordinator>(QuickDictationCoordinator::Collaborators{
              c.aiService, c.audioCaptureService, c.transcriptionService, c.pasteService,
              *quickTracker, c.mainThread, c.defaults, keyDictation.get(), escapeMonitor.get(),
              std::move(c.makeTranscribePanel), std::move(c.composeSources),
              [input = c.crossApplicationInput] { return input; },
              // Beside the recordings, in the recorder's own locked folder: another running
              // Penwick never takes them for leftovers.
              c.audioCaptureService.folder().isEmpty()
                  ? QString()
                  : c.audioCaptureService.folder() + QStringLiteral("/chunks")})),
      voiceMode(std::make_unique<VoiceModeCoordinator>(VoiceModeCoordinator::Collaborators{
          c.audioCaptureService, c.transcriptionService, c.pasteService, *voiceTracker,
          c.mainThread, c.defaults, c.activationTracker, std::move(c.makeVoiceModePanel),
          c.dimming})) {
    quickDictation->analyticsService = c.analytics;
    QPointer<QuickDictationCoordinator> quick(quickDictation.get());
    keyDictation->onTap = [quick](PWDictationActivationInteraction interaction) {
        if (quick)
            quick->handleActivationKey(interaction);
    };
    keyDictation->onPrewarm = [quick] {
        if (quick)
            quick->prewarmAudioEngine();
    };
    Log::info(Log::Category::voice,
              QStringLiteral("PWKeyDictationService configured — start deferred to "
                             "auth.authenticated"),
              {{QStringLiteral("enabled"), Preferences::keyDictationEnabled(c.defaults)
                                               ? QStringLiteral("true")
                                               : QStringLiteral("false")}});
    Log::info(Log::Category::voice, QStringLiteral("VoiceModeCoordinator configured"));
}

DictationAssembly::~DictationAssembly() {
    keyDictation->stop();
    quickDictation->tearDown();
}

std::function<void(std::optional<ApplicationIdentity>)> DictationAssembly::voiceModeEntry() const {
    QPointer<VoiceModeCoordinator> voice(voiceMode.get());
    return [voice](std::optional<ApplicationIdentity> returnTo) {
        if (voice)
            voice->activate(std::move(returnTo));
    };
}

} // namespace penwick
