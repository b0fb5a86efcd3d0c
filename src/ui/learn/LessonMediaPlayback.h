#pragma once

#include "foundation/ProgramModule.h"
#include "foundation/Scheduler.h"
#include "ui/learn/LessonPlayback.h"

#include <memory>
#include <optional>

namespace penwick {

class MediaModule;
class MediaPlayback;

// A lesson video played by the media module (Qt Multimedia). Sound goes to the default audio
// output when the system has one; without a sound server the video plays muted. Without the
// module the video fails at play() with the module's own reason.
//
// Qt's FFmpeg player can stop in a file's last seconds after a seek without ever reporting the
// end (seen under load: the clock held two seconds before the end, the player still playing).
// With a scheduler, playback that has not moved for kStalledFor within kNearTheEnd of the end is
// taken as played to the end: it is paused there and reported, as the end itself would be.
class LessonMediaPlayback final : public LessonPlayback {
    Q_OBJECT
public:
    static constexpr Duration kStallCheck = std::chrono::milliseconds(500);
    static constexpr Duration kStalledFor = std::chrono::milliseconds(2000);
    static constexpr qint64 kNearTheEndMs = 3000;

    // `media`: the program's media module unless given, opened here at the first video.
    // `scheduler`: the time that stalls are measured in; none, no stall is looked for.
    explicit LessonMediaPlayback(const QUrl& url, ProgramModule<MediaModule>* media = nullptr,
                                 QObject* parent = nullptr, Scheduler* scheduler = nullptr);
    ~LessonMediaPlayback() override;

    static LessonPlaybackFactory factory(Scheduler* scheduler = nullptr);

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
    void watchForStall();
    void scheduleStallCheck();
    void stopWatching();
    void checkForStall();

    Scheduler* m_scheduler = nullptr;
    std::optional<TimerId> m_stallCheck;
    qint64 m_lastPosition = -1;
    Duration m_stillFor{0};
    std::unique_ptr<MediaPlayback> m_player;
    bool m_playRequested = false;
    bool m_reportedStart = false;
    bool m_failed = false;
    QString m_failure;
};

} // namespace penwick
