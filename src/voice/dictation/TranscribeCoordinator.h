#pragma once

#include "foundation/Scheduler.h"
#include "voice/AudioCaptureService.h"
#include "voice/dictation/ChunkFolder.h"
#include "voice/dictation/DictationAsync.h"
#include "voice/dictation/TranscribeState.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace penwick {

class AIService;
class AnalyticsService;
class MicrophonePermissionService;
class UserDefaults;
class VoiceTranscriptionService;

// Records and transcribes one quick dictation: the AI consent and microphone gates, a recording
// cut into chunks of 300 seconds (at most 900 seconds in all, measured on the monotonic clock),
// each closed chunk trimmed of long silences and transcribed in the background while recording
// goes on, and the chunk texts joined in order when the recording stops. Chunk requests go to
// the AI service one at a time, spaced as the service requires, and share one budget of 30
// seconds of retry waiting. When a chunk still fails, nothing is delivered: the dictation fails
// with its recording kept, and retryTranscription() sends the failed chunks again, until a
// transcript is delivered or the dictation is dismissed.
//
// One coordinator serves one showing of the dictation panel; its owner deactivates it before
// dropping it (the destructor deactivates too). Main thread only; every callback, timer and task
// it hands out holds it weakly.
class TranscribeCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaxRecordingDuration = 900;
    static constexpr double kChunkDuration = 300;
    static constexpr double kChunkRecorderCap = 305;
    static constexpr double kMirrorInterval = 0.05;
    static constexpr float kSpeechThreshold = 0.05F;
    static constexpr float kTrimThreshold = 0.025F;
    static constexpr double kTrimMinSilence = 1.5;
    static constexpr double kTrimPadding = 0.4;
    static constexpr double kRetryBudget = 30;
    static constexpr qsizetype kClipboardLimit = 50000;
    static inline const QString kNoSpeechMessage =
        QStringLiteral("No speech was detected. Please try again.");
    static inline const QString kFailureMessage =
        QStringLiteral("Transcription failed. Please try again.");

    struct Collaborators {
        AIService& aiService;
        AudioCaptureService& audioCaptureService;
        VoiceTranscriptionService& transcriptionService;
        Scheduler& mainThread;
        UserDefaults& defaults;
        // Where chunk files go; the per-user folder when empty.
        QString chunkFolder = {};
    };

    explicit TranscribeCoordinator(Collaborators collaborators, QObject* parent = nullptr);
    ~TranscribeCoordinator() override;

    AnalyticsService* analyticsService = nullptr;
    bool autoCopyOnStopped = false;
    std::function<void(const QString&)> onResult;
    std::function<void()> onDismiss;

    void activate(TranscribeState* state);
    void deactivate();
    bool isDeactivated() const { return m_isDeactivated; }
    bool isReplyMode() const;

    void stop(PWDictationStopMethod method);
    void cancel(PWDictationDismissMethod method);
    void copy();
    // Sends the chunks whose transcription failed again and finishes the dictation with them;
    // nothing when no recording is kept.
    void retryTranscription();
    bool hasKeptRecording() const { return !m_keptChunks.isEmpty(); }

    // What the tests and the owner read.
    int currentChunkIndex() const { return m_currentChunkIndex; }
    int finalChunkCount() const { return m_finalChunkCount; }
    qint64 finalDurationMs() const { return m_finalDurationMs; }
    const QList<QString>& chunkFiles() const { return m_chunkFiles; }
    const QString& sessionId() const { return m_sessionId; }
    double totalRetryDelay() const { return m_totalRetryDelay; }
    void setTotalRetryDelay(double value) { m_totalRetryDelay = value; }
    // Recorded time of the whole run so far, on the monotonic clock.
    double totalElapsed() const;
    const QMap<int, QString>& chunkTranscriptions() const { return m_chunkTranscriptions; }

    // The retry loop of one chunk, exposed for tests: the service's text, or the error that ended
    // the attempts.
    Task<QString> transcribeWithRetry(QByteArray audio, int index, bool replyMode,
                                      CancellationToken token);

    // The phase a cancel reports for a panel status.
    static QString analyticsPhase(const std::optional<TranscribeStatus>& status);

private:
    struct ChunkJob;
    // A chunk's recording, kept while its transcription has failed.
    struct KeptChunk {
        QByteArray audio;
        QList<AmplitudeEntry> amplitudeLog;
        double sampleRate = 0;
    };

    void checkPermissionAndStart(TranscribeState* state);
    void startRecording(TranscribeState* state);
    void rotateChunk();
    void rotationTick();
    void captureTick();
    QString saveChunk(const QByteArray& bytes, int index);
    void removeChunkFiles();
    void launchChunk(QByteArray audio, QList<AmplitudeEntry> log, double sampleRate, int index);
    Task<void> runChunk(std::shared_ptr<ChunkJob> job, QByteArray audio, QList<AmplitudeEntry> log,
                        double sampleRate, int index);
    void launchFinalTask(const QString& mode);
    Task<void> finishTranscription(QString modeName, CancellationToken token);
    Task<QString> assembleTranscript(CancellationToken token);
    void cancelTranscriptionTasks();
    QString modeName() const;
    qint64 msSinceSessionStart() const;
    bool isRecording() const;

    AIService& m_ai;
    AudioCaptureService& m_capture;
    VoiceTranscriptionService& m_transcription;
    Scheduler& m_scheduler;
    UserDefaults& m_defaults;
    ChunkFolder m_folder;
    std::unique_ptr<MicrophonePermissionService> m_micPermission;
    RequestLane m_lane;
    RepeatingTimer m_captureTimer;
    RepeatingTimer m_rotationTimer;
    QPointer<TranscribeState> m_state;
    bool m_isDeactivated = false;
    QString m_sessionId;
    int m_currentChunkIndex = 0;
    double m_previousChunksElapsed = 0;
    std::optional<MonoTime> m_chunkStartedAt;
    QList<QString> m_chunkFiles;
    int m_finalChunkCount = 0;
    qint64 m_finalDurationMs = 0;
    MonoTime m_sessionStart;
    QMap<int, QString> m_chunkTranscriptions;
    // Chunks with speech whose transcription failed, with their recordings for a retry.
    QSet<int> m_failedChunks;
    QMap<int, KeptChunk> m_keptChunks;
    std::vector<std::shared_ptr<ChunkJob>> m_chunkJobs;
    std::shared_ptr<CancellationSource> m_finalTask;
    bool m_anySpeechDetected = false;
    double m_totalRetryDelay = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace penwick
