#include "voice/dictation/TranscribeCoordinator.h"
#include "foundation/Graphemes.h"

#include "ai/AIService.h"
#include "foundation/RandomUuid.h"
#include "foundation/UserDefaults.h"
#include "logging/AnalyticsEvent.h"
#include "logging/AnalyticsService.h"
#include "logging/Log.h"
#include "settings/Preferences.h"
#include "voice/MicrophonePermissionService.h"
#include "voice/SilenceTrimmer.h"
#include "voice/VoiceTranscriptionError.h"
#include "voice/VoiceTranscriptionService.h"

#include <QDir>
#include <QFile>
#include <QTextBoundaryFinder>

#include <array>
#include <cmath>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;
const QString kNoMicrophone =
    QStringLiteral("No microphone found. Please connect a microphone and try again.");
constexpr std::array<double, 3> kRetryDelays = {1, 2, 4};

QString describe(const std::exception& error) {
    return LogError(error).description();
}

// Only the bare marker, in any case and with blanks around it, means the chunk held no speech:
// a sentence that merely mentions it is speech.
bool isNoSpeechMarker(const QString& text) {
    return text.trimmed().compare(QLatin1String("no speech detected"), Qt::CaseInsensitive) == 0;
}

} // namespace

struct TranscribeCoordinator::ChunkJob {
    explicit ChunkJob(Scheduler& scheduler) : done(scheduler) {}
    CancellationSource cancel;
    Completion done;
    bool finished = false;
};

TranscribeCoordinator::TranscribeCoordinator(Collaborators c, QObject* parent)
    : QObject(parent), m_ai(c.aiService), m_capture(c.audioCaptureService),
      m_transcription(c.transcriptionService), m_scheduler(c.mainThread), m_defaults(c.defaults),
      m_folder(c.chunkFolder), m_micPermission(std::make_unique<MicrophonePermissionService>()),
      m_lane(c.mainThread, AIService::kRateLimitInterval,
             [ai = QPointer<AIService>(&c.aiService)]() -> std::optional<MonoTime> {
                 return ai ? ai->lastRequestTime() : std::nullopt;
             }),
      m_captureTimer(c.mainThread), m_rotationTimer(c.mainThread),
      m_sessionId(randomUuid().toString(QUuid::WithoutBraces).toUpper()),
      m_sessionStart(c.mainThread.now()) {
    m_micPermission->refreshStatus();
}

TranscribeCoordinator::~TranscribeCoordinator() {
    deactivate();
    *m_alive = false;
}

QString TranscribeCoordinator::modeName() const {
    return m_state ? analyticsName(m_state->mode()) : QStringLiteral("as_spoken");
}

qint64 TranscribeCoordinator::msSinceSessionStart() const {
    return qint64(
        std::chrono::duration<double, std::milli>(m_scheduler.now() - m_sessionStart).count());
}

bool TranscribeCoordinator::isRecording() const {
    return m_capture.status().kind == AudioCaptureStatus::Kind::recording &&
           m_capture.owner() == this;
}

bool TranscribeCoordinator::isReplyMode() const {
    return m_state && m_state->mode() == PWTranscriptionMode::reply;
}

double TranscribeCoordinator::totalElapsed() const {
    double total = m_previousChunksElapsed;
    if (m_chunkStartedAt)
        total += std::chrono::duration<double>(m_scheduler.now() - *m_chunkStartedAt).count();
    return total;
}

// --- Activation and the gates -------------------------------------------------------------

