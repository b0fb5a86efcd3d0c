#pragma once

#include "voice/AudioCaptureService.h"

#include <QByteArray>
#include <QList>

namespace penwick {

// Shortens a finished recording before transcription: the long quiet stretches found in its
// amplitude log are cut out, keeping `padding` seconds of quiet on each side of the speech, and
// the kept parts are written to a new AAC file. It works on frame positions from the log only;
// the audio is decoded and re-encoded once, in pieces of at most 16384 frames. Callable from any
// thread; the transcribe tool runs it on a worker.
class SilenceTrimmer {
public:
    SilenceTrimmer() = delete;

    static constexpr qint64 kPieceFrames = 16384;

    struct Result {
        QByteArray data;
        qint64 originalFrames = 0;
        // Frames kept; 0 when the whole recording is one quiet stretch.
        qint64 trimmedFrames = 0;
        double processingTime = 0;
    };
    // Frames [start, end).
    struct FrameRegion {
        qint64 start = 0;
        qint64 end = 0;
        bool operator==(const FrameRegion&) const = default;
    };

    // Throws AudioError when the rewrite fails (after removing its scratch files); the caller
    // then sends the untrimmed recording. A log that is empty, or a rate that is not above 0,
    // passes the audio through.
    static Result trim(const QByteArray& audioData, const QList<AmplitudeEntry>& amplitudeEntries,
                       double sampleRate, float threshold, double minSilenceDuration,
                       double padding);

    // Quiet stretches (levels strictly below `threshold`) at least `minSilenceDuration` long.
    static QList<FrameRegion> findSilentRegions(const QList<AmplitudeEntry>& entries,
                                                double sampleRate, float threshold,
                                                double minSilenceDuration);
    // The parts to keep around `silent`, padded and merged; touching regions merge.
    static QList<FrameRegion> keptRegions(const QList<FrameRegion>& silent, qint64 originalFrames,
                                          qint64 paddingFrames);
    static QList<FrameRegion> mergeRegions(const QList<FrameRegion>& regions);
    // Copies `regions` (frames of the log at `sampleRate`) of the file at `inputPath` to a new
    // AAC file; returns the frames copied, in the log's frames. Regions are clamped to what the
    // file holds, and a region ends early when a read gives nothing.
    static qint64 copyRegions(const QString& inputPath, const QString& outputPath,
                              const QList<FrameRegion>& regions, double sampleRate);
};

} // namespace penwick
