#pragma once

#include "foundation/CancellationToken.h"
#include "foundation/Scheduler.h"
#include "voice/dictation/DictationAsync.h"
#include "voice/dictation/DictationPanels.h"

#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class ActivationTracker;
class AudioCaptureService;
class DictationAppTracker;
class MicrophonePermissionService;
class PasteService;
class UserDefaults;
class VoiceTranscriptionService;
class VoiceTranscriptionStrategy;

// What voice mode's panel shows. Two statuses are equal when the case is the same and, for
// stopped and failed, the texts are equal.
struct VoiceModeStatus {
    // `transcribing`: the recording has stopped and its text is on the way.
    enum class Kind { streaming, transcribing, stopped, failed, permissionDenied };
    Kind kind = Kind::streaming;
    // The transcript (stopped) or the sentence to show (failed).
    QString text;

    static VoiceModeStatus streaming() { return {}; }
    static VoiceModeStatus transcribing() { return {Kind::transcribing, {}}; }
    static VoiceModeStatus stopped(QString t) { return {Kind::stopped, std::move(t)}; }
    static VoiceModeStatus failed(QString t) { return {Kind::failed, std::move(t)}; }
    static VoiceModeStatus permissionDenied() { return {Kind::permissionDenied, {}}; }
    bool operator==(const VoiceModeStatus& o) const {
        return kind == o.kind &&
               ((kind != Kind::stopped && kind != Kind::failed) || text == o.text);
    }
};

// The observable state of voice mode, shown by its panel, whose controls call its callbacks.
// Main thread only; an equal write notifies nobody; each callback assignment notifies.
class VoiceModeState : public QObject {
    Q_OBJECT
    Q_PROPERTY(float amplitude READ amplitude WRITE setAmplitude NOTIFY amplitudeChanged BINDABLE
                   bindableAmplitude)
    Q_PROPERTY(double duration READ duration WRITE setDuration NOTIFY durationChanged BINDABLE
                   bindableDuration)
public:
    using QObject::QObject;

    VoiceModeStatus status() const { return m_status; }
    void setStatus(const VoiceModeStatus& s) { m_status = s; }
    float amplitude() const { return m_amplitude; }
    void setAmplitude(float v) { m_amplitude = v; }
    QBindable<float> bindableAmplitude() { return &m_amplitude; }
    double duration() const { return m_duration; }
    void setDuration(double v) { m_duration = v; }
    QBindable<double> bindableDuration() { return &m_duration; }
    std::optional<QString> liveText() const { return m_liveText; }
    void setLiveText(std::optional<QString> v) { m_liveText = std::move(v); }
    bool isStreamingWithText() const {
        const auto text = m_liveText.value();
        return m_status.value().kind == VoiceModeStatus::Kind::streaming && text &&
               !text->isEmpty();
    }

    // A recording whose transcription failed is kept until voice mode ends or records again;
    // the failed page's Retry then sends it again instead of recording anew.
    bool hasKeptRecording() const { return m_hasKeptRecording; }
    void setHasKeptRecording(bool v) { m_hasKeptRecording = v; }

    void setCallbacks(std::function<void()> onStop, std::function<void()> onCancel,
                      std::function<void(const QString&)> onDone, std::function<void()> onResume,
                      std::function<void()> onOpenSettings);
    void setOnRetry(std::function<void()> onRetry);
    // The panel's controls.
    void stop() const;
    void cancel() const;
    void done(const QString& text) const;
    // Records again (the result page's Record Again, a failure with nothing kept).
    void resume() const;
    // Sends the kept recording again.
    void retry() const;
    void openSettings() const;

Q_SIGNALS:
    void statusChanged();
    void amplitudeChanged();
    void durationChanged();
    void liveTextChanged();
    void hasKeptRecordingChanged();
    void callbacksChanged();

private:
    Q_OBJECT_BINDABLE_PROPERTY(VoiceModeState, VoiceModeStatus, m_status,
                               &VoiceModeState::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(VoiceModeState, float, m_amplitude,
                               &VoiceModeState::amplitudeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(VoiceModeState, double, m_duration, &VoiceModeState::durationChanged)
    Q_OBJECT_BINDABLE_PROPERTY(VoiceModeState, std::optional<QString>, m_liveText,
                               &VoiceModeState::liveTextChanged)
    Q_OBJECT_BINDABLE_PROPERTY(VoiceModeState, bool, m_hasKeptRecording,
                               &VoiceModeState::hasKeptRecordingChanged)
    std::function<void()> m_onStop;
    std::function<void()> m_onCancel;
    std::function<void(const QString&)> m_onDone;
    std::function<void()> m_onResume;
    std::function<void()> m_onOpenSettings;
    std::function<void()> m_onRetry;
};

// Voice mode: a dictation in its own panel over dimmed screens. It records, shows the level and
// the time, transcribes when the user stops (or on its own at 300 seconds, so one request never
// carries more than that), shows the transcript for confirmation, can record again, and on
// confirmation copies the text and gives the focus back to the application that was in front. A
// recording whose transcription failed is kept, and Retry sends it again. Its
// one entry is activate(), which the helper panel's double press of its hotkey calls. Main thread
// only; everything it hands out holds it weakly.
class VoiceModeCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr double kPanelTopFraction = 0.45;
    static constexpr double kUpdateInterval = 0.05;
    static constexpr double kMaxRecordingSeconds = 300;

    struct Collaborators {
        AudioCaptureService& audioCaptureService;
        VoiceTranscriptionService& transcriptionService;
        PasteService& pasteService;
        DictationAppTracker& appTracker;
        Scheduler& mainThread;
        UserDefaults& defaults;
        ActivationTracker* activationTracker = nullptr;
        // The voice-mode screens; voice mode runs without a panel until they are handed in.
        VoiceModePanelFactory makePanel = {};
        DimmingWindows* dimming = nullptr;
    };

    explicit VoiceModeCoordinator(Collaborators collaborators, QObject* parent = nullptr);
    ~VoiceModeCoordinator() override;

    // Starts voice mode. `returnTo`: the application to give the focus back to at the end, when
    // the caller knows it (the helper panel was in front); else the one in front now.
    void activate(std::optional<ApplicationIdentity> returnTo = std::nullopt);
    void stop();
    void cancel();
    void finish(const QString& text);
    void resume();
    // Sends the recording whose transcription failed again; nothing when none is kept.
    void retry();

    bool isActive() const { return m_isActive; }
    VoiceModeState* state() const { return m_state.get(); }

private:
    void showPanel();
    void startRecording();
    bool startCapture(const QString& failureLog, const QString& otherFailure);
    void updateFromCapture();
    void transcribe(std::function<Task<QString>(VoiceTranscriptionStrategy&)> run);
    void dismiss();
    void resizePanel();

    AudioCaptureService& m_capture;
    VoiceTranscriptionService& m_transcription;
    PasteService& m_paste;
    DictationAppTracker& m_appTracker;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    QPointer<ActivationTracker> m_activationTracker;
    VoiceModePanelFactory m_makePanel;
    DimmingWindows* m_dimming;
    std::unique_ptr<MicrophonePermissionService> m_micPermission;
    std::unique_ptr<VoiceModeState> m_state;
    std::unique_ptr<VoiceModePanel> m_panel;
    RepeatingTimer m_captureUpdateTimer;
    // Shared with its transcription task, which may outlive a cancel.
    std::shared_ptr<VoiceTranscriptionStrategy> m_strategy;
    std::shared_ptr<CancellationSource> m_transcriptionTask;
    bool m_isActive = false;
};

} // namespace penwick
