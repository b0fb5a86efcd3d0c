#pragma once

#include "ui/learn/LessonPlayback.h"

class QAudioOutput;
class QMediaPlayer;

namespace penwick {

// A lesson video on Qt Multimedia: a QMediaPlayer decoding into a QVideoSink. Sound goes to the
// default audio output when the system has one; without a sound server the video plays muted
// (an audio output with no device behind it brings the FFmpeg backend down).
class LessonMediaPlayback final : public LessonPlayback {
    Q_OBJECT
public:
    explicit LessonMediaPlayback(const QUrl& url, QObject* parent = nullptr);
    ~LessonMediaPlayback() override;

    static LessonPlaybackFactory factory();

    void play() override;
    void pause() override;
    void seekToStart() override;
    void setPosition(qint64 milliseconds) override;
    bool isPlaying() const override;
    double currentTimeSeconds() const override;
    qint64 durationMilliseconds() const override;
    bool isMuted() const override { return m_audio == nullptr; }
    QVideoSink* videoSink() override { return m_sink; }

private:
    void noteMoving();
    void fail(const QString& description);

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    QAudioOutput* m_audio = nullptr;
    bool m_playRequested = false;
    bool m_reportedStart = false;
    bool m_failed = false;
    QString m_failure;
};

} // namespace penwick
