#pragma once

#include "foundation/ProgramModule.h"
#include "ui/learn/LessonPlayback.h"

#include <memory>

namespace penwick {

class MediaModule;
class MediaPlayback;

// A lesson video played by the media module (Qt Multimedia). Sound goes to the default audio
// output when the system has one; without a sound server the video plays muted. Without the
// module the video fails at play() with the module's own reason.
class LessonMediaPlayback final : public LessonPlayback {
    Q_OBJECT
public:
    // `media`: the program's media module unless given, opened here at the first video.
    explicit LessonMediaPlayback(const QUrl& url, ProgramModule<MediaModule>* media = nullptr,
                                 QObject* parent = nullptr);
    ~LessonMediaPlayback() override;

    static LessonPlaybackFactory factory();

    void play() override;
    void pause() override;
    void seekToStart() override;
    void setPosition(qint64 milliseconds) override;
    bool isPlaying() const override;
    double currentTimeSeconds() const override;
    qint64 durationMilliseconds() const override;
    bool isMuted() const override;

private:
    void noteMoving();
    void fail(const QString& description);

    std::unique_ptr<MediaPlayback> m_player;
    bool m_playRequested = false;
    bool m_reportedStart = false;
    bool m_failed = false;
    QString m_failure;
};

} // namespace penwick
