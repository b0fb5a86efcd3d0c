#pragma once

#include "foundation/Scheduler.h"
#include "voice/AudioCaptureError.h"
#include "voice/AudioLevels.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QProperty>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace penwick {

class PrivateFolder;

class AudioEncoder;
class AudioInput;
class SerialWorker;

// Where the recorder stands. Its textual form (for logs) is the case name, and for failed the
// case name followed by the message in parentheses and double quotes.
struct AudioCaptureStatus {
    enum class Kind { idle, recording, failed };
    Kind kind = Kind::idle;
    QString message;

    static AudioCaptureStatus idle() { return {}; }
    static AudioCaptureStatus recording() { return {Kind::recording, {}}; }
    static AudioCaptureStatus failed(QString m) { return {Kind::failed, std::move(m)}; }

    QString description() const;
    bool operator==(const AudioCaptureStatus&) const = default;
};

// One block of a recording: its first frame, its length and its level (AudioLevels).
struct AmplitudeEntry {
    qint64 frameOffset = 0;
    qint64 frameCount = 0;
    float amplitude = 0;
    bool operator==(const AmplitudeEntry&) const = default;
};

// The one microphone recorder of the program. It records the default input into a temporary
// mono AAC file (.m4a, 32 kbit/s, at the input's rate), keeps a per-block amplitude log, publishes
// a level, a peak and a 28-band spectrum for the recording screens, counts the duration against a
// cap, and ends a recording cleanly when the audio devices change. stopCapture() hands the file
// back as bytes; the file never outlives its recording.
//
// Ownership: the front end that starts a recording owns it. A second start while a recording runs
// (or a failed one waits to be cancelled) throws `busy`, so two front ends never share a
// recording; stop and cancel act only for the owner while a recording runs.
//
// Threads: the service lives on the main thread. Input blocks are gathered into 4096-frame blocks
// where the input delivers them; the level and the log entry are computed there, the file is
// encoded on a worker of its own and the spectrum on the serial worker "com.penwick.fft". Results
// carry their recording's generation and are published on the main thread only while that
// recording runs; late results of an earlier recording are dropped.
class AudioCaptureService : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        penwick::AudioCaptureStatus status READ status NOTIFY statusChanged BINDABLE bindableStatus)
    Q_PROPERTY(float amplitude READ amplitude NOTIFY amplitudeChanged BINDABLE bindableAmplitude)
    Q_PROPERTY(float peakAmplitude READ peakAmplitude NOTIFY peakAmplitudeChanged BINDABLE
                   bindablePeakAmplitude)
    Q_PROPERTY(QList<float> fftMagnitudes READ fftMagnitudes NOTIFY fftMagnitudesChanged BINDABLE
                   bindableFftMagnitudes)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged BINDABLE bindableDuration)
    Q_PROPERTY(double maxDuration READ maxDuration WRITE setMaxDuration NOTIFY maxDurationChanged
                   BINDABLE bindableMaxDuration)
    Q_PROPERTY(double recordingSampleRate READ recordingSampleRate NOTIFY recordingSampleRateChanged
                   BINDABLE bindableRecordingSampleRate)