void TranscribeCoordinator::activate(TranscribeState* state) {
    m_state = state;
    m_totalRetryDelay = 0;
    m_sessionStart = m_scheduler.now();
    m_defaults.setValue(kHasUsedVoiceDictationKey, true);
    Log::info(kCategory, QStringLiteral("TranscribeCoordinator: activating"));
    if (!state)
        return;
    QPointer<TranscribeCoordinator> self(this);
    state->setOnStop([self](PWDictationStopMethod method) {
        if (self)
            self->stop(method);
    });
    state->setOnCancel([self](PWDictationDismissMethod method) {
        if (self)
            self->cancel(method);
    });
    // Said before anything is recorded: nothing the user says could become text.
    if (const QString problem = m_ai.audioProblem(); !problem.isEmpty()) {
        Log::warning(
            kCategory, QStringLiteral("Dictation refused — nothing can transcribe audio"),
            {{QStringLiteral("backend"), m_ai.templateModel() ? m_ai.templateModel()->backendName()
                                                              : QStringLiteral("none")}});
        state->setStatus(TranscribeStatus::failed(problem));
        return;
    }
    // Before the consent too: agreeing to send audio means nothing with nothing to record.
    if (!m_capture.hasInputDevice()) {
        Log::warning(kCategory, QStringLiteral("Dictation refused — no microphone"));
        state->setStatus(TranscribeStatus::failed(kNoMicrophone));
        return;
    }
    if (!m_ai.hasAcceptedAIConsent()) {
        QPointer<TranscribeState> weakState(state);
        state->setOnAcceptAIConsent([self, weakState] {
            if (!self || !weakState)
                return;
            self->m_ai.acceptConsent();
            self->checkPermissionAndStart(weakState);
        });
        state->setOnDeclineConsent([self] {
            if (self)
                self->cancel(PWDictationDismissMethod::consentDeclined);
        });
        state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::aiConsentRequired));
        return;
    }
    checkPermissionAndStart(state);
}

void TranscribeCoordinator::checkPermissionAndStart(TranscribeState* state) {
    m_micPermission->refreshStatus();
    const auto permission = [](const char* name) { return QString::fromLatin1(name); };
    switch (m_micPermission->status()) {
    case MicrophonePermissionService::Status::authorized:
        state->resetForRecording();
        startRecording(state);
        return;
    case MicrophonePermissionService::Status::notDetermined: {
        Log::info(kCategory,
                  QStringLiteral("Mic permission not determined — prompting system dialog"));
        state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::permissionRequired));
        if (analyticsService) {
            analyticsService->track(analytics::permissionPromptShown{permission("microphone"),
                                                                     permission("dictation")});
            analyticsService->track(analytics::permissionRequested{
                permission("microphone"), permission("dictation"), permission("system_dialog")});
        }
        QPointer<TranscribeCoordinator> self(this);
        spawn([self]() -> Task<void> {
            if (!self)
                co_return;
            const bool granted = co_await self->m_micPermission->requestAccessGranted();
            if (!self)
                co_return;
            if (granted) {
                if (self->analyticsService)
                    self->analyticsService->track(analytics::permissionGranted{
                        QStringLiteral("microphone"), QStringLiteral("dictation"), false});
                if (self->m_state) {
                    self->m_state->resetForRecording();
                    self->startRecording(self->m_state);
                }
            } else {
                if (self->analyticsService)
                    self->analyticsService->track(analytics::permissionDenied{
                        QStringLiteral("microphone"), QStringLiteral("dictation")});
                if (self->m_state)
                    Log::info(kCategory, QStringLiteral("Mic permission denied after prompt — "
                                                        "showing permission UI"));
            }
        });
        return;
    }
    case MicrophonePermissionService::Status::denied:
        Log::info(kCategory, QStringLiteral("Mic permission denied — showing permission UI"));
        state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::permissionRequired));
        if (analyticsService)
            analyticsService->track(analytics::permissionPromptShown{permission("microphone"),
                                                                     permission("dictation")});
        return;
    }
}

// --- Recording in chunks ------------------------------------------------------------------

