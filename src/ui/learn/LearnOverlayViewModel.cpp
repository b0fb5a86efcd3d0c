#include "ui/learn/LearnOverlayViewModel.h"

#include "logging/AnalyticsService.h"
#include "ui/learn/LearnProgressStore.h"
#include "ui/learn/LessonMediaPlayback.h"
#include "ui/learn/LessonPlayerViewModel.h"
#include "ui/learn/LessonPosterSource.h"

#include <QPointer>

#include <chrono>

namespace penwick {

LearnOverlayViewModel::LearnOverlayViewModel(LearnDependencies dependencies,
                                             std::function<void()> onDismiss, QObject* parent)
    : QObject(parent), m_dependencies(std::move(dependencies)),
      m_lessons(LearnLesson::catalogueForSession(m_dependencies.desktopShortcut)),
      m_onDismiss(std::move(onDismiss)) {
    if (!m_dependencies.playbackFactory) {
        m_dependencies.playbackFactory = LessonMediaPlayback::factory(m_dependencies.scheduler);
    }
    if (!m_dependencies.posterSource && m_dependencies.scheduler) {
        m_dependencies.posterSource =
            std::make_shared<LessonMediaPosterSource>(*m_dependencies.scheduler);
    }
    if (m_dependencies.progressStore) {
        connect(m_dependencies.progressStore, &LearnProgressStore::completedLessonIDsChanged, this,
                &LearnOverlayViewModel::progressChanged);
    }
}

LearnOverlayViewModel::~LearnOverlayViewModel() {
    m_destroying = true;
    disappear();
}

std::optional<QImage> LearnOverlayViewModel::poster(const QString& lessonId) const {
    const auto it = m_posters.constFind(lessonId);
    if (it == m_posters.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool LearnOverlayViewModel::isCompleted(const QString& lessonId) const {
    return m_dependencies.progressStore && m_dependencies.progressStore->isCompleted(lessonId);
}

std::optional<LearnLesson> LearnOverlayViewModel::previousLesson(const QString& lessonId) const {
    const auto index = LearnLesson::catalogueIndex(lessonId);
    if (!index || *index == 0) {
        return std::nullopt;
    }
    return m_lessons[static_cast<std::size_t>(*index - 1)];
}

std::optional<LearnLesson> LearnOverlayViewModel::nextLesson(const QString& lessonId) const {
    const auto index = LearnLesson::catalogueIndex(lessonId);
    if (!index || static_cast<std::size_t>(*index + 1) >= m_lessons.size()) {
        return std::nullopt;
    }
    return m_lessons[static_cast<std::size_t>(*index + 1)];
}

void LearnOverlayViewModel::appear() {
    if (m_shown) {
        return;
    }
    m_shown = true;
    ++m_visit;
    m_openedAt = m_dependencies.scheduler ? m_dependencies.scheduler->now() : MonoTime{};
    if (m_dependencies.analytics) {
        const int completed =
            m_dependencies.progressStore ? m_dependencies.progressStore->completedCount() : 0;
        m_dependencies.analytics->track(analytics::learnOpened{
            QStringLiteral("sidebar"), static_cast<qint64>(lessons().size()), completed});
    }
    requestPosters(0, m_visit);
}

void LearnOverlayViewModel::disappear() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    ++m_visit; // posters still on their way belong to the visit that ended
    closePlayer();
    if (m_selected) {
        m_selected.reset();
        Q_EMIT selectionChanged();
    }
    if (m_dependencies.analytics) {
        qint64 dwell = 0;
        if (m_dependencies.scheduler) {
            dwell = std::chrono::duration_cast<std::chrono::milliseconds>(
                        m_dependencies.scheduler->now() - m_openedAt)
                        .count();
        }
        m_dependencies.analytics->track(
            analytics::learnClosed{dwell, m_dismissMethod, m_lessonsOpened, m_lessonsCompleted});
    }
}

void LearnOverlayViewModel::dismiss(const QString& method) {
    m_dismissMethod = method;
    if (m_onDismiss) {
        m_onDismiss();
    }
}

void LearnOverlayViewModel::handleEscape() {
    if (m_selected) {
        showGrid();
    } else {
        dismiss(QStringLiteral("escape"));
    }
}

void LearnOverlayViewModel::openLesson(const LearnLesson& lesson) {
    ++m_lessonsOpened;
    if (m_dependencies.analytics) {
        m_dependencies.analytics->track(
            analytics::learnLessonOpened{lesson.id, lesson.durationSeconds, isCompleted(lesson.id),
                                         LearnLesson::catalogueIndex(lesson.id).value_or(0),
                                         lesson.hasVideo(m_dependencies.resourceRoot)});
    }
    closePlayer();
    m_selected = lesson;

    QPointer<LearnOverlayViewModel> self(this);
    LessonPlayerViewModel::Inputs inputs;
    inputs.lesson = lesson;
    inputs.poster = m_posters.value(lesson.id);
    inputs.onCompleted = [self, lesson] {
        if (self) {
            self->lessonCompleted(lesson);
        }
    };
    if (auto before = previousLesson(lesson.id)) {
        inputs.onPrevious = [self, before = *before] {
            if (self) {
                self->openLesson(before);
            }
        };
    }
    if (auto after = nextLesson(lesson.id)) {
        inputs.onNext = [self, after = *after] {
            if (self) {
                self->openLesson(after);
            }
        };
    }
    m_player = std::make_unique<LessonPlayerViewModel>(std::move(inputs), m_dependencies.analytics,
                                                       m_dependencies.playbackFactory,
                                                       m_dependencies.resourceRoot);
    Q_EMIT selectionChanged();
}

void LearnOverlayViewModel::showGrid() {
    if (!m_selected) {
        return;
    }
    closePlayer();
    m_selected.reset();
    Q_EMIT selectionChanged();
}

void LearnOverlayViewModel::closePlayer() {
    if (!m_player) {
        return;
    }
    Q_EMIT playerWillClose();
    m_player->handleDisappear();
    // Dropped after the current call into it has returned (the Next pill calls us from inside
    // the old player).
    if (m_destroying) {
        m_player.reset();
        return;
    }
    m_player.release()->deleteLater();
}

void LearnOverlayViewModel::lessonCompleted(const LearnLesson& lesson) {
    const bool wasCompleted = isCompleted(lesson.id);
    if (m_dependencies.progressStore) {
        m_dependencies.progressStore->markCompleted(lesson.id);
    }
    ++m_lessonsCompleted;
    if (m_dependencies.analytics) {
        const int count =
            m_dependencies.progressStore ? m_dependencies.progressStore->completedCount() : 0;
        m_dependencies.analytics->track(analytics::learnLessonCompleted{
            lesson.id, lesson.durationSeconds, wasCompleted, count});
    }
}

void LearnOverlayViewModel::requestPosters(std::size_t from, quint64 visit) {
    if (!m_shown || visit != m_visit || !m_dependencies.posterSource) {
        return;
    }
    const auto& all = lessons();
    for (std::size_t i = from; i < all.size(); ++i) {
        const LearnLesson& lesson = all[i];
        if (m_posters.contains(lesson.id)) {
            continue;
        }
        const QUrl url = lesson.videoUrl(m_dependencies.resourceRoot);
        if (url.isEmpty()) {
            continue;
        }
        QPointer<LearnOverlayViewModel> self(this);
        const QString id = lesson.id;
        m_dependencies.posterSource->posterFrame(
            lesson, url, kPosterSeconds, [self, visit, i, id](std::optional<QImage> image) {
                if (!self || visit != self->m_visit) {
                    return;
                }
                if (image && !image->isNull()) {
                    self->m_posters.insert(id, *image);
                    if (self->m_player && self->m_player->lesson().id == id) {
                        self->m_player->setPoster(*image);
                    }
                    Q_EMIT self->posterArrived(id);
                }
                self->requestPosters(i + 1, visit);
            });
        return;
    }
}

} // namespace penwick
