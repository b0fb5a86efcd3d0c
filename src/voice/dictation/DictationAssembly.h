#pragma once

#include "voice/dictation/DictationPanels.h"
#include "voice/dictation/QuickDictationCoordinator.h"

#include <QString>

#include <functional>
#include <memory>

namespace penwick {

class ActivationKeyTap;
class ActivationTracker;
class AIService;
class AnalyticsService;
class AudioCaptureService;
class DictationAppTracker;
class FrontmostApplicationSource;
class KeyDictationService;
class KeyEscapeMonitor;
class PasteService;
class Scheduler;
class UserDefaults;
class VoiceModeCoordinator;
class VoiceTranscriptionService;

// The dictation front ends, built from their collaborators: the activation-key watcher over its
// key tap, quick dictation (pointed at by the watcher's gestures, pre-warmed by it) with its
// Escape monitor, and voice mode. Building them starts nothing: the shell starts the watcher once
// a user is signed in and the preference is on. The screens hand in their panels through the
// factories; until then both front ends run without one (quick dictation with a headless panel).
struct DictationAssembly {
    struct Collaborators {
        Scheduler& mainThread;
        UserDefaults& defaults;
        AIService& aiService;
        AudioCaptureService& audioCaptureService;
        VoiceTranscriptionService& transcriptionService;
        PasteService& pasteService;
        FrontmostApplicationSource* frontmost;
        // Where the activation key is watched; a manual tap that refuses to start when none.
        std::unique_ptr<ActivationKeyTap> keyTap;
        // Whether the session lets the program watch and post keys in other applications.
        bool crossApplicationInput = false;
        AnalyticsService* analytics = nullptr;
        ActivationTracker* activationTracker = nullptr;
        DictationComposeSources composeSources = {};
        TranscribePanelFactory makeTranscribePanel = {};
        VoiceModePanelFactory makeVoiceModePanel = {};
        DimmingWindows* dimming = nullptr;
    };

    explicit DictationAssembly(Collaborators collaborators);
    ~DictationAssembly();
    DictationAssembly(const DictationAssembly&) = delete;
    DictationAssembly& operator=(const DictationAssembly&) = delete;

    // Voice mode's one entry, for the helper panel's double press of its hotkey, given the
    // application the helper panel was opened over (none: the one in front): holds voice mode
    // weakly and does nothing once it is gone.
    std::function<void(std::optional<ApplicationIdentity>)> voiceModeEntry() const;

    const std::unique_ptr<ActivationKeyTap> keyTap;
    const std::unique_ptr<KeyDictationService> keyDictation;
    const std::unique_ptr<KeyEscapeMonitor> escapeMonitor;
    const std::unique_ptr<DictationAppTracker> quickTracker;
    const std::unique_ptr<DictationAppTracker> voiceTracker;
    const std::unique_ptr<QuickDictationCoordinator> quickDictation;
    const std::unique_ptr<VoiceModeCoordinator> voiceMode;
};

} // namespace penwick