void TranscribeCoordinator::startRecording(TranscribeState* state) {
    m_sessionId = randomUuid().toString(QUuid::WithoutBraces).toUpper();
    m_currentChunkIndex = 0;
    m_previousChunksElapsed = 0;
    m_chunkStartedAt.reset();
    m_chunkFiles.clear();
    m_chunkTranscriptions.clear();
    m_failedChunks.clear();
    m_keptChunks.clear();
    m_finalChunkCount = 0;
    m_finalDurationMs = 0;
    m_anySpeechDetected = false;

    QPointer<TranscribeCoordinator> self(this);
    m_capture.setMaxDuration(kChunkRecorderCap);
    m_capture.setOnMaxDurationReached([self] {
        Log::info(kCategory, QStringLiteral("Chunk max duration reached — rotating"));
        if (self)
            self->rotateChunk();
    });
    try {
        m_capture.startCapture(this);
    } catch (const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed to start audio capture"), LogError(error),
                   {{QStringLiteral("error"), describe(error)}});
        const auto* captureError = dynamic_cast<const AudioCaptureError*>(&error);
        const bool noMicrophone =
            captureError && (captureError->kind() == AudioCaptureError::Kind::noInputDevice ||
                             captureError->kind() == AudioCaptureError::Kind::formatError);
        if (analyticsService)
            analyticsService->track(analytics::dictationFailed{
                state ? analyticsName(state->mode()) : QStringLiteral("as_spoken"),
                QStringLiteral("recording"),
                captureError ? QStringLiteral("AudioCaptureError") : QStringLiteral("AudioError"),
                msSinceSessionStart()});
        if (state)
            state->setStatus(TranscribeStatus::failed(
                noMicrophone ? kNoMicrophone
                             : QStringLiteral("Could not start recording. Please try again.")));
        return;
    }
    m_chunkStartedAt = m_scheduler.now();

    QPointer<TranscribeState> weakState(state);
    m_captureTimer.start(kMirrorInterval, [self] {
        if (self)
            self->captureTick();
    });
    m_rotationTimer.start(kChunkDuration, [self] {
        if (self)
            self->rotationTick();
    });
    if (analyticsService)
        analyticsService->track(analytics::dictationRecordingStarted{
            state ? analyticsName(state->mode()) : QStringLiteral("as_spoken"), false,
            PWSupportedLanguage::systemDefault().id});
    Log::info(kCategory, QStringLiteral("Transcribe recording started"),
              {{QStringLiteral("sessionId"), m_sessionId},
               {QStringLiteral("maxDuration"), QStringLiteral("900s")},
               {QStringLiteral("chunkDuration"), QStringLiteral("300s")}});
}

void TranscribeCoordinator::captureTick() {
    if (!m_state) {
        m_captureTimer.stop();
        return;
    }
    if (!isRecording())
        return;
    m_state->setAmplitude(m_capture.amplitude());
    m_state->setTotalDuration(totalElapsed());
}

void TranscribeCoordinator::rotationTick() {
    if (totalElapsed() + 1e-6 >= kMaxRecordingDuration) {
        Log::info(kCategory, QStringLiteral("Max total duration reached via rotation timer"));
        stop(PWDictationStopMethod::maxDuration);
        return;
    }
    rotateChunk();
}

QString TranscribeCoordinator::saveChunk(const QByteArray& bytes, int index) {
    const std::optional<QString> folder = m_folder.prepare();
    const QString name = ChunkFolder::fileName(m_sessionId, index);
    if (!folder) {
        Log::error(kCategory,
                   QStringLiteral("Failed to save chunk ") + QString::number(index) +
                       QStringLiteral(" to disk"),
                   {{QStringLiteral("error"), QStringLiteral("The chunk folder cannot be used")}});
        return {};
    }
    const QString path = *folder + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        Log::error(kCategory,
                   QStringLiteral("Failed to save chunk ") + QString::number(index) +
                       QStringLiteral(" to disk"),
                   {{QStringLiteral("error"), file.errorString()}});
        file.close();
        QFile::remove(path);
        return {};
    }
    file.close();
    Log::debug(
        kCategory,
        QStringLiteral("Chunk ") + QString::number(index) + QStringLiteral(" saved to disk"),
        {{QStringLiteral("bytes"), QString::number(bytes.size())}, {QStringLiteral("path"), name}});
    return path;
}

