#pragma once

#include "platform/audio/AudioCodecModule.h"

#include <QObject>

namespace penwick {

// The audio codec module's entry, over FFmpeg (libavcodec, libavformat, libswresample).
class AudioCodecPlugin final : public QObject, public AudioCodecModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PenwickAudioCodecModule_iid)
    Q_INTERFACES(penwick::AudioCodecModule)
public:
    using QObject::QObject;
    std::unique_ptr<AudioEncoder> makeAacEncoder(const QString& path, int sampleRate,
                                                 int bitRate) override;
    std::unique_ptr<AudioDecoding> openDecoder(const QString& path) override;
    std::unique_ptr<SampleRateConversion> makeConversion(int inputRate, int outputRate) override;
};

} // namespace penwick
