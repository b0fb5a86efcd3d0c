#include "platform/audio/media/MultimediaPlugin.h"

#include "platform/audio/media/QtAudioInput.h"
#include "platform/audio/media/VideoFrameImage.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QVideoFrame>
#include <QVideoSink>

namespace penwick {

namespace {

class QtSoundEffect final : public SoundEffect {
public:
    explicit QtSoundEffect(Events events) : m_events(std::move(events)) {
        QObject::connect(&m_effect, &QSoundEffect::statusChanged, &m_effect, [this] {
            if (m_effect.status() == QSoundEffect::Ready && m_events.loaded)
                m_events.loaded(true);
            else if (m_effect.status() == QSoundEffect::Error && m_events.loaded)
                m_events.loaded(false);
        });
        QObject::connect(&m_effect, &QSoundEffect::playingChanged, &m_effect, [this] {
            if (!m_effect.isPlaying() && m_events.finished)
                m_events.finished(m_effect.status() == QSoundEffect::Ready);
        });
    }
    ~QtSoundEffect() override { m_effect.disconnect(); }

    void load(const QUrl& source) override { m_effect.setSource(source); }
    void setVolume(double volume) override { m_effect.setVolume(float(volume)); }
    void play() override { m_effect.play(); }
    void stop() override { m_effect.stop(); }

private:
    Events m_events;
    QSoundEffect m_effect;
};

MediaPlayback::Status statusOf(QMediaPlayer::MediaStatus status) {
    switch (status) {
    case QMediaPlayer::LoadingMedia:
        return MediaPlayback::Status::loading;
    case QMediaPlayer::LoadedMedia:
        return MediaPlayback::Status::loaded;
    case QMediaPlayer::BufferedMedia:
        return MediaPlayback::Status::buffered;
    case QMediaPlayer::EndOfMedia:
        return MediaPlayback::Status::endOfMedia;
    case QMediaPlayer::InvalidMedia:
        return MediaPlayback::Status::invalid;
    default:
        return MediaPlayback::Status::other;
    }
}

// A QMediaPlayer decoding into a QVideoSink.
class QtMediaPlayback final : public MediaPlayback {
public:
    QtMediaPlayback(bool withSound, Events events) : m_events(std::move(events)) {
        if (withSound && !QMediaDevices::audioOutputs().isEmpty()) {
            m_audio = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_audio.get());
        }
        m_player.setVideoSink(&m_sink);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             if (m_events.statusChanged)
                                 m_events.statusChanged(statusOf(status));
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error, const QString& text) {
                             if (error != QMediaPlayer::NoError && m_events.failed)
                                 m_events.failed(text);
                         });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player,
                         [this](qint64 position) {
                             if (m_events.positionChanged)
                                 m_events.positionChanged(position);
                         });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player,
                         [this](qint64 duration) {
                             if (m_events.durationChanged)
                                 m_events.durationChanged(duration);
                         });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player, [this] {
            if (m_events.playingChanged)
                m_events.playingChanged();
        });
        QObject::connect(&m_sink, &QVideoSink::videoFrameChanged, &m_sink,
                         [this](const QVideoFrame& frame) {
                             if (!m_events.frame || !frame.isValid())
                                 return;
                             const QImage image = videoFrameImage(frame);
                             if (!image.isNull())
                                 m_events.frame(image, frame.startTime());
                         });
    }
    ~QtMediaPlayback() override {
        // Stopped before the sink goes, so that no frame arrives at a half-destroyed playback.
        m_player.disconnect();
        m_sink.disconnect();
        m_player.stop();
    }

    void setSource(const QUrl& url) override { m_player.setSource(url); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    void setPosition(qint64 milliseconds) override { m_player.setPosition(milliseconds); }
    qint64 position() const override { return m_player.position(); }
    qint64 duration() const override { return m_player.duration(); }
    bool isPlaying() const override {
        return m_player.playbackState() == QMediaPlayer::PlayingState;
    }
    QString errorString() const override { return m_player.errorString(); }
    bool hasSound() const override { return m_audio != nullptr; }

private:
    Events m_events;
    std::unique_ptr<QAudioOutput> m_audio;
    QVideoSink m_sink;
    QMediaPlayer m_player;
};

} // namespace

std::unique_ptr<AudioInput> MultimediaPlugin::makeMicrophone() {
    return std::make_unique<QtAudioInput>();
}

std::unique_ptr<SoundEffect> MultimediaPlugin::makeSoundEffect(SoundEffect::Events events) {
    return std::make_unique<QtSoundEffect>(std::move(events));
}

std::unique_ptr<MediaPlayback> MultimediaPlugin::makePlayback(bool withSound,
                                                              MediaPlayback::Events events) {
    return std::make_unique<QtMediaPlayback>(withSound, std::move(events));
}

} // namespace penwick
