#pragma once

#include "foundation/ProgramModule.h"
#include "platform/audio/AudioInput.h"

#include <memory>

namespace penwick {

class MediaModule;

// The program's microphone: the media module's (Qt Multimedia over the sound server), opened the
// first time the microphone is looked at. Without the module there is no input device, and
// start() throws AudioError saying why.
class ModuleAudioInput final : public AudioInput {
public:
    explicit ModuleAudioInput(ProgramModule<MediaModule>* module = nullptr);
    ~ModuleAudioInput() override;

    bool hasInputDevice() override;
    int preferredSampleRate() override;
    void prewarm() override;
    void start(int sampleRate, BlockHandler onBlock) override;
    void stop() override;
    void setDeviceChangeHandler(DeviceChangeHandler handler) override;

private:
    AudioInput* microphone();

    ProgramModule<MediaModule>& m_module;
    std::unique_ptr<AudioInput> m_microphone;
    DeviceChangeHandler m_onDeviceChange;
    QString m_why;
};

} // namespace penwick
