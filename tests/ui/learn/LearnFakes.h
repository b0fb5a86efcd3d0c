#pragma once

#include "ui/learn/LessonPlayback.h"
#include "ui/learn/LessonPosterSource.h"

#include <QImage>
#include <QPointer>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace penwick::test {

// A playback driven by the test: it records what it was asked and reports what the test says.
class FakeLessonPlayback final : public LessonPlayback {
    Q_OBJECT
public:
    explicit FakeLessonPlayback(QUrl url) : m_url(std::move(url)) {}

    void play() override {
        ++plays;
        playing = true;
    }
    void pause() override {
        ++pauses;
        playing = false;
    }
    void seekToStart() override {
        ++seeks;
        time = 0;
    }
    void setPosition(qint64 ms) override { time = double(ms) / 1000; }
    bool isPlaying() const override { return playing; }
    double currentTimeSeconds() const override { return time; }
    qint64 durationMilliseconds() const override { return 0; }
    bool isMuted() const override { return muted; }

    void reportStarted() { Q_EMIT startedPlaying(); }
    void reportEnd() { Q_EMIT playedToEnd(); }
    void reportFailure(const QString& text) { Q_EMIT failed(text); }

    const QUrl& url() const { return m_url; }
    int plays = 0;
    int pauses = 0;
    int seeks = 0;
    bool playing = false;
    bool muted = false;
    double time = 0;

private:
    QUrl m_url;
};

// A factory that keeps a weak handle on every playback it made.
struct FakePlaybackFactory {
    std::shared_ptr<std::vector<QPointer<FakeLessonPlayback>>> made =
        std::make_shared<std::vector<QPointer<FakeLessonPlayback>>>();

    LessonPlaybackFactory factory() const {
        return [made = made](const QUrl& url) -> std::unique_ptr<LessonPlayback> {
            auto playback = std::make_unique<FakeLessonPlayback>(url);
            made->push_back(playback.get());
            return playback;
        };
    }
    FakeLessonPlayback* last() const { return made->empty() ? nullptr : made->back().data(); }
    int count() const { return static_cast<int>(made->size()); }
};

// Posters on demand: requests wait until the test answers them.
class FakePosterSource final : public LessonPosterSource {
public:
    struct Pending {
        QString lessonId;
        QUrl video;
        double seconds;
        Done done;
    };
    void posterFrame(const LearnLesson& lesson, const QUrl& video, double seconds,
                     Done done) override {
        pending.push_back({lesson.id, video, seconds, std::move(done)});
        ++requests;
    }
    // Answers the oldest request.
    void answer(std::optional<QImage> image) {
        Pending p = std::move(pending.front());
        pending.erase(pending.begin());
        p.done(std::move(image));
    }
    static QImage picture(QColor colour = Qt::red) {
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    std::vector<Pending> pending;
    int requests = 0;
};

} // namespace penwick::test
