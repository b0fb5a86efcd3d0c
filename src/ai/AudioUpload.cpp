#include "ai/AudioUpload.h"

namespace penwick {

QString audioMimeType(const QByteArray& audio) {
    auto at = [&](qsizetype offset, QByteArrayView magic) {
        return audio.size() >= offset + magic.size() &&
               QByteArrayView(audio.constData() + offset, magic.size()) == magic;
    };
    auto byte = [&](qsizetype i) { return static_cast<unsigned char>(audio.at(i)); };

    if (at(4, "ftyp")) {
        return QStringLiteral("audio/mp4");
    }
    if (at(0, "RIFF") && at(8, "WAVE")) {
        return QStringLiteral("audio/wav");
    }
    if (at(0, "OggS")) {
        return QStringLiteral("audio/ogg");
    }
    if (at(0, "fLaC")) {
        return QStringLiteral("audio/flac");
    }
    if (at(0, "\x1A\x45\xDF\xA3")) {
        return QStringLiteral("audio/webm");
    }
    if (at(0, "caff")) {
        return QStringLiteral("audio/x-caf");
    }
    if (at(0, "ID3")) {
        return QStringLiteral("audio/mpeg");
    }
    if (audio.size() >= 2 && byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0) {
        // Frame sync: ADTS (AAC) has layer bits 00, MPEG audio layers do not.
        const bool adts = (byte(1) & 0xF6) == 0xF0;
        return adts ? QStringLiteral("audio/aac") : QStringLiteral("audio/mpeg");
    }
    return QStringLiteral("application/octet-stream");
}

} // namespace penwick
