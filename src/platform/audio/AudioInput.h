#pragma once

#include <QtGlobal>

#include <functional>

namespace penwick {

// The microphone, as the recorder needs it: whether there is one, its rate, and a stream of
// 32-bit float mono blocks. Blocks come in whatever length the device delivers.
//
// Threads: every method is called on the main thread. The block handler runs on the thread the
// implementation delivers on (the main thread for the Qt one; the caller's thread for the test
// inputs) and must return quickly. The device-change handler may run on any thread.
class AudioInput {
public:
    using BlockHandler = std::function<void(const float* samples, qsizetype frames)>;
    using DeviceChangeHandler = std::function<void()>;

    virtual ~AudioInput() = default;

    // Whether the system has a default input device at all.
    virtual bool hasInputDevice() = 0;
    // The default device's own rate in Hz; 0 when it has none or none can be read.
    virtual int preferredSampleRate() = 0;
    // Looks the default device up ahead of the first recording, without opening a stream (an open
    // stream shows the microphone as in use on the desktop).
    virtual void prewarm() = 0;
    // Opens the default device at `sampleRate`, mono float, and starts delivering blocks to
    // `onBlock`. Throws AudioError when the stream cannot start; nothing is delivered then.
    virtual void start(int sampleRate, BlockHandler onBlock) = 0;
    // Stops delivery; no block arrives after it returns. Harmless when not started.
    virtual void stop() = 0;
    // Called when the set of input devices changes or the running stream loses its device.
    virtual void setDeviceChangeHandler(DeviceChangeHandler handler) = 0;
};

} // namespace penwick