void TranscribeCoordinator::rotateChunk() {
    if (!isRecording())
        return;
    const int index = m_currentChunkIndex;
    const bool hadSpeech = m_capture.peakAmplitude() > kSpeechThreshold;
    if (hadSpeech)
        m_anySpeechDetected = true;
    Log::info(kCategory, QStringLiteral("Rotating chunk"),
              {{QStringLiteral("chunkIndex"), QString::number(index)},
               {QStringLiteral("hadSpeech"),
                hadSpeech ? QStringLiteral("true") : QStringLiteral("false")}});
    m_previousChunksElapsed = totalElapsed();
    m_chunkStartedAt.reset();
    QPointer<TranscribeCoordinator> self(this);
    const auto failed = [&](const std::exception& error) {
        Log::error(kCategory, QStringLiteral("Failed during chunk rotation"), LogError(error),
                   {{QStringLiteral("error"), describe(error)}});
        stop(PWDictationStopMethod::maxDuration);
    };
    QByteArray bytes;
    try {
        bytes = m_capture.stopCapture(this);
    } catch (const std::exception& error) {
        failed(error);
        return;
    }
    const QString file = saveChunk(bytes, index);
    if (!file.isEmpty())
        m_chunkFiles.append(file);
    if (!hadSpeech) {
        m_chunkTranscriptions.insert(index, QString());
        Log::info(kCategory, QStringLiteral("Chunk ") + QString::number(index) +
                                 QStringLiteral(" had no speech — skipping transcription"));
    } else {
        launchChunk(bytes, m_capture.lastAmplitudeLog(), m_capture.recordingSampleRate(), index);
    }
    if (m_previousChunksElapsed + 1e-6 >= kMaxRecordingDuration) {
        Log::info(kCategory, QStringLiteral("Max total duration reached — stopping recording"));
        stop(PWDictationStopMethod::maxDuration);
        return;
    }
    ++m_currentChunkIndex;
    m_capture.setMaxDuration(kChunkRecorderCap);
    m_capture.setOnMaxDurationReached([self] {
        Log::info(kCategory, QStringLiteral("Chunk max duration reached — rotating"));
        if (self)
            self->rotateChunk();
    });
    try {
        m_capture.startCapture(this);
    } catch (const std::exception& error) {
        // No chunk opened: the run ends with the chunks closed so far.
        --m_currentChunkIndex;
        failed(error);
        return;
    }
    m_chunkStartedAt = m_scheduler.now();
    Log::info(kCategory,
              QStringLiteral("Started recording chunk ") + QString::number(m_currentChunkIndex));
}

void TranscribeCoordinator::removeChunkFiles() {
    for (const QString& file : std::exchange(m_chunkFiles, {}))
        QFile::remove(file);
    m_folder.removeIfEmpty();
}

// --- Stop, cancel, copy, deactivate -------------------------------------------------------

