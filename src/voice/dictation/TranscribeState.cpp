#include "voice/dictation/TranscribeState.h"

#include "logging/Log.h"

namespace penwick {

QString TranscribeStatus::description() const {
    switch (kind) {
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::transcribing:
        return QStringLiteral("transcribing");
    case Kind::retrieving:
        return QStringLiteral("retrieving");
    case Kind::composing:
        return QStringLiteral("composing");
    case Kind::copied:
        return QStringLiteral("copied");
    case Kind::stopped:
        return QStringLiteral("stopped");
    case Kind::failed:
        return QStringLiteral("failed(\"") + text + QStringLiteral("\")");
    case Kind::aiConsentRequired:
        return QStringLiteral("aiConsentRequired");
    case Kind::permissionRequired:
        return QStringLiteral("permissionRequired");
    }
    return {};
}

TranscribeState::TranscribeState(Scheduler& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {
    m_silenceDetector.lastUpdate = m_clock.now();
}

void TranscribeState::setAmplitude(float value) {
    const bool changed = value != m_amplitude;
    m_amplitude = value;
    if (changed)
        Q_EMIT amplitudeChanged();
    updateSilenceDetection();
}

void TranscribeState::updateSilenceDetection() {
    const MonoTime now = m_clock.now();
    const double elapsed =
        std::chrono::duration<double>(now - m_silenceDetector.lastUpdate).count();
    m_silenceDetector.lastUpdate = now;
    const bool was = m_silenceDetector.isSilent;
    // A level that is not a number counts as sound.
    if (m_amplitude < kSilenceLevel) {
        m_silenceDetector.duration += elapsed;
        if (m_silenceDetector.duration >= kSilenceSeconds)
            m_silenceDetector.isSilent = true;
    } else {
        m_silenceDetector.duration = 0;
        m_silenceDetector.isSilent = false;
    }
    Q_EMIT silenceDetectorChanged();
    if (m_silenceDetector.isSilent != was) {
        m_isSilent = m_silenceDetector.isSilent;
        Log::debug(Log::Category::voice, m_silenceDetector.isSilent
                                             ? QStringLiteral("Transcribe: silence detected")
                                             : QStringLiteral("Transcribe: speech resumed"));
    }
}

bool TranscribeState::canRetryCompose() const {
    const std::optional<QString> snapshot = m_replyTranscriptSnapshot.value();
    return m_status.value().is(TranscribeStatus::Kind::failed) && snapshot &&
           !snapshot->trimmed().isEmpty();
}

bool TranscribeState::canRetry() const {
    return canRetryCompose() ||
           (m_status.value().is(TranscribeStatus::Kind::failed) && m_hasKeptRecording.value());
}

void TranscribeState::resetForRecording() {
    m_status = TranscribeStatus::of(TranscribeStatus::Kind::recording);
    m_silenceDetector = SilenceDetector{false, 0, m_clock.now()};
    Q_EMIT silenceDetectorChanged();
    m_isSilent = false;
    m_replyTranscriptSnapshot = std::nullopt;
    m_hasKeptRecording = false;
}

void TranscribeState::setOnStop(std::function<void(PWDictationStopMethod)> f) {
    m_onStop = std::move(f);
    Q_EMIT callbacksChanged();
}
void TranscribeState::setOnCancel(std::function<void(PWDictationDismissMethod)> f) {
    m_onCancel = std::move(f);
    Q_EMIT callbacksChanged();
}
void TranscribeState::setOnRetry(std::function<void()> f) {
    m_onRetry = std::move(f);
    Q_EMIT callbacksChanged();
}
void TranscribeState::setOnAcceptAIConsent(std::function<void()> f) {
    m_onAcceptAIConsent = std::move(f);
    Q_EMIT callbacksChanged();
}
void TranscribeState::setOnDeclineConsent(std::function<void()> f) {
    m_onDeclineConsent = std::move(f);
    Q_EMIT callbacksChanged();
}

// Copies: a callback may replace itself or end the session while it runs.
void TranscribeState::stop(PWDictationStopMethod method) const {
    if (auto f = m_onStop)
        f(method);
}
void TranscribeState::cancel(PWDictationDismissMethod method) const {
    if (auto f = m_onCancel)
        f(method);
}
void TranscribeState::retry() const {
    if (auto f = m_onRetry)
        f();
}
void TranscribeState::acceptAIConsent() const {
    if (auto f = m_onAcceptAIConsent)
        f();
}
void TranscribeState::declineConsent() const {
    if (auto f = m_onDeclineConsent)
        f();
}

} // namespace penwick
