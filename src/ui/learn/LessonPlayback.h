#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace penwick {

// One lesson video being played: the seam between the lesson player's view-model and the media
// framework (LessonMediaPlayback in the app, a scripted fake in tests). Made paused at the start
// of its file; it never reports before play() has been called.
class LessonPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LessonPlayback() override = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    // Back to the start; not awaited, play() may follow at once.
    virtual void seekToStart() = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    virtual bool isPlaying() const = 0;
    // Where playback stands, in seconds; may be NaN or negative while the file is loading.
    virtual double currentTimeSeconds() const = 0;
    // The file's length once known, else 0.
    virtual qint64 durationMilliseconds() const = 0;
    // Whether the sound is off because no audio output exists (no sound server).
    virtual bool isMuted() const = 0;

Q_SIGNALS:
    // The file really plays: emitted once per playback, the first time time moves after play().
    void startedPlaying();
    // The end of the file was reached while playing; again after each later play-through.
    void playedToEnd();
    // The file cannot be played; `description` is the media framework's own text.
    void failed(const QString& description);
    void positionChanged();
    // A decoded picture (none from a playback without pictures, as the tests' fake).
    void frameDecoded(const QImage& frame);
    void playingChanged();
};

// Makes the playback of one file; the caller owns it.
using LessonPlaybackFactory = std::function<std::unique_ptr<LessonPlayback>(const QUrl& url)>;

} // namespace penwick
