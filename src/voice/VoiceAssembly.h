#pragma once

#include "ai/AudioUpload.h"

#include <memory>

namespace penwick {

class AIService;
class AudioCaptureService;
class AudioInput;
class AudioUploadNormalization;
class Scheduler;
class VoiceTranscriptionService;

// The voice services, built from their collaborators: the one recorder over the microphone, the
// upload normalisation on its own worker, and the transcription service over the AI service.
// Building them opens no stream. The app passes nothing for the input and gets the desktop
// microphone (Qt Multimedia); tests pass a generated input.
//
// The upload normalisation exists before the AI service (the AI service's styled transcription
// takes it too), so the app builds it first with makeUploadNormalization() and hands it in.
struct VoiceAssembly {
    struct Collaborators {
        Scheduler& mainThread;
        AIService& aiService;
        std::shared_ptr<AudioUploadNormalization> uploadNormalization = nullptr;
        // The desktop microphone when none is given.
        std::shared_ptr<AudioInput> input = nullptr;
    };

    explicit VoiceAssembly(const Collaborators& collaborators);
    ~VoiceAssembly();
    VoiceAssembly(const VoiceAssembly&) = delete;
    VoiceAssembly& operator=(const VoiceAssembly&) = delete;

    static std::shared_ptr<AudioUploadNormalization> makeUploadNormalization(Scheduler& mainThread);

    const std::shared_ptr<AudioUploadNormalization> uploadNormalization;
    const std::shared_ptr<AudioInput> input;
    const std::unique_ptr<AudioCaptureService> audioCapture;
    const std::unique_ptr<VoiceTranscriptionService> transcription;
};

} // namespace penwick
