#include "voice/VoiceAssembly.h"

#include "platform/audio/ModuleAudioInput.h"
#include "voice/AudioCaptureService.h"
#include "voice/AudioUploadNormalization.h"
#include "voice/VoiceTranscriptionService.h"

namespace penwick {

std::shared_ptr<AudioUploadNormalization>
VoiceAssembly::makeUploadNormalization(Scheduler& mainThread) {
    return std::make_shared<AudioUploadNormalization>(mainThread);
}

VoiceAssembly::VoiceAssembly(const Collaborators& c)
    : uploadNormalization(c.uploadNormalization ? c.uploadNormalization
                                                : makeUploadNormalization(c.mainThread)),
      input(c.input ? c.input : std::make_shared<ModuleAudioInput>(nullptr, &c.mainThread)),
      audioCapture(std::make_unique<AudioCaptureService>(
          AudioCaptureService::Collaborators{*input, c.mainThread})),
      transcription(std::make_unique<VoiceTranscriptionService>(
          c.aiService, uploadNormalization->normalizer(), uploadNormalization->speechConverter())) {
}

VoiceAssembly::~VoiceAssembly() = default;

} // namespace penwick
