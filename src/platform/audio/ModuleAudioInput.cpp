#include "platform/audio/ModuleAudioInput.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/Multimedia.h"

namespace penwick {

ModuleAudioInput::ModuleAudioInput(ProgramModule<MediaModule>* module, Scheduler* prewarmOn)
    : m_module(module ? *module : Multimedia::module()),
      m_prewarmOn(&m_module == &Multimedia::module() ? prewarmOn : nullptr) {}

ModuleAudioInput::~ModuleAudioInput() = default;

AudioInput* ModuleAudioInput::microphone() {
    if (m_microphone)
        return m_microphone.get();
    MediaModule* media = m_module.get(&m_why);
    if (!media)
        return nullptr;
    m_microphone = media->makeMicrophone();
    if (m_onDeviceChange)
        m_microphone->setDeviceChangeHandler(m_onDeviceChange);
    return m_microphone.get();
}

bool ModuleAudioInput::hasInputDevice() {
    AudioInput* input = microphone();
    return input && input->hasInputDevice();
}

int ModuleAudioInput::preferredSampleRate() {
    AudioInput* input = microphone();
    return input ? input->preferredSampleRate() : 0;
}

void ModuleAudioInput::prewarm() {
    if (!m_microphone && m_prewarmOn) {
        if (m_opening)
            return;
        m_opening = true;
        Multimedia::open(*m_prewarmOn, [this, alive = std::weak_ptr<int>(m_alive)](MediaModule*) {
            if (alive.expired())
                return;
            m_opening = false;
            if (AudioInput* input = microphone())
                input->prewarm();
        });
        return;
    }
    if (AudioInput* input = microphone())
        input->prewarm();
}

void ModuleAudioInput::start(int sampleRate, BlockHandler onBlock) {
    AudioInput* input = microphone();
    if (!input)
        throw AudioError(
            AudioError::deviceFailed,
            QStringLiteral("The microphone cannot be used (%1). Reinstall Penwick.").arg(m_why));
    input->start(sampleRate, std::move(onBlock));
}

void ModuleAudioInput::stop() {
    if (m_microphone)
        m_microphone->stop();
}

void ModuleAudioInput::setDeviceChangeHandler(DeviceChangeHandler handler) {
    m_onDeviceChange = handler;
    if (m_microphone)
        m_microphone->setDeviceChangeHandler(std::move(handler));
}

} // namespace penwick