void TranscribeCoordinator::stop(PWDictationStopMethod method) {
    const bool recording = isRecording();
    const bool anyChunkClosed =
        m_currentChunkIndex > 0 || !m_chunkTranscriptions.isEmpty() || !m_chunkJobs.empty();
    if (!recording && !anyChunkClosed) {
        Log::warning(kCategory, QStringLiteral("Stop pressed but not recording and no chunks — "
                                               "dismissing to unblock caller"));
        if (auto f = onDismiss)
            f();
        return;
    }
    m_finalDurationMs = qint64(std::floor(totalElapsed() * 1000.0 + 1e-6));
    m_finalChunkCount = m_currentChunkIndex + 1;
    const QString mode = modeName();
    Log::info(kCategory, QStringLiteral("Stopping transcribe recording"),
              {{QStringLiteral("chunks"), QString::number(m_finalChunkCount)},
               {QStringLiteral("totalElapsed"),
                QString::number(m_finalDurationMs / 1000) + QStringLiteral("s")},
               {QStringLiteral("stopMethod"), rawValue(method)}});
    m_captureTimer.stop();
    m_rotationTimer.stop();
    m_chunkStartedAt.reset();
    m_previousChunksElapsed = double(m_finalDurationMs) / 1000.0;
    const int index = m_currentChunkIndex;

    bool finalHadSpeech = false;
    std::optional<QByteArray> finalAudio;
    QList<AmplitudeEntry> amplitudeLog;
    double sampleRate = 0;
    if (recording) {
        finalHadSpeech = m_capture.peakAmplitude() > kSpeechThreshold;
        if (finalHadSpeech)
            m_anySpeechDetected = true;
        try {
            finalAudio = m_capture.stopCapture(this);
            amplitudeLog = m_capture.lastAmplitudeLog();
            sampleRate = m_capture.recordingSampleRate();
        } catch (const std::exception& error) {
            Log::error(kCategory, QStringLiteral("Failed to stop final chunk capture"),
                       LogError(error), {{QStringLiteral("error"), describe(error)}});
        }
    }
    const bool speechDetected = finalHadSpeech || m_anySpeechDetected;
    if (analyticsService)
        analyticsService->track(analytics::dictationRecordingStopped{
            m_finalDurationMs, m_finalChunkCount, rawValue(method), speechDetected, mode});
    if (!speechDetected) {
        if (analyticsService)
            analyticsService->track(analytics::dictationFailed{mode, QStringLiteral("recording"),
                                                               QStringLiteral("no_speech"),
                                                               msSinceSessionStart()});
        if (m_state)
            m_state->setStatus(TranscribeStatus::failed(kNoSpeechMessage));
        return;
    }
    if (m_state)
        m_state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::transcribing));
    if (finalAudio) {
        const QString file = saveChunk(*finalAudio, index);
        if (!file.isEmpty())
            m_chunkFiles.append(file);
        if (finalHadSpeech)
            launchChunk(*finalAudio, amplitudeLog, sampleRate, index);
        else
            m_chunkTranscriptions.insert(index, QString());
    }
    launchFinalTask(mode);
}

void TranscribeCoordinator::launchFinalTask(const QString& mode) {
    if (m_finalTask)
        m_finalTask->cancel();
    m_finalTask = std::make_shared<CancellationSource>();
    QPointer<TranscribeCoordinator> self(this);
    auto token = m_finalTask->token();
    auto run = [self, mode, token]() -> Task<void> {
        if (!self)
            co_return;
        co_await self->finishTranscription(mode, token);
    };
    spawn(std::move(run));
}

void TranscribeCoordinator::retryTranscription() {
    if (m_keptChunks.isEmpty() || !m_state ||
        !m_state->status().is(TranscribeStatus::Kind::failed)) {
        Log::warning(kCategory, QStringLiteral("Transcription retry skipped — no kept recording"));
        return;
    }
    Log::info(kCategory, QStringLiteral("Retrying transcription of the kept recording"),
              {{QStringLiteral("chunks"), QString::number(m_keptChunks.size())}});
    // The user asked again: the retries of this attempt get a budget of their own.
    m_totalRetryDelay = 0;
    std::erase_if(m_chunkJobs, [](const std::shared_ptr<ChunkJob>& job) { return job->finished; });
    m_state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::transcribing));
    const QMap<int, KeptChunk> kept = m_keptChunks;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        m_failedChunks.remove(it.key());
        m_chunkTranscriptions.remove(it.key());
        launchChunk(it->audio, it->amplitudeLog, it->sampleRate, it.key());
    }
    launchFinalTask(modeName());
}

void TranscribeCoordinator::cancel(PWDictationDismissMethod method) {
    Log::info(kCategory, QStringLiteral("Transcribe tool cancelled"),
              {{QStringLiteral("method"), rawValue(method)}});
    if (analyticsService)
        analyticsService->track(analytics::dictationCancelled{
            modeName(), analyticsPhase(m_state ? std::optional(m_state->status()) : std::nullopt),
            rawValue(method), msSinceSessionStart()});
    deactivate();
    if (auto f = onDismiss)
        f();
}

