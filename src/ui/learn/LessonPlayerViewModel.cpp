#include "ui/learn/LessonPlayerViewModel.h"

#include "logging/AnalyticsService.h"
#include "logging/Log.h"

#include <cmath>

namespace penwick {

LessonPlayerViewModel::LessonPlayerViewModel(Inputs inputs, AnalyticsService* analytics,
                                             LessonPlaybackFactory factory, QString resourceRoot,
                                             QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_analytics(analytics),
      m_factory(std::move(factory)), m_resourceRoot(std::move(resourceRoot)) {}

LessonPlayerViewModel::~LessonPlayerViewModel() {
    if (m_playback) {
        m_playback->disconnect(this);
    }
}

void LessonPlayerViewModel::setPoster(const QImage& poster) {
    if (poster.cacheKey() == m_inputs.poster.cacheKey()) {
        return;
    }
    m_inputs.poster = poster;
    Q_EMIT posterChanged();
}

LessonVideoFace LessonPlayerViewModel::videoFace() const {
    if (m_failed) {
        return LessonVideoFace::unplayable;
    }
    if (m_playback) {
        return LessonVideoFace::video;
    }
    return m_inputs.lesson.hasVideo(m_resourceRoot) ? LessonVideoFace::poster
                                                    : LessonVideoFace::placeholder;
}

bool LessonPlayerViewModel::controlsRowShown() const {
    return !m_inputs.lesson.transcript.isEmpty() || m_didFinish || hasPrevious() || hasNext();
}

bool LessonPlayerViewModel::transcriptPanelShown() const {
    return m_showTranscript && !m_inputs.lesson.transcript.isEmpty();
}

bool LessonPlayerViewModel::isMuted() const {
    return m_playback && m_playback->isMuted();
}

std::pair<int, int> LessonPlayerViewModel::closeMetrics(double currentSeconds,
                                                        qint64 durationSeconds) {
    int watched = 0;
    if (std::isfinite(currentSeconds) && currentSeconds > 0) {
        const double truncated = std::trunc(currentSeconds);
        watched = truncated >= 2147483647.0 ? 2147483647 : static_cast<int>(truncated);
    }
    int percent = 0;
    if (durationSeconds > 0) {
        const qint64 p = static_cast<qint64>(watched) * 100 / durationSeconds;
        percent = static_cast<int>(std::min<qint64>(p, 100));
    }
    return {watched, percent};
}

void LessonPlayerViewModel::startPlayback() {
    if (m_playback || m_disappeared || !m_factory) {
        return;
    }
    const QUrl url = m_inputs.lesson.videoUrl(m_resourceRoot);
    if (url.isEmpty()) {
        return;
    }
    m_didFinish = false;
    m_failed = false;
    m_playback = m_factory(url);
    if (!m_playback) {
        return;
    }
    LessonPlayback* playback = m_playback.get();
    connect(playback, &LessonPlayback::startedPlaying, this,
            &LessonPlayerViewModel::handleStartedPlaying);
    connect(playback, &LessonPlayback::playedToEnd, this,
            &LessonPlayerViewModel::handlePlayedToEnd);
    connect(playback, &LessonPlayback::failed, this, &LessonPlayerViewModel::handleFailed);
    Q_EMIT videoAreaChanged();
    playback->play();
}

void LessonPlayerViewModel::handleStartedPlaying() {
    if (m_failed || m_didStartPlayback) {
        return;
    }
    m_didStartPlayback = true;
    if (m_analytics) {
        m_analytics->track(analytics::learnLessonPlaybackStarted{
            m_inputs.lesson.id, m_inputs.lesson.durationSeconds, false});
    }
    Log::debug(Log::Category::ui, QStringLiteral("Learn lesson playback started"),
               {{QStringLiteral("lesson"), m_inputs.lesson.id}});
}

void LessonPlayerViewModel::handleFailed(const QString& description) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    if (m_playback) {
        m_playback->pause();
    }
    Log::error(
        Log::Category::ui, QStringLiteral("Learn lesson video cannot be played"),
        {{QStringLiteral("lesson"), m_inputs.lesson.id}, {QStringLiteral("reason"), description}});
    Q_EMIT videoAreaChanged();
}

void LessonPlayerViewModel::handlePlayedToEnd() {
    if (!m_playback || m_failed || m_didFinish) {
        return;
    }
    m_didFinish = true;
    Log::debug(Log::Category::ui, QStringLiteral("Learn lesson played to end"),
               {{QStringLiteral("lesson"), m_inputs.lesson.id}});
    if (m_inputs.onCompleted) {
        m_inputs.onCompleted();
    }
}

void LessonPlayerViewModel::replay() {
    m_didFinish = false;
    if (m_playback) {
        m_playback->seekToStart();
        m_playback->play();
    }
    if (m_analytics) {
        m_analytics->track(analytics::learnLessonPlaybackStarted{
            m_inputs.lesson.id, m_inputs.lesson.durationSeconds, true});
    }
}

void LessonPlayerViewModel::toggleTranscript() {
    m_showTranscript = !m_showTranscript;
    if (m_analytics) {
        m_analytics->track(
            analytics::learnTranscriptToggled{m_inputs.lesson.id, m_showTranscript.value()});
    }
}

void LessonPlayerViewModel::previous() {
    // The host replaces this model: nothing of it is touched after the call.
    if (auto callback = m_inputs.onPrevious) {
        callback();
    }
}

void LessonPlayerViewModel::next() {
    if (auto callback = m_inputs.onNext) {
        callback();
    }
}

void LessonPlayerViewModel::handleDisappear() {
    if (m_disappeared) {
        return;
    }
    m_disappeared = true;
    const double current = m_playback ? m_playback->currentTimeSeconds() : 0.0;
    const auto [watched, percent] = closeMetrics(current, m_inputs.lesson.durationSeconds);
    if (m_analytics) {
        m_analytics->track(analytics::learnLessonClosed{
            m_inputs.lesson.id, m_inputs.lesson.durationSeconds, watched, percent,
            m_didFinish.value(), m_didStartPlayback.value()});
    }
    if (m_playback) {
        m_playback->pause();
        Q_EMIT playbackWillGo();
        m_playback->disconnect(this);
        m_playback.reset();
        Q_EMIT videoAreaChanged();
    }
}

} // namespace penwick
