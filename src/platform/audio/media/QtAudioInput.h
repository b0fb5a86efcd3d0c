#pragma once

#include "platform/audio/AudioInput.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QAudioSource;
class QIODevice;
class QMediaDevices;

namespace penwick {

// The desktop microphone through Qt Multimedia (PulseAudio or PipeWire's PulseAudio service on
// Linux). Asks for 32-bit float, one channel, at the requested rate; the sound server converts.
// Blocks are delivered on the main thread as the stream's data arrives. A change in the list of
// input devices, or an I/O error of the running stream (its device went away), is reported as a
// device change.
class QtAudioInput final : public QObject, public AudioInput {
    Q_OBJECT
public:
    explicit QtAudioInput(QObject* parent = nullptr);
    ~QtAudioInput() override;

    bool hasInputDevice() override;
    int preferredSampleRate() override;
    void prewarm() override;
    void start(int sampleRate, BlockHandler onBlock) override;
    void stop() override;
    void setDeviceChangeHandler(DeviceChangeHandler handler) override;

private:
    void readAvailable();
    QMediaDevices& devices();

    std::unique_ptr<QMediaDevices> m_devices;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_stream;
    BlockHandler m_onBlock;
    DeviceChangeHandler m_onDeviceChange;
    QByteArray m_partial;
};

} // namespace penwick
