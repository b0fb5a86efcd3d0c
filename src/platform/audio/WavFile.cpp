#include "platform/audio/WavFile.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace penwick {

namespace {

// A mono WAV file's header: `format` 1 is PCM, 3 IEEE float.
void writeHeader(QDataStream& s, quint16 format, quint16 bits, int sampleRate, quint32 dataBytes) {
    const quint16 frameBytes = bits / 8;
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << format << quint16(1) << quint32(sampleRate)
      << quint32(sampleRate * frameBytes) << frameBytes << bits;
    s.writeRawData("data", 4);
    s << dataBytes;
}

} // namespace

QByteArray wavFileBytes(const std::vector<float>& samples, int sampleRate) {
    const quint32 dataBytes = quint32(samples.size() * sizeof(float));
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    writeHeader(s, 3, 32, sampleRate, dataBytes);
    s.writeRawData(reinterpret_cast<const char*>(samples.data()), int(dataBytes));
    return out;
}

QByteArray pcm16WavFileBytes(const std::vector<float>& samples, int sampleRate) {
    const quint32 dataBytes = quint32(samples.size() * sizeof(qint16));
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    writeHeader(s, 1, 16, sampleRate, dataBytes);
    for (float sample : samples) {
        const float clipped = std::isnan(sample) ? 0.F : std::clamp(sample, -1.F, 1.F);
        s << qint16(std::lround(clipped * 32767.F));
    }
    return out;
}

} // namespace penwick
