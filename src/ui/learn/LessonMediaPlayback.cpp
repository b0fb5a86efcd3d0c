#include "ui/learn/LessonMediaPlayback.h"

#include "platform/audio/Multimedia.h"

namespace penwick {

LessonMediaPlayback::LessonMediaPlayback(const QUrl& url, ProgramModule<MediaModule>* module,
                                         QObject* parent)
    : LessonPlayback(parent) {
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
    m_player.reset();
}

LessonPlaybackFactory LessonMediaPlayback::factory() {
    return [](const QUrl& url) -> std::unique_ptr<LessonPlayback> {
        return std::make_unique<LessonMediaPlayback>(url);
    };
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
}

void LessonMediaPlayback::pause() {
    if (m_player)
        m_player->pause();
}

void LessonMediaPlayback::seekToStart() {
    setPosition(0);
}

void LessonMediaPlayback::setPosition(qint64 milliseconds) {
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
