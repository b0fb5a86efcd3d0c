#include "ui/learn/LessonMediaPlayback.h"

#include "platform/audio/Multimedia.h"

namespace penwick {

LessonMediaPlayback::LessonMediaPlayback(const QUrl& url, ProgramModule<MediaModule>* module,
                                         QObject* parent, Scheduler* scheduler)
    : LessonPlayback(parent), m_scheduler(scheduler) {
    QString why;
    MediaModule* media = (module ? *module : Multimedia::module()).get(&why);
    if (!media) {
        fail(QStringLiteral("Videos cannot be played (%1). Reinstall Penwick.").arg(why));
        return;
    }
    // The playback's events stop with it: it is owned here and goes first.
    MediaPlayback::Events events;
    events.statusChanged = [this](MediaPlayback::Status status) {
        if (status == MediaPlayback::Status::endOfMedia) {
            stopWatching();
            Q_EMIT playedToEnd();
        } else if (status == MediaPlayback::Status::invalid) {
            fail(m_player ? m_player->errorString() : QString());
        } else if (status == MediaPlayback::Status::buffered) {
            noteMoving();
        }
    };
    events.failed = [this](const QString& text) { fail(text); };
    events.positionChanged = [this](qint64 position) {
        if (position > 0) {
            noteMoving();
        }
        Q_EMIT positionChanged();
    };
    events.frame = [this](const QImage& frame, qint64) {
        noteMoving();
        Q_EMIT frameDecoded(frame);
    };
    events.playingChanged = [this] { Q_EMIT playingChanged(); };
    m_player = media->makePlayback(true, std::move(events));
    m_player->setSource(url);
}

LessonMediaPlayback::~LessonMediaPlayback() {
    stopWatching();
    m_player.reset();
}

LessonPlaybackFactory LessonMediaPlayback::factory(Scheduler* scheduler) {
    return [scheduler](const QUrl& url) -> std::unique_ptr<LessonPlayback> {
        return std::make_unique<LessonMediaPlayback>(url, nullptr, nullptr, scheduler);
    };
}

void LessonMediaPlayback::watchForStall() {
    stopWatching();
    if (!m_scheduler || !m_player)
        return;
    m_lastPosition = m_player->position();
    m_stillFor = Duration(0);
    scheduleStallCheck();
}

void LessonMediaPlayback::scheduleStallCheck() {
    m_stallCheck = m_scheduler->postAfter(kStallCheck, [this] {
        m_stallCheck.reset();
        checkForStall();
    });
}

void LessonMediaPlayback::stopWatching() {
    if (m_stallCheck && m_scheduler)
        m_scheduler->cancel(*m_stallCheck);
    m_stallCheck.reset();
}

void LessonMediaPlayback::checkForStall() {
    if (!m_player || m_failed)
        return;
    const qint64 position = m_player->position();
    const bool still = m_player->isPlaying() && position == m_lastPosition;
    m_stillFor = still ? m_stillFor + kStallCheck : Duration(0);
    m_lastPosition = position;
    const qint64 duration = m_player->duration();
    if (m_stillFor >= kStalledFor && duration > 0 && duration - position <= kNearTheEndMs) {
        m_player->pause();
        Q_EMIT playedToEnd();
        return;
    }
    scheduleStallCheck();
}

void LessonMediaPlayback::noteMoving() {
    if (m_reportedStart || m_failed || !m_playRequested || !isPlaying()) {
        return;
    }
    m_reportedStart = true;
    Q_EMIT startedPlaying();
}

void LessonMediaPlayback::fail(const QString& description) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    stopWatching();
    m_failure = description.isEmpty() ? QStringLiteral("The video cannot be played.") : description;
    // A file that fails while it is opened (before anyone could listen) is reported at play().
    if (m_playRequested) {
        Q_EMIT failed(m_failure);
    }
}

void LessonMediaPlayback::play() {
    const bool first = !m_playRequested;
    m_playRequested = true;
    if (m_failed) {
        if (first) {
            Q_EMIT failed(m_failure);
        }
        return;
    }
    m_player->play();
    watchForStall();
}

void LessonMediaPlayback::pause() {
    stopWatching();
    if (m_player)
        m_player->pause();
}

void LessonMediaPlayback::seekToStart() {
    setPosition(0);
}

void LessonMediaPlayback::setPosition(qint64 milliseconds) {
    m_stillFor = Duration(0);
    if (m_player)
        m_player->setPosition(milliseconds);
}

bool LessonMediaPlayback::isPlaying() const {
    return m_player && m_player->isPlaying();
}

double LessonMediaPlayback::currentTimeSeconds() const {
    return m_player ? static_cast<double>(m_player->position()) / 1000.0 : 0.0;
}

qint64 LessonMediaPlayback::durationMilliseconds() const {
    return m_player ? m_player->duration() : 0;
}

bool LessonMediaPlayback::isMuted() const {
    return !m_player || !m_player->hasSound();
}

} // namespace penwick
