#pragma once

// Signals and file helpers shared by the audio and voice tests.

#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioFileDecoder.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace penwick::test {

inline std::vector<float> sine(qint64 frames, int rate, double hz, float amplitude) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (qint64 i = 0; i < frames; ++i) {
        out[std::size_t(i)] =
            amplitude * float(std::sin(2 * std::numbers::pi * hz * double(i) / rate));
    }
    return out;
}

// Silence with tone bursts of `burstFrames` at each of `starts`.
inline std::vector<float> bursts(qint64 frames, int rate, const std::vector<qint64>& starts,
                                 qint64 burstFrames, float amplitude = 0.8F) {
    std::vector<float> out(static_cast<std::size_t>(frames), 0.0F);
    for (qint64 start : starts) {
        for (qint64 i = start; i < std::min(frames, start + burstFrames); ++i) {
            out[std::size_t(i)] =
                amplitude * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / rate));
        }
    }
    return out;
}

// The first frame at or after `from` whose magnitude reaches `level`; none when there is none.
inline std::optional<qint64> onsetAfter(const std::vector<float>& samples, qint64 from,
                                        float level = 0.3F) {
    for (qint64 i = std::max<qint64>(from, 0); i < qint64(samples.size()); ++i) {
        if (std::fabs(samples[std::size_t(i)]) >= level) {
            return i;
        }
    }
    return std::nullopt;
}

// The M4A bytes of `samples` at `rate`.
inline QByteArray encodeM4a(const std::vector<float>& samples, int rate) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/x.m4a";
    {
        AacFileEncoder encoder(path, rate);
        encoder.write(samples.data(), qsizetype(samples.size()));
        encoder.finish();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

struct Decoded {
    int sampleRate = 0;
    int channels = 0;
    qint64 length = -1;
    std::vector<float> samples;
};

// Decodes audio bytes (through a scratch file). Throws AudioError.
inline Decoded decodeBytes(const QByteArray& bytes) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/in.bin";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    file.close();
    AudioFileDecoder decoder(path);
    Decoded out{decoder.sampleRate(), decoder.channels(), decoder.lengthFrames(), {}};
    out.samples = decoder.readAll();
    return out;
}

inline double rms(const std::vector<float>& samples, qint64 from, qint64 to) {
    double sum = 0;
    for (qint64 i = from; i < to; ++i) {
        sum += double(samples[std::size_t(i)]) * samples[std::size_t(i)];
    }
    return std::sqrt(sum / double(std::max<qint64>(to - from, 1)));
}

} // namespace penwick::test
