#pragma once

#include "platform/audio/AudioInput.h"

#include <QImage>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace penwick {

// One media file being played (a lesson video, an illustration clip, a poster being taken), as
// the media module plays it. Made on the main thread; its events come there, possibly from inside
// a call (a file that fails at once fails inside setSource()).
class MediaPlayback {
public:
    enum class Status { loading, loaded, buffered, endOfMedia, invalid, other };
    struct Events {
        std::function<void(Status)> statusChanged;
        // The media framework's own text for a failure.
        std::function<void(const QString&)> failed;
        std::function<void(qint64 milliseconds)> positionChanged;
        std::function<void(qint64 milliseconds)> durationChanged;
        std::function<void()> playingChanged;
        // Each decoded frame as a picture, with its start time; frames are only converted when
        // this is set.
        std::function<void(const QImage& frame, qint64 startMicroseconds)> frame;
    };

    virtual ~MediaPlayback() = default;
    virtual void setSource(const QUrl& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool isPlaying() const = 0;
    virtual QString errorString() const = 0;
    // Whether sound is heard: asked for, and the system has an audio output.
    virtual bool hasSound() const = 0;
};

// One short sound effect, loaded once and played from the start on each play().
class SoundEffect {
public:
    struct Events {
        // Loading ended: false when the sound cannot be played.
        std::function<void(bool ok)> loaded;
        // A play ended: false when it was cut short or failed.
        std::function<void(bool completed)> finished;
    };
    virtual ~SoundEffect() = default;
    virtual void load(const QUrl& source) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
};

// Sound and video (Qt Multimedia, the sound server and the FFmpeg backend) as the program opens
// them on first use: a module of their own ("penwick-multimedia.so"), so that none of it is loaded
// at start. Everything it makes belongs to the main thread.
class MediaModule {
public:
    virtual ~MediaModule() = default;
    // The desktop microphone (see QtAudioInput).
    virtual std::unique_ptr<AudioInput> makeMicrophone() = 0;
    virtual std::unique_ptr<SoundEffect> makeSoundEffect(SoundEffect::Events events) = 0;
    // `withSound`: play the sound too, on the default output when the system has one (an output
    // with no device behind it would bring the FFmpeg backend down).
    virtual std::unique_ptr<MediaPlayback> makePlayback(bool withSound,
                                                        MediaPlayback::Events events) = 0;
};

} // namespace penwick

#define PenwickMediaModule_iid "app.penwick.MediaModule/1"
Q_DECLARE_INTERFACE(penwick::MediaModule, PenwickMediaModule_iid)