void TranscribeCoordinator::copy() {
    if (!m_state || !m_state->status().is(TranscribeStatus::Kind::stopped)) {
        Log::warning(kCategory, QStringLiteral("Copy skipped — no stopped text"));
        return;
    }
    QString transcript = m_state->status().text;
    const int count = graphemeCount(transcript);
    if (count > kClipboardLimit) {
        transcript = firstGraphemes(transcript, int(kClipboardLimit));
        Log::warning(kCategory, QStringLiteral("Transcription truncated for clipboard"),
                     {{QStringLiteral("original"), QString::number(count)},
                      {QStringLiteral("limit"), QStringLiteral("50000")}});
    }
    Log::info(kCategory, QStringLiteral("Copying transcription result"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))}});
    m_state->setStatus(TranscribeStatus::of(TranscribeStatus::Kind::copied));
    if (auto f = onResult)
        f(transcript);
    QPointer<TranscribeCoordinator> self(this);
    m_scheduler.postAfter(seconds(1.5), [self] {
        if (self && self->m_state && self->m_state->status().is(TranscribeStatus::Kind::copied))
            self->deactivate();
    });
}

void TranscribeCoordinator::cancelTranscriptionTasks() {
    for (const auto& job : std::exchange(m_chunkJobs, {}))
        job->cancel.cancel();
    if (m_finalTask) {
        m_finalTask->cancel();
        m_finalTask.reset();
    }
    m_chunkTranscriptions.clear();
}

void TranscribeCoordinator::deactivate() {
    if (m_isDeactivated)
        return;
    m_isDeactivated = true;
    Log::info(kCategory, QStringLiteral("TranscribeCoordinator: deactivating"));
    m_captureTimer.stop();
    m_rotationTimer.stop();
    cancelTranscriptionTasks();
    if (m_capture.owner() == this)
        m_capture.cancelCapture(this);
    removeChunkFiles();
    m_keptChunks.clear();
    m_state = nullptr;
}

QString TranscribeCoordinator::analyticsPhase(const std::optional<TranscribeStatus>& status) {
    if (!status)
        return QStringLiteral("unknown");
    using K = TranscribeStatus::Kind;
    switch (status->kind) {
    case K::recording:
        return QStringLiteral("recording");
    case K::transcribing:
        return QStringLiteral("transcribing");
    case K::retrieving:
    case K::composing:
        return QStringLiteral("composing");
    case K::aiConsentRequired:
        return QStringLiteral("consent_gate");
    case K::permissionRequired:
        return QStringLiteral("permission_gate");
    case K::failed:
        return QStringLiteral("failed");
    case K::stopped:
    case K::copied:
        return QStringLiteral("result");
    }
    return QStringLiteral("unknown");
}

// --- Chunk transcription ------------------------------------------------------------------

void TranscribeCoordinator::launchChunk(QByteArray audio, QList<AmplitudeEntry> log,
                                        double sampleRate, int index) {
    auto job = std::make_shared<ChunkJob>(m_scheduler);
    m_chunkJobs.push_back(job);
    QPointer<TranscribeCoordinator> self(this);
    auto run = [self, job, audio, log, sampleRate, index]() -> Task<void> {
        if (!self) {
            job->done.complete();
            co_return;
        }
        co_await self->runChunk(job, audio, log, sampleRate, index);
    };
    spawn(std::move(run));
}

