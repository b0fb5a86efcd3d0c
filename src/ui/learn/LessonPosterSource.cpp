#include "ui/learn/LessonPosterSource.h"

#include "foundation/Scheduler.h"
#include "kit/VideoFrameImage.h"
#include "logging/Log.h"

#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace penwick {

struct LessonMediaPosterSource::Request {
    QString lessonId;
    Done done;
    QMediaPlayer* player = nullptr;
    QVideoSink* sink = nullptr;
    TimerId timer = 0;
    bool finished = false;
};

LessonMediaPosterSource::LessonMediaPosterSource(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {}

LessonMediaPosterSource::~LessonMediaPosterSource() {
    for (auto& request : m_requests) {
        m_scheduler.cancel(request->timer);
        if (request->player) {
            request->player->disconnect(this);
            request->sink->disconnect(this);
            request->player->stop();
        }
    }
}

void LessonMediaPosterSource::posterFrame(const LearnLesson& lesson, const QUrl& video,
                                          double seconds, Done done) {
    // Held here too: a file that fails at once finishes the request inside setSource().
    auto owned = std::make_shared<Request>();
    Request* request = owned.get();
    request->lessonId = lesson.id;
    request->done = std::move(done);
    request->player = new QMediaPlayer(this);
    request->sink = new QVideoSink(this);
    m_requests.push_back(owned);

    const qint64 from = static_cast<qint64>(std::llround(seconds * 1'000'000));
    const qint64 until = from + 500'000;
    connect(request->sink, &QVideoSink::videoFrameChanged, this,
            [this, request, from, until](const QVideoFrame& frame) {
                if (request->finished || !frame.isValid()) {
                    return;
                }
                const qint64 start = frame.startTime();
                if (start < from || start > until) {
                    return;
                }
                QImage image = videoFrameImage(frame);
                if (image.isNull()) {
                    return;
                }
                finish(request, std::move(image));
            });
    connect(request->player, &QMediaPlayer::errorOccurred, this,
            [this, request](QMediaPlayer::Error error) {
                if (error != QMediaPlayer::NoError) {
                    finish(request, std::nullopt);
                }
            });
    connect(request->player, &QMediaPlayer::mediaStatusChanged, this,
            [this, request](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::InvalidMedia) {
                    finish(request, std::nullopt);
                }
            });
    // A mark past the end of a file of known length has no frame to wait for.
    const qint64 markMs = static_cast<qint64>(std::llround(seconds * 1000));
    connect(request->player, &QMediaPlayer::durationChanged, this,
            [this, request, markMs](qint64 duration) {
                if (duration > 0 && duration <= markMs) {
                    finish(request, std::nullopt);
                }
            });
    QPointer<LessonMediaPosterSource> self(this);
    request->timer = m_scheduler.postAfter(penwick::seconds(kTimeoutSeconds), [self, request] {
        if (self) {
            request->timer = 0;
            self->finish(request, std::nullopt);
        }
    });
    request->player->setVideoSink(request->sink);
    request->player->setSource(video);
    if (request->finished) {
        return;
    }
    request->player->pause();
    if (request->finished) {
        return;
    }
    request->player->setPosition(markMs);
}

void LessonMediaPosterSource::finish(Request* request, std::optional<QImage> image) {
    if (request->finished) {
        return;
    }
    request->finished = true;
    if (request->timer != 0) {
        m_scheduler.cancel(request->timer);
        request->timer = 0;
    }
    request->player->disconnect(this);
    request->sink->disconnect(this);
    request->player->stop();
    // Called from the player's own signals: the player and sink go once control is back in the
    // event loop.
    request->player->deleteLater();
    request->sink->deleteLater();
    request->player = nullptr;
    request->sink = nullptr;
    if (!image) {
        Log::debug(Log::Category::ui, QStringLiteral("Learn thumbnail generation failed"),
                   {{QStringLiteral("lesson"), request->lessonId}});
    }
    Done done = std::move(request->done);
    auto it = std::find_if(m_requests.begin(), m_requests.end(),
                           [request](const auto& r) { return r.get() == request; });
    std::shared_ptr<Request> keep;
    if (it != m_requests.end()) {
        keep = std::move(*it);
        m_requests.erase(it);
    }
    if (done) {
        done(std::move(image));
    }
}

} // namespace penwick
