#pragma once

#include "foundation/ProgramModule.h"
#include "platform/audio/AudioInput.h"

#include <memory>

namespace penwick {

class MediaModule;
class Scheduler;

// The program's microphone: the media module's (Qt Multimedia over the sound server), opened the
// first time the microphone is looked at. Without the module there is no input device, and
// start() throws AudioError saying why. With `prewarmOn`, a prewarm() before the module is open
// maps it off the main thread and looks the device up once it is (see Multimedia::open).
class ModuleAudioInput final : public AudioInput {
public:
    explicit ModuleAudioInput(ProgramModule<MediaModule>* module = nullptr,
                              Scheduler* prewarmOn = nullptr);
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
    Scheduler* m_prewarmOn = nullptr;
    bool m_opening = false;
    // Held weakly by an opening under way, which does nothing once this is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::unique_ptr<AudioInput> m_microphone;
    DeviceChangeHandler m_onDeviceChange;
    QString m_why;
};

} // namespace penwick