Task<void> TranscribeCoordinator::runChunk(std::shared_ptr<ChunkJob> job, QByteArray audio,
                                           QList<AmplitudeEntry> amplitudeLog, double sampleRate,
                                           int index) {
    struct Finish {
        std::shared_ptr<ChunkJob> job;
        ~Finish() {
            job->finished = true;
            job->done.complete();
        }
    } finish{job};
    const std::shared_ptr<bool> alive = m_alive;
    const CancellationToken token = job->cancel.token();
    const QString prefix = QStringLiteral("Chunk ") + QString::number(index);

    QByteArray toSend = audio;
    try {
        const SilenceTrimmer::Result trimmed = SilenceTrimmer::trim(
            audio, amplitudeLog, sampleRate, kTrimThreshold, kTrimMinSilence, kTrimPadding);
        toSend = trimmed.data;
        const double removed = double(trimmed.originalFrames - trimmed.trimmedFrames) /
                               double(std::max<qint64>(trimmed.originalFrames, 1)) * 100.0;
        Log::info(kCategory, prefix + QStringLiteral(" silence trimmed"),
                  {{QStringLiteral("originalFrames"), QString::number(trimmed.originalFrames)},
                   {QStringLiteral("trimmedFrames"), QString::number(trimmed.trimmedFrames)},
                   {QStringLiteral("removedPct"), QString::asprintf("%.0f%%", removed)},
                   {QStringLiteral("processingMs"),
                    QString::asprintf("%.0f", trimmed.processingTime * 1000.0)}});
    } catch (const std::exception& error) {
        Log::warning(kCategory, prefix + QStringLiteral(" silence trim failed — using original"),
                     {{QStringLiteral("error"), describe(error)}});
        toSend = audio;
    }

    std::exception_ptr failure;
    QString text;
    try {
        token.throwIfCancelled();
        text = co_await transcribeWithRetry(toSend, index, isReplyMode(), token);
        if (!*alive)
            co_return;
        token.throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            Log::info(kCategory, prefix + QStringLiteral(" transcription cancelled"));
        } catch (const std::exception& error) {
            Log::error(kCategory, prefix + QStringLiteral(" transcription failed after retries"),
                       LogError(error), {{QStringLiteral("error"), describe(error)}});
            m_chunkTranscriptions.insert(index, QString());
            m_failedChunks.insert(index);
            // Kept until the dictation delivers a transcript or is dismissed.
            m_keptChunks.insert(index, KeptChunk{audio, amplitudeLog, sampleRate});
        }
        co_return;
    }
    m_keptChunks.remove(index);
    if (isNoSpeechMarker(text)) {
        m_chunkTranscriptions.insert(index, QString());
        Log::info(kCategory, prefix + QStringLiteral(" transcription returned no-speech"));
    } else {
        m_chunkTranscriptions.insert(index, text);
        Log::info(kCategory, prefix + QStringLiteral(" transcription completed"),
                  {{QStringLiteral("chars"), QString::number(graphemeCount(text))}});
    }
}

Task<QString> TranscribeCoordinator::transcribeWithRetry(QByteArray audio, int index,
                                                         bool replyMode, CancellationToken token) {
    const std::shared_ptr<bool> alive = m_alive;
    const QString prefix = QStringLiteral("Chunk ") + QString::number(index);
    int attempt = 0;
    for (;;) {
        std::exception_ptr failure;
        try {
            token.throwIfCancelled();
            // One request at a time, spaced as the AI service requires.
            std::unique_ptr<RequestLane::Turn> turn = co_await m_lane.enter(token);
            if (!*alive)
                throw CancelledError();
            QString text = co_await m_transcription.transcribe(audio, replyMode);
            if (!*alive)
                throw CancelledError();
            if (attempt > 0)
                Log::info(kCategory, prefix + QStringLiteral(" transcription succeeded on retry"),
                          {{QStringLiteral("attempt"), QString::number(attempt + 1)}});
            co_return text;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive)
            std::rethrow_exception(failure);
        QString message;
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            throw;
        } catch (const VoiceTranscriptionError& error) {
            using K = VoiceTranscriptionError::Kind;
            if (error.kind() == K::featureDisabled || error.kind() == K::consentRequired ||
                error.kind() == K::styleUnavailable)
                throw;
            message = error.userMessage();
        } catch (const std::exception& error) {
            message = describe(error);
        }
        if (attempt >= int(kRetryDelays.size()))
            std::rethrow_exception(failure);
        const double delay = kRetryDelays[std::size_t(attempt)];
        if (m_totalRetryDelay + delay > kRetryBudget) {
            Log::warning(
                kCategory, prefix + QStringLiteral(" retry budget exhausted"),
                {{QStringLiteral("totalRetryDelay"), QString::asprintf("%.0f", m_totalRetryDelay)},
                 {QStringLiteral("budget"), QStringLiteral("30.0")}});
            std::rethrow_exception(failure);
        }
        m_totalRetryDelay += delay;
        Log::info(kCategory,
                  prefix + QStringLiteral(" retrying in ") + QString::number(int(delay)) +
                      QStringLiteral("s"),
                  {{QStringLiteral("attempt"), QString::number(attempt + 2)},
                   {QStringLiteral("error"), message}});
        co_await m_scheduler.sleep(seconds(delay), token);
        if (!*alive)
            throw CancelledError();
        ++attempt;
    }
}

