#include "ui/learn/LessonPosterSource.h"

#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "platform/audio/Multimedia.h"

#include <algorithm>
#include <cmath>

namespace penwick {

struct LessonMediaPosterSource::Request {
    QString lessonId;
    Done done;
    std::unique_ptr<MediaPlayback> player;
    TimerId timer = 0;
    bool finished = false;
};

LessonMediaPosterSource::LessonMediaPosterSource(Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_scheduler(scheduler) {}

LessonMediaPosterSource::~LessonMediaPosterSource() {
    for (auto& request : m_requests) {
        m_scheduler.cancel(request->timer);
        request->player.reset();
    }
}

void LessonMediaPosterSource::posterFrame(const LearnLesson& lesson, const QUrl& video,
                                          double seconds, Done done) {
    auto owned = std::make_shared<Request>();
    Request* request = owned.get();
    request->lessonId = lesson.id;
    request->done = std::move(done);
    m_requests.push_back(owned);
    QPointer<LessonMediaPosterSource> self(this);
    request->timer = m_scheduler.postAfter(penwick::seconds(kTimeoutSeconds), [self, request] {
        if (self) {
            request->timer = 0;
            self->finish(request, std::nullopt);
        }
    });
    // The first poster opens the media module, whose libraries are mapped off the main thread.
    const std::weak_ptr<Request> weak = owned;
    Multimedia::open(m_scheduler, [self, weak, video, seconds](MediaModule* media) {
        const std::shared_ptr<Request> live = weak.lock();
        if (self && live && !live->finished)
            self->begin(live, media, video, seconds);
    });
}

void LessonMediaPosterSource::begin(const std::shared_ptr<Request>& owned, MediaModule* media,
                                    const QUrl& video, double seconds) {
    // Held here too: a file that fails at once finishes the request inside setSource().
    Request* request = owned.get();
    if (!media) {
        finish(request, std::nullopt);
        return;
    }

    const qint64 from = static_cast<qint64>(std::llround(seconds * 1'000'000));
    const qint64 until = from + 500'000;
    // A mark past the end of a file of known length has no frame to wait for.
    const qint64 markMs = static_cast<qint64>(std::llround(seconds * 1000));
    // The player may still report after the request has finished (it is deleted later): its
    // events hold the request weakly and stop with it.
    const std::weak_ptr<Request> weak = owned;
    const auto onRequest = [weak](auto&& step) {
        if (const std::shared_ptr<Request> live = weak.lock(); live && !live->finished)
            step(live.get());
    };
    MediaPlayback::Events events;
    events.frame = [onRequest, from, until, this](const QImage& frame, qint64 start) {
        if (start >= from && start <= until)
            onRequest([&](Request* r) { finish(r, frame); });
    };
    events.failed = [onRequest, this](const QString&) {
        onRequest([&](Request* r) { finish(r, std::nullopt); });
    };
    events.statusChanged = [onRequest, this](MediaPlayback::Status status) {
        if (status == MediaPlayback::Status::invalid)
            onRequest([&](Request* r) { finish(r, std::nullopt); });
    };
    events.durationChanged = [onRequest, markMs, this](qint64 duration) {
        if (duration > 0 && duration <= markMs)
            onRequest([&](Request* r) { finish(r, std::nullopt); });
    };
    request->player = media->makePlayback(false, std::move(events));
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
    // Called from the player's own events: it goes once control is back in the event loop.
    if (request->player) {
        request->player->stop();
        m_scheduler.post([player = std::shared_ptr<MediaPlayback>(std::move(request->player))] {});
    }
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
