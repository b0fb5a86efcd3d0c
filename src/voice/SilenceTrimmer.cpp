#include "voice/SilenceTrimmer.h"

#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFileDecoder.h"
#include "voice/PrivateFolder.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace penwick {

namespace {

qint64 framesOf(double value) {
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    return qint64(std::min(value, 9.0e18));
}

} // namespace

QList<SilenceTrimmer::FrameRegion>
SilenceTrimmer::findSilentRegions(const QList<AmplitudeEntry>& entries, double sampleRate,
                                  float threshold, double minSilenceDuration) {
    QList<FrameRegion> regions;
    const qint64 minimum = framesOf(sampleRate * minSilenceDuration);
    bool inSilence = false;
    qint64 silenceStart = 0;
    for (const AmplitudeEntry& entry : entries) {
        if (entry.amplitude < threshold) {
            if (!inSilence) {
                inSilence = true;
                silenceStart = entry.frameOffset;
            }
        } else if (inSilence) {
            inSilence = false;
            if (entry.frameOffset - silenceStart >= minimum) {
                regions.append({silenceStart, entry.frameOffset});
            }
        }
    }
    if (inSilence && !entries.isEmpty()) {
        const qint64 end = entries.last().frameOffset + entries.last().frameCount;
        if (end - silenceStart >= minimum) {
            regions.append({silenceStart, end});
        }
    }
    return regions;
}

QList<SilenceTrimmer::FrameRegion> SilenceTrimmer::keptRegions(const QList<FrameRegion>& silent,
                                                               qint64 originalFrames,
                                                               qint64 paddingFrames) {
    QList<FrameRegion> kept;
    qint64 cursor = 0;
    for (const FrameRegion& region : silent) {
        if (cursor < region.start) {
            kept.append({std::max<qint64>(cursor - paddingFrames, 0),
                         std::min(region.start + paddingFrames, originalFrames)});
        }
        cursor = region.end;
    }
    if (cursor < originalFrames) {
        kept.append({std::max<qint64>(cursor - paddingFrames, 0), originalFrames});
    }
    return mergeRegions(kept);
}

QList<SilenceTrimmer::FrameRegion> SilenceTrimmer::mergeRegions(const QList<FrameRegion>& regions) {
    QList<FrameRegion> out;
    for (const FrameRegion& region : regions) {
        if (out.isEmpty() || out.last().end < region.start) {
            out.append(region);
        } else {
            out.last().end = std::max(out.last().end, region.end);
        }
    }
    return out;
}

qint64 SilenceTrimmer::copyRegions(const QString& inputPath, const QString& outputPath,
                                   const QList<FrameRegion>& regions, double sampleRate) {
    AudioFileDecoder input(inputPath);
    const int fileRate = input.sampleRate();
    // The log counts at the recording's rate; a file stored at another rate is cut at the same
    // moments.
    const double scale = sampleRate > 0 ? double(fileRate) / sampleRate : 1.0;
    auto toFile = [&](qint64 frame) { return qint64(std::llround(double(frame) * scale)); };
    AacFileEncoder output(outputPath, fileRate, AacFileEncoder::kDefaultBitRate);
    std::vector<float> piece(kPieceFrames);
    qint64 copied = 0;
    bool ended = false;
    for (const FrameRegion& region : regions) {
        qint64 start = toFile(region.start);
        qint64 end = toFile(region.end);
        if (input.lengthFrames() >= 0) {
            start = std::min(start, input.lengthFrames());
            end = std::min(end, input.lengthFrames());
        }
        if (ended || end <= start) {
            continue;
        }
        if (input.position() < start && input.skip(start - input.position()) == 0) {
            ended = true;
            continue;
        }
        qint64 remaining = end - std::max(start, input.position());
        while (remaining > 0) {
            const qint64 n = input.read(piece.data(), std::min(remaining, kPieceFrames));
            if (n == 0) {
                // The file holds less than the log counted: the region ends here.
                ended = true;
                break;
            }
            output.write(piece.data(), qsizetype(n));
            copied += n;
            remaining -= n;
        }
    }
    output.finish();
    return scale == 1.0 ? copied : qint64(std::llround(double(copied) / scale));
}

SilenceTrimmer::Result SilenceTrimmer::trim(const QByteArray& audioData,
                                            const QList<AmplitudeEntry>& amplitudeEntries,
                                            double sampleRate, float threshold,
                                            double minSilenceDuration, double padding) {
    QElapsedTimer clock;
    clock.start();
    auto finish = [&](Result result) {
        result.processingTime = double(clock.nsecsElapsed()) / 1e9;
        return result;
    };
    if (amplitudeEntries.isEmpty() || !(sampleRate > 0)) {
        return finish({audioData, 0, 0, 0});
    }
    const qint64 originalFrames =
        amplitudeEntries.last().frameOffset + amplitudeEntries.last().frameCount;
    const QList<FrameRegion> silent =
        findSilentRegions(amplitudeEntries, sampleRate, threshold, minSilenceDuration);
    if (silent.isEmpty()) {
        return finish({audioData, originalFrames, originalFrames, 0});
    }
    const QList<FrameRegion> kept =
        keptRegions(silent, originalFrames, framesOf(sampleRate * padding));
    if (kept.isEmpty()) {
        return finish({audioData, originalFrames, 0, 0});
    }

    const PrivateFolder folder(QStringLiteral("penwick-trim"));
    const QString input =
        folder.newFile(QStringLiteral("silence-trim-in-"), QStringLiteral(".m4a"));
    const QString output =
        folder.newFile(QStringLiteral("silence-trim-out-"), QStringLiteral(".m4a"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(audioData) != audioData.size() ||
            !file.flush()) {
            throw AudioError(AudioError::encodeFailed,
                             QStringLiteral("Could not write a temporary file: ") +
                                 file.errorString());
        }
    }
    const qint64 trimmed = copyRegions(input, output, kept, sampleRate);
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AudioError(AudioError::decodeFailed,
                         QStringLiteral("Could not read a temporary file: ") + file.errorString());
    }
    return finish({file.readAll(), originalFrames, trimmed, 0});
}

} // namespace penwick