// --- Completion ---------------------------------------------------------------------------

Task<QString> TranscribeCoordinator::assembleTranscript(CancellationToken token) {
    const std::shared_ptr<bool> alive = m_alive;
    const std::vector<std::shared_ptr<ChunkJob>> jobs = m_chunkJobs;
    for (const auto& job : jobs) {
        token.throwIfCancelled();
        co_await job->done.wait(token);
        if (!*alive)
            throw CancelledError();
    }
    QStringList texts;
    for (int i = 0; i <= m_currentChunkIndex; ++i) {
        const QString text = m_chunkTranscriptions.value(i);
        if (!text.isEmpty())
            texts.append(text);
    }
    // A chunk that failed would leave a hole in what the user said: nothing is delivered, and
    // its recording waits for a retry.
    if (!m_failedChunks.isEmpty())
        throw VoiceTranscriptionError::transcriptionFailed(
            m_failedChunks.size() == m_chunkTranscriptions.size()
                ? QStringLiteral("All chunks failed to transcribe.")
                : QStringLiteral("Some chunks failed to transcribe."));
    co_return texts.join(u' ');
}

Task<void> TranscribeCoordinator::finishTranscription(QString mode, CancellationToken token) {
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    QString transcript;
    try {
        transcript = co_await assembleTranscript(token);
        token.throwIfCancelled();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const CancelledError&) {
            Log::info(kCategory, QStringLiteral("Transcription cancelled"));
        } catch (const std::exception& error) {
            Log::error(kCategory, QStringLiteral("Transcription failed"), LogError(error),
                       {{QStringLiteral("error"), describe(error)}});
            if (analyticsService)
                analyticsService->track(analytics::dictationFailed{
                    mode, QStringLiteral("transcription"),
                    QStringLiteral("VoiceTranscriptionError"), msSinceSessionStart()});
            if (m_state) {
                m_state->setHasKeptRecording(hasKeptRecording());
                m_state->setStatus(TranscribeStatus::failed(kFailureMessage));
            }
        }
        co_return;
    }
    if (transcript.trimmed().isEmpty()) {
        if (analyticsService)
            analyticsService->track(
                analytics::dictationFailed{mode, QStringLiteral("transcription"),
                                           QStringLiteral("no_speech"), msSinceSessionStart()});
        if (m_state)
            m_state->setStatus(TranscribeStatus::failed(kNoSpeechMessage));
        co_return;
    }
    const qsizetype files = m_chunkFiles.size();
    removeChunkFiles();
    if (analyticsService)
        analyticsService->track(analytics::dictationTranscribed{
            m_finalDurationMs, graphemeCount(transcript), m_finalChunkCount, mode});
    m_keptChunks.clear();
    if (m_state) {
        m_state->setHasKeptRecording(false);
        m_state->setStatus(TranscribeStatus::stopped(transcript));
    }
    Log::info(kCategory, QStringLiteral("Transcription completed"),
              {{QStringLiteral("chars"), QString::number(graphemeCount(transcript))},
               {QStringLiteral("chunks"), QString::number(files)}});
    if (autoCopyOnStopped)
        copy();
}

} // namespace penwick
