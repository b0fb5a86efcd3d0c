#include "ui/learn/LessonMediaPlayback.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>

namespace penwick {

LessonMediaPlayback::LessonMediaPlayback(const QUrl& url, QObject* parent)
    : LessonPlayback(parent), m_player(new QMediaPlayer(this)), m_sink(new QVideoSink(this)) {
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = new QAudioOutput(this);
        m_player->setAudioOutput(m_audio);
    }
    m_player->setVideoSink(m_sink);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) {
                    Q_EMIT playedToEnd();
                } else if (status == QMediaPlayer::InvalidMedia) {
                    fail(m_player->errorString());
                } else if (status == QMediaPlayer::BufferedMedia) {
                    noteMoving();
                }
            });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error != QMediaPlayer::NoError) {
                    fail(text);
                }
            });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
        if (position > 0) {
            noteMoving();
        }
        Q_EMIT positionChanged();
    });
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (frame.isValid()) {
            noteMoving();
        }
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this] { Q_EMIT playingChanged(); });
    m_player->setSource(url);
}

LessonMediaPlayback::~LessonMediaPlayback() {
    m_player->disconnect(this);
    m_sink->disconnect(this);
    m_player->stop();
}

LessonPlaybackFactory LessonMediaPlayback::factory() {
    return [](const QUrl& url) -> std::unique_ptr<LessonPlayback> {
        return std::make_unique<LessonMediaPlayback>(url);
    };
}

void LessonMediaPlayback::noteMoving() {
    if (m_reportedStart || m_failed || !m_playRequested ||
        m_player->playbackState() != QMediaPlayer::PlayingState) {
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
    m_player->pause();
}

void LessonMediaPlayback::seekToStart() {
    m_player->setPosition(0);
}

void LessonMediaPlayback::setPosition(qint64 milliseconds) {
    m_player->setPosition(milliseconds);
}

bool LessonMediaPlayback::isPlaying() const {
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

double LessonMediaPlayback::currentTimeSeconds() const {
    return static_cast<double>(m_player->position()) / 1000.0;
}

qint64 LessonMediaPlayback::durationMilliseconds() const {
    return m_player->duration();
}

} // namespace penwick
