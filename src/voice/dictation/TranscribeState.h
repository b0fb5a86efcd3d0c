#pragma once

#include "foundation/Scheduler.h"
#include "voice/dictation/DictationTypes.h"

#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// The step a dictation is in. Two statuses are equal when the case is the same and, for stopped
// and failed, the texts are equal.
struct TranscribeStatus {
    enum class Kind {
        recording,
        transcribing,
        retrieving,
        composing,
        copied,
        stopped,
        failed,
        aiConsentRequired,
        permissionRequired
    };
    Kind kind = Kind::recording;
    // The result (stopped) or the sentence to show (failed).
    QString text;

    static TranscribeStatus of(Kind kind) { return {kind, {}}; }
    static TranscribeStatus stopped(QString text) { return {Kind::stopped, std::move(text)}; }
    static TranscribeStatus failed(QString text) { return {Kind::failed, std::move(text)}; }
    bool is(Kind k) const { return kind == k; }
    QString description() const;
    bool operator==(const TranscribeStatus& other) const {
        return kind == other.kind &&
               ((kind != Kind::stopped && kind != Kind::failed) || text == other.text);
    }
};

// Working state of the silence rule.
struct SilenceDetector {
    bool isSilent = false;
    double duration = 0;
    MonoTime lastUpdate;
    bool operator==(const SilenceDetector&) const = default;
};

// The one observable object a dictation shares between the coordinators that run it and the
// dictation panel that shows it: status, input level (with the five-second silence rule), total
// time, mode, the transcript kept for composing again, whether a recording is kept for another
// transcription, and the callbacks the panel's controls call. Main thread only; an equal write
// notifies nobody, except `amplitude`, whose every write runs the silence rule. A callback that is
// unset does nothing when called.
class TranscribeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(float amplitude READ amplitude WRITE setAmplitude NOTIFY amplitudeChanged)
    Q_PROPERTY(bool isSilent READ isSilent NOTIFY isSilentChanged BINDABLE bindableIsSilent)
    Q_PROPERTY(double totalDuration READ totalDuration WRITE setTotalDuration NOTIFY
                   totalDurationChanged BINDABLE bindableTotalDuration)
public:
    static constexpr float kSilenceLevel = 0.01F;
    static constexpr double kSilenceSeconds = 5.0;

    explicit TranscribeState(Scheduler& clock, QObject* parent = nullptr);

    TranscribeStatus status() const { return m_status; }
    void setStatus(const TranscribeStatus& status) { m_status = status; }
    QBindable<TranscribeStatus> bindableStatus() { return &m_status; }

    float amplitude() const { return m_amplitude; }
    // Always runs the silence rule, even for an equal value.
    void setAmplitude(float value);

    bool isSilent() const { return m_isSilent; }
    QBindable<bool> bindableIsSilent() { return &m_isSilent; }
    const SilenceDetector& silenceDetector() const { return m_silenceDetector; }

    double totalDuration() const { return m_totalDuration; }
    void setTotalDuration(double value) { m_totalDuration = value; }
    QBindable<double> bindableTotalDuration() { return &m_totalDuration; }

    PWTranscriptionMode mode() const { return m_mode; }
    void setMode(PWTranscriptionMode mode) { m_mode = mode; }
    QBindable<PWTranscriptionMode> bindableMode() { return &m_mode; }

    std::optional<QString> replyTranscriptSnapshot() const { return m_replyTranscriptSnapshot; }
    void setReplyTranscriptSnapshot(std::optional<QString> value) {
        m_replyTranscriptSnapshot = std::move(value);
    }

    // The recording, or the part of it whose transcription failed, is kept for a retry until a
    // transcript is delivered or the user dismisses the dictation.
    bool hasKeptRecording() const { return m_hasKeptRecording; }
    void setHasKeptRecording(bool value) { m_hasKeptRecording = value; }
    QBindable<bool> bindableHasKeptRecording() { return &m_hasKeptRecording; }

    // Failed, with a kept transcript that is not blank: Retry composes it again.
    bool canRetryCompose() const;
    // Failed, with a kept transcript or a kept recording: the panel offers Retry.
    bool canRetry() const;

    // Back to the start of a recording: status recording, the detector and the silence flag
    // cleared, no kept transcript. Level, time, mode and callbacks stay.
    void resetForRecording();
    // The silence rule, run with the current level.
    void updateSilenceDetection();

    // The panel's controls call these; each assignment notifies callbacksChanged.
    void setOnStop(std::function<void(PWDictationStopMethod)> f);
    void setOnCancel(std::function<void(PWDictationDismissMethod)> f);
    void setOnRetry(std::function<void()> f);
    void setOnAcceptAIConsent(std::function<void()> f);
    void setOnDeclineConsent(std::function<void()> f);
    void stop(PWDictationStopMethod method) const;
    void cancel(PWDictationDismissMethod method) const;
    void retry() const;
    void acceptAIConsent() const;
    void declineConsent() const;
    bool hasOnAcceptAIConsent() const { return bool(m_onAcceptAIConsent); }

Q_SIGNALS:
    void statusChanged();
    void amplitudeChanged();
    void isSilentChanged();
    void silenceDetectorChanged();
    void totalDurationChanged();
    void modeChanged();
    void replyTranscriptSnapshotChanged();
    void callbacksChanged();
    void hasKeptRecordingChanged();

private:
    Scheduler& m_clock;
    Q_OBJECT_BINDABLE_PROPERTY(TranscribeState, TranscribeStatus, m_status,
                               &TranscribeState::statusChanged)
    float m_amplitude = 0;
    Q_OBJECT_BINDABLE_PROPERTY(TranscribeState, bool, m_isSilent, &TranscribeState::isSilentChanged)
    SilenceDetector m_silenceDetector;
    Q_OBJECT_BINDABLE_PROPERTY(TranscribeState, double, m_totalDuration,
                               &TranscribeState::totalDurationChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(TranscribeState, PWTranscriptionMode, m_mode,
                                         PWTranscriptionMode::defaultMode,
                                         &TranscribeState::modeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TranscribeState, std::optional<QString>, m_replyTranscriptSnapshot,
                               &TranscribeState::replyTranscriptSnapshotChanged)
    Q_OBJECT_BINDABLE_PROPERTY(TranscribeState, bool, m_hasKeptRecording,
                               &TranscribeState::hasKeptRecordingChanged)
    std::function<void(PWDictationStopMethod)> m_onStop;
    std::function<void(PWDictationDismissMethod)> m_onCancel;
    std::function<void()> m_onRetry;
    std::function<void()> m_onAcceptAIConsent;
    std::function<void()> m_onDeclineConsent;
};

} // namespace penwick
