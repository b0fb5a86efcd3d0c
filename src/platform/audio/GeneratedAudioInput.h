#pragma once

#include "platform/audio/AudioInput.h"

#include <QString>

#include <optional>
#include <vector>

namespace penwick {

// An input whose samples come from a formula or a sound file, delivered when the test says, on
// the test's thread. It plays the device's part fully: whether a device exists, its rate, a start
// that fails, and device changes.
class GeneratedAudioInput : public AudioInput {
public:
    // The sample at `frame` of a signal at `sampleRate`.
    using Signal = std::function<float(qint64 frame, int sampleRate)>;

    explicit GeneratedAudioInput(int sampleRate = 48000, Signal signal = {});

    // A sound file (WAV or anything the decoder reads), mixed to mono at its own rate; played
    // once, then silence. Throws AudioError when the file cannot be read.
    static GeneratedAudioInput fromFile(const QString& path);

    bool hasInputDevice() override { return deviceAvailable; }
    int preferredSampleRate() override { return deviceAvailable ? sampleRate : 0; }
    void prewarm() override { ++prewarmCount; }
    void start(int rate, BlockHandler onBlock) override;
    void stop() override;
    void setDeviceChangeHandler(DeviceChangeHandler handler) override {
        m_onDeviceChange = std::move(handler);
    }

    bool isRunning() const { return static_cast<bool>(m_onBlock); }
    // The next `frames` samples of the signal as one block; nothing when not running.
    void deliver(qsizetype frames);
    // `total` frames in blocks of `blockFrames` (the last one shorter).
    void deliverFrames(qint64 total, qsizetype blockFrames);
    // Reports a device change, as the desktop does when a microphone comes or goes.
    void changeDevices();
    // Frames delivered since the last start.
    qint64 position() const { return m_position; }

    bool deviceAvailable = true;
    int sampleRate;
    Signal signal;
    // The next start throws AudioError with this message.
    std::optional<QString> startFailure;
    int startCount = 0;
    int stopCount = 0;
    int prewarmCount = 0;
    // The rate asked for at the last start.
    int startedRate = 0;

private:
    BlockHandler m_onBlock;
    DeviceChangeHandler m_onDeviceChange;
    qint64 m_position = 0;
};

} // namespace penwick
