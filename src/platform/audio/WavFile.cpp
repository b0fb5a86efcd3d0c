#include "platform/audio/WavFile.h"

#include <QDataStream>
#include <QIODevice>

namespace penwick {

QByteArray wavFileBytes(const std::vector<float>& samples, int sampleRate) {
    const quint32 dataBytes = quint32(samples.size() * sizeof(float));
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << quint32(36 + dataBytes);
    s.writeRawData("WAVEfmt ", 8);
    s << quint32(16) << quint16(3) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 4)
      << quint16(4) << quint16(32);
    s.writeRawData("data", 4);
    s << dataBytes;
    s.writeRawData(reinterpret_cast<const char*>(samples.data()), int(dataBytes));
    return out;
}

} // namespace penwick
