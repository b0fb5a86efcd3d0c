#pragma once

#include "platform/audio/AudioEncoder.h"

#include <QString>
#include <QtPlugin>

#include <memory>
#include <vector>

namespace penwick {

// An audio file opened for reading as mono 32-bit float samples (see AudioFileDecoder).
class AudioDecoding {
public:
    virtual ~AudioDecoding() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    virtual qint64 lengthFrames() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 read(float* out, qint64 maxFrames) = 0;
    virtual qint64 skip(qint64 frames) = 0;
};

// A conversion of mono float samples from one rate to another (see Resampler).
class SampleRateConversion {
public:
    virtual ~SampleRateConversion() = default;
    virtual std::vector<float> process(const float* samples, qsizetype frames) = 0;
    virtual std::vector<float> flush() = 0;
};

// The audio codecs (FFmpeg) as the program opens them on first use: a module of their own, so
// that the codec libraries stay out of start-up. Each call throws AudioError as the classes over
// it say.
class AudioCodecModule {
public:
    virtual ~AudioCodecModule() = default;
    virtual std::unique_ptr<AudioEncoder> makeAacEncoder(const QString& path, int sampleRate,
                                                         int bitRate) = 0;
    virtual std::unique_ptr<AudioDecoding> openDecoder(const QString& path) = 0;
    virtual std::unique_ptr<SampleRateConversion> makeConversion(int inputRate, int outputRate) = 0;
};

} // namespace penwick

#define PenwickAudioCodecModule_iid "app.penwick.AudioCodecModule/1"
Q_DECLARE_INTERFACE(penwick::AudioCodecModule, PenwickAudioCodecModule_iid)