public:
    // Who holds a recording: any address that stays the same for one front end (usually `this`).
    using Owner = const void*;
    using EncoderFactory =
        std::function<std::unique_ptr<AudioEncoder>(const QString& path, int sampleRate)>;

    static constexpr double kTickSeconds = 0.1;
    static constexpr double kDefaultMaxDuration = 60;
    static constexpr int kBitRate = 32000;

    struct Collaborators {
        AudioInput& input;
        Scheduler& mainThread;
        // Makes the file encoder; an AAC file encoder when none is given.
        EncoderFactory makeEncoder = {};
        // Where recordings are written; a private (0700), locked folder of the service's own
        // under the system's temporary directory ("penwick-voice-*") when empty.
        QString temporaryFolder = {};
    };

    explicit AudioCaptureService(Collaborators collaborators, QObject* parent = nullptr);
    ~AudioCaptureService() override;

    AudioCaptureStatus status() const { return m_status; }
    QBindable<AudioCaptureStatus> bindableStatus() { return &m_status; }
    float amplitude() const { return m_amplitude; }
    QBindable<float> bindableAmplitude() { return &m_amplitude; }
    float peakAmplitude() const { return m_peakAmplitude; }
    QBindable<float> bindablePeakAmplitude() { return &m_peakAmplitude; }
    QList<float> fftMagnitudes() const { return m_fftMagnitudes; }
    QBindable<QList<float>> bindableFftMagnitudes() { return &m_fftMagnitudes; }
    double duration() const { return m_duration; }
    QBindable<double> bindableDuration() { return &m_duration; }
    double maxDuration() const { return m_maxDuration; }
    void setMaxDuration(double seconds) { m_maxDuration = seconds; }
    QBindable<double> bindableMaxDuration() { return &m_maxDuration; }
    double recordingSampleRate() const { return m_recordingSampleRate; }
    // The folder recordings are written to; the dictation keeps its chunks beside them.
    const QString& folder() const { return m_folder; }
    QBindable<double> bindableRecordingSampleRate() { return &m_recordingSampleRate; }
    // The amplitude log of the last stopped recording; every write notifies.
    const QList<AmplitudeEntry>& lastAmplitudeLog() const { return m_lastAmplitudeLog; }
    // Called at every duration tick at or past maxDuration until the owner stops or cancels;
    // stop and cancel clear it, so owners set it for every recording.
    void setOnMaxDurationReached(std::function<void()> callback) {
        m_onMaxDurationReached = std::move(callback);
    }
    // Whether the input device has been looked up (by prewarm() or a start).
    bool isPrewarmed() const { return m_prewarmed; }
    // The file being written, while recording.
    const QString& outputPath() const { return m_outputPath; }
    // Frames the running recording has logged so far; 0 when none runs.
    qint64 framesRecorded() const;
    // The owner of the running (or failed) recording.
    Owner owner() const { return m_owner; }

    // Whether the system has a microphone to record from now.
    bool hasInputDevice();
    // Starts recording for `owner`. Throws AudioCaptureError (busy, noInputDevice, formatError,
    // encodingFailed) or the input's AudioError when the stream does not start; a start that fails
    // leaves no file behind.
    void startCapture(Owner owner);
    // Ends `owner`'s recording and returns the complete file. Throws notRecording when nothing
    // runs, busy when another front end owns the recording, encodingFailed when the file could
    // not be written (also after the recording was ended by an encoder failure).
    QByteArray stopCapture(Owner owner);
    // Discards the recording and resets to idle; ignored (with a warning) while another front
    // end's recording runs. Never fails.
    void cancelCapture(Owner owner);
    // Looks the input device up ahead of the first recording; opens no stream.
    void prewarm();

Q_SIGNALS:
    void statusChanged();
    void amplitudeChanged();
    void peakAmplitudeChanged();
    void fftMagnitudesChanged();
    void durationChanged();
    void maxDurationChanged();
    void recordingSampleRateChanged();
    void lastAmplitudeLogChanged();

private:
    struct Recording;

    void deliver(const std::shared_ptr<Recording>& recording, const float* samples,
                 qsizetype frames);
    void processBlock(const std::shared_ptr<Recording>& recording, std::vector<float> block,
                      bool analyse);
    void publishLevels(quint64 generation, float level, const QList<float>& bands);
    void encodingFailed(quint64 generation, const QString& message);
    void scheduleTick();
    void updateDuration();
    void handleDeviceChange();
    // Stops the input and the timer and forgets the file (deleting it).
    void teardownRecording();
    void resetLevels();
    void setStatus(AudioCaptureStatus status) { m_status = std::move(status); }
    QString newRecordingPath() const;

    AudioInput& m_input;
    Scheduler& m_scheduler;
    EncoderFactory m_makeEncoder;
    std::unique_ptr<PrivateFolder> m_ownFolder;
    QString m_folder;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, AudioCaptureStatus, m_status,
                               &AudioCaptureService::statusChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, float, m_amplitude,
                               &AudioCaptureService::amplitudeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, float, m_peakAmplitude,
                               &AudioCaptureService::peakAmplitudeChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, QList<float>, m_fftMagnitudes,
                               &AudioCaptureService::fftMagnitudesChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, double, m_duration,
                               &AudioCaptureService::durationChanged)
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AudioCaptureService, double, m_maxDuration,
                                         kDefaultMaxDuration,
                                         &AudioCaptureService::maxDurationChanged)
    Q_OBJECT_BINDABLE_PROPERTY(AudioCaptureService, double, m_recordingSampleRate,
                               &AudioCaptureService::recordingSampleRateChanged)
    QList<AmplitudeEntry> m_lastAmplitudeLog;
    std::function<void()> m_onMaxDurationReached;
    bool m_prewarmed = false;
    Owner m_owner = nullptr;
    QString m_outputPath;
    std::optional<MonoTime> m_startTime;
    TimerId m_tick = 0;
    quint64 m_generation = 0;
    std::shared_ptr<Recording> m_recording;
    // Set when an encoder failure ended the recording; stop reports it to the owner.
    std::optional<QString> m_encodingFailure;

    // Declared last: destroyed first, so their queued work finishes while the rest still exists.
    std::unique_ptr<SpectrumAnalyzer> m_analyzer;
    std::unique_ptr<SerialWorker> m_fftWorker;
    std::unique_ptr<SerialWorker> m_encodeWorker;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::AudioCaptureStatus)
