#pragma once

#include "settings/CatalogueValues.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class MediaModule;
class Scheduler;

// Makes the still frame a lesson card and the lesson player show before the video plays.
class LessonPosterSource {
public:
    using Done = std::function<void(std::optional<QImage>)>;
    virtual ~LessonPosterSource() = default;
    // The frame of `video` that starts at `seconds` or at most half a second after it. `done`
    // runs exactly once on the main thread (possibly before this returns) unless the source is
    // destroyed first; every failure gives no image.
    virtual void posterFrame(const LearnLesson& lesson, const QUrl& video, double seconds,
                             Done done) = 0;
};

// Posters from the media module (Qt Multimedia, opened at the first poster): a paused player
// seeks to the mark and the first decoded frame in the window is taken. A file that fails, or
// gives no such frame within the time-out, logs "Learn thumbnail generation failed" once and
// gives no image; so does every poster without the module.
class LessonMediaPosterSource final : public QObject, public LessonPosterSource {
    Q_OBJECT
public:
    static constexpr double kTimeoutSeconds = 5.0;
    explicit LessonMediaPosterSource(Scheduler& scheduler, QObject* parent = nullptr);
    ~LessonMediaPosterSource() override;

    void posterFrame(const LearnLesson& lesson, const QUrl& video, double seconds,
                     Done done) override;

private:
    struct Request;
    void begin(const std::shared_ptr<Request>& request, MediaModule* media, const QUrl& video,
               double seconds);
    void finish(Request* request, std::optional<QImage> image);

    Scheduler& m_scheduler;
    std::vector<std::shared_ptr<Request>> m_requests;
};

} // namespace penwick
