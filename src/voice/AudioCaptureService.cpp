#include "voice/AudioCaptureService.h"

#include "foundation/RandomUuid.h"
#include "foundation/SerialWorker.h"
#include "logging/Log.h"
#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioEncoder.h"
#include "platform/audio/AudioInput.h"
#include "voice/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cmath>
#include <mutex>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;
constexpr int kBlock = AudioLevels::kBlockFrames;

QList<float> zeroBands() {
    return QList<float>(AudioLevels::kBandCount, 0.0F);
}

} // namespace

QString AudioCaptureStatus::description() const {
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::recording:
        return QStringLiteral("recording");
    case Kind::failed:
        break;
    }
    return QStringLiteral("failed(\"%1\")").arg(message);
}

// What one recording shares between the input's thread, the workers and the main thread.
struct AudioCaptureService::Recording {
    quint64 generation = 0;
    float sampleRate = 0;
    // Samples waiting for a whole block; touched only where the input delivers, and by stop once
    // the input has stopped.
    std::vector<float> pending;
    // Used only on the encoding worker.
    std::unique_ptr<AudioEncoder> encoder;
    // Set where the failure happens (the worker, or the input's thread when the worker's queue
    // is full); read by the worker and by stop.
    std::atomic<bool> encoderFailed = false;
    std::mutex errorMutex;
    QString encoderError;

    void fail(const QString& message) {
        std::lock_guard lock(errorMutex);
        if (!encoderFailed.exchange(true)) {
            encoderError = message;
        }
    }
    QString error() {
        std::lock_guard lock(errorMutex);
        return encoderError;
    }

    std::mutex logMutex;
    QList<AmplitudeEntry> log;
    qint64 framesWritten = 0;
};

AudioCaptureService::AudioCaptureService(Collaborators c, QObject* parent)
    : QObject(parent), m_input(c.input), m_scheduler(c.mainThread),
      m_makeEncoder(std::move(c.makeEncoder)), m_folder(std::move(c.temporaryFolder)) {
    m_fftMagnitudes.setValueBypassingBindings(zeroBands());
    if (!m_makeEncoder) {
        m_makeEncoder = [](const QString& path, int rate) -> std::unique_ptr<AudioEncoder> {
            return std::make_unique<AacFileEncoder>(path, rate, kBitRate);
        };
    }
    if (m_folder.isEmpty()) {
        try {
            m_ownFolder = std::make_unique<PrivateFolder>(QStringLiteral("penwick-voice"));
            m_folder = m_ownFolder->path();
        } catch (const std::exception& error) {
            // Every recording then fails to start, saying why.
            Log::error(kCategory, QStringLiteral("Recording folder could not be created"),
                       LogError(error), {{QStringLiteral("error"), LogError(error).description()}});
        }
    }
    m_analyzer = std::make_unique<SpectrumAnalyzer>();
    m_fftWorker = std::make_unique<SerialWorker>(QStringLiteral("com.penwick.fft"), m_scheduler);
    // A long recording's blocks may queue while the disk is slow; about 90 minutes at 48 kHz.
    m_encodeWorker =
        std::make_unique<SerialWorker>(QStringLiteral("com.penwick.voice.encode"), m_scheduler,
                                       SerialWorker::Options{1 << 16, {}});
    std::weak_ptr<int> alive = m_alive;
    m_input.setDeviceChangeHandler([this, alive, &scheduler = m_scheduler] {
        scheduler.post([this, alive] {
            if (alive.lock()) {
                handleDeviceChange();
            }
        });
    });
}

AudioCaptureService::~AudioCaptureService() {
    m_input.setDeviceChangeHandler({});
    if (m_recording) {
        m_input.stop();
    }
    if (m_tick) {
        m_scheduler.cancel(m_tick);
    }
    // The workers finish what is queued before the recording's file goes.
    m_encodeWorker.reset();
    m_fftWorker.reset();
    m_recording.reset();
    if (!m_outputPath.isEmpty()) {
        QFile::remove(m_outputPath);
    }
}

QString AudioCaptureService::newRecordingPath() const {
    return m_folder + u'/' + randomUuid().toString(QUuid::WithoutBraces).toUpper() +
           QStringLiteral(".m4a");
}

bool AudioCaptureService::hasInputDevice() {
    return m_input.hasInputDevice();
}

void AudioCaptureService::startCapture(Owner owner) {
    if (m_status.value().kind != AudioCaptureStatus::Kind::idle) {
        Log::warning(kCategory, QStringLiteral("AudioCaptureService: startCapture called while "
                                               "status=") +
                                    m_status.value().description() + QStringLiteral(" — busy"));
        throw AudioCaptureError::busy();
    }
    m_prewarmed = true;
    if (!m_input.hasInputDevice()) {
        Log::warning(kCategory,
                     QStringLiteral("No audio input device detected — skipping capture"));
        m_owner = owner;
        setStatus(AudioCaptureStatus::failed(QStringLiteral("No audio input device available")));
        throw AudioCaptureError::noInputDevice();
    }
    const int rate = m_input.preferredSampleRate();
    m_recordingSampleRate = double(rate);
    if (rate <= 0) {
        Log::error(kCategory, QStringLiteral("Audio input format invalid"),
                   {{QStringLiteral("sampleRate"), QString::number(double(rate), 'f', 1)},
                    {QStringLiteral("channels"), QStringLiteral("1")}});
        m_owner = owner;
        setStatus(AudioCaptureStatus::failed(QStringLiteral("No audio input device available")));
        throw AudioCaptureError::formatError();
    }

    auto recording = std::make_shared<Recording>();
    recording->generation = ++m_generation;
    recording->sampleRate = float(rate);
    const QString path = newRecordingPath();
    try {
        if (m_folder.isEmpty())
            throw std::runtime_error("no folder for recordings");
        recording->encoder = m_makeEncoder(path, rate);
    } catch (const std::exception& e) {
        QFile::remove(path);
        const QString detail = e.what();
        const QString message = QStringLiteral("Failed to create output file: ") + detail;
        Log::error(kCategory, message);
        m_owner = owner;
        setStatus(AudioCaptureStatus::failed(message));
        throw AudioCaptureError::encodingFailed(message);
    }

    try {
        m_input.start(rate, [this, recording](const float* samples, qsizetype frames) {
            deliver(recording, samples, frames);
        });
    } catch (...) {
        // Nothing of this start may outlive it: the file is closed and deleted.
        recording->encoder.reset();
        QFile::remove(path);
        throw;
    }

    m_recording = std::move(recording);
    m_outputPath = path;
    m_owner = owner;
    m_encodingFailure.reset();
    setStatus(AudioCaptureStatus::recording());
    m_startTime = m_scheduler.now();
    // The previous recording's figure must not stand until the first tick of this one.
    m_duration = 0.0;
    scheduleTick();
    Log::info(kCategory, QStringLiteral("Audio capture started"),
              {{QStringLiteral("sampleRate"), QString::number(rate)},
               {QStringLiteral("channels"), QStringLiteral("1")}});
}

void AudioCaptureService::deliver(const std::shared_ptr<Recording>& recording, const float* samples,
                                  qsizetype frames) {
    auto& pending = recording->pending;
    pending.insert(pending.end(), samples, samples + frames);
    std::size_t used = 0;
    while (pending.size() - used >= std::size_t(kBlock)) {
        std::vector<float> block(pending.begin() + std::ptrdiff_t(used),
                                 pending.begin() + std::ptrdiff_t(used + kBlock));
        used += kBlock;
        processBlock(recording, std::move(block), true);
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
}

void AudioCaptureService::processBlock(const std::shared_ptr<Recording>& recording,
                                       std::vector<float> block, bool analyse) {
    const qsizetype frames = qsizetype(block.size());
    const float level = AudioLevels::measureLevel(block.data(), frames);
    {
        std::lock_guard lock(recording->logMutex);
        recording->log.append({recording->framesWritten, frames, level});
        recording->framesWritten += frames;
    }
    auto samples = std::make_shared<const std::vector<float>>(std::move(block));
    std::weak_ptr<int> alive = m_alive;
    Scheduler& scheduler = m_scheduler;
    try {
        m_encodeWorker->post([recording, samples, alive, this, &scheduler] {
            if (recording->encoderFailed || !recording->encoder) {
                return;
            }
            try {
                recording->encoder->write(samples->data(), qsizetype(samples->size()));
            } catch (const std::exception& e) {
                recording->fail(QString::fromUtf8(e.what()));
                scheduler.post([this, alive, generation = recording->generation,
                                message = recording->error()] {
                    if (alive.lock()) {
                        encodingFailed(generation, message);
                    }
                });
            }
        });
    } catch (const WorkerError& e) {
        // The encoder has fallen too far behind: the file could no longer hold the recording.
        recording->fail(e.message());
        scheduler.post([this, alive, generation = recording->generation, message = e.message()] {
            if (alive.lock()) {
                encodingFailed(generation, message);
            }
        });
    }
    if (!analyse) {
        return;
    }
    const SpectrumAnalyzer* analyzer = m_analyzer.get();
    try {
        m_fftWorker->post([analyzer, samples, level, alive, this, &scheduler,
                           generation = recording->generation, rate = recording->sampleRate] {
            QList<float> bands =
                analyzer->analyze(samples->data(), qsizetype(samples->size()), rate);
            scheduler.post([this, alive, generation, level, bands = std::move(bands)] {
                if (alive.lock()) {
                    publishLevels(generation, level, bands);
                }
            });
        });
    } catch (const WorkerError&) {
        // Only the meters miss a block when the analysis falls behind; the file and log are whole.
    }
}

void AudioCaptureService::publishLevels(quint64 generation, float level,
                                        const QList<float>& bands) {
    if (generation != m_generation ||
        m_status.value().kind != AudioCaptureStatus::Kind::recording) {
        return;
    }
    m_amplitude = level;
    m_fftMagnitudes = bands;
    if (m_peakAmplitude.value() < level) {
        m_peakAmplitude = level;
    }
}

void AudioCaptureService::encodingFailed(quint64 generation, const QString& message) {
    if (generation != m_generation ||
        m_status.value().kind != AudioCaptureStatus::Kind::recording) {
        return;
    }
    Log::error(kCategory, QStringLiteral("Audio encoding failed — recording ended"),
               AudioCaptureError::encodingFailed(message));
    teardownRecording();
    resetLevels();
    m_encodingFailure = message;
    setStatus(AudioCaptureStatus::failed(AudioCaptureError::encodingFailed(message).message()));
}

void AudioCaptureService::scheduleTick() {
    std::weak_ptr<int> alive = m_alive;
    m_tick = m_scheduler.postAfter(seconds(kTickSeconds), [this, alive] {
        if (!alive.lock()) {
            return;
        }
        m_tick = 0;
        scheduleTick();
        updateDuration();
    });
}

void AudioCaptureService::updateDuration() {
    if (!m_startTime) {
        return;
    }
    m_duration = std::chrono::duration<double>(m_scheduler.now() - *m_startTime).count();
    // A small allowance so the tick that lands on the cap counts as reaching it.
    if (m_duration.value() + 1e-9 >= m_maxDuration.value() && m_onMaxDurationReached) {
        // A copy: the callback may stop the recording, which clears it.
        const std::function<void()> callback = m_onMaxDurationReached;
        callback();
    }
}

void AudioCaptureService::teardownRecording() {
    if (m_tick) {
        m_scheduler.cancel(m_tick);
        m_tick = 0;
    }
    m_startTime.reset();
    m_onMaxDurationReached = {};
    m_input.stop();
    if (m_recording) {
        // The worker closes the file once it has written what was queued before.
        m_encodeWorker->post([recording = m_recording] { recording->encoder.reset(); });
        m_encodeWorker->waitUntilIdle();
        m_recording.reset();
    }
    if (!m_outputPath.isEmpty()) {
        QFile::remove(m_outputPath);
        m_outputPath.clear();
    }
}

void AudioCaptureService::resetLevels() {
    m_amplitude = 0.0F;
    m_peakAmplitude = 0.0F;
    m_fftMagnitudes = zeroBands();
}

QByteArray AudioCaptureService::stopCapture(Owner owner) {
    const AudioCaptureStatus status = m_status.value();
    if (status.kind == AudioCaptureStatus::Kind::failed && m_encodingFailure && owner == m_owner) {
        throw AudioCaptureError::encodingFailed(*m_encodingFailure);
    }
    if (status.kind != AudioCaptureStatus::Kind::recording) {
        throw AudioCaptureError::notRecording();
    }
    if (owner != m_owner) {
        Log::warning(kCategory, QStringLiteral("AudioCaptureService: stopCapture by a front end "
                                               "that does not own the recording — ignoring"));
        throw AudioCaptureError::busy();
    }
    if (!m_recording) {
        throw AudioCaptureError::noAudioData();
    }
    if (m_tick) {
        m_scheduler.cancel(m_tick);
        m_tick = 0;
    }
    m_onMaxDurationReached = {};
    m_input.stop();

    const std::shared_ptr<Recording> recording = m_recording;
    if (!recording->pending.empty()) {
        // The last, short block: logged and encoded; too short for the spectrum.
        std::vector<float> rest = std::exchange(recording->pending, {});
        processBlock(recording, std::move(rest), false);
    }
    {
        std::lock_guard lock(recording->logMutex);
        m_lastAmplitudeLog = recording->log;
    }
    Q_EMIT lastAmplitudeLogChanged();

    std::optional<QString> failure =
        m_encodeWorker->runAndWait([recording]() -> std::optional<QString> {
            if (recording->encoderFailed) {
                return recording->error();
            }
            try {
                recording->encoder->finish();
            } catch (const std::exception& e) {
                return QString::fromUtf8(e.what());
            }
            recording->encoder.reset();
            return std::nullopt;
        });
    if (failure) {
        Log::error(kCategory, QStringLiteral("Audio encoding failed — recording ended"),
                   AudioCaptureError::encodingFailed(*failure));
        teardownRecording();
        resetLevels();
        m_encodingFailure = failure;
        setStatus(
            AudioCaptureStatus::failed(AudioCaptureError::encodingFailed(*failure).message()));
        throw AudioCaptureError::encodingFailed(*failure);
    }

    QFile file(m_outputPath);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file stays until the owner cancels; the recording is over either way.
        throw AudioCaptureError::encodingFailed(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(m_outputPath);
    m_outputPath.clear();
    m_recording.reset();
    m_startTime.reset();
    m_owner = nullptr;
    setStatus(AudioCaptureStatus::idle());
    resetLevels();
    Log::info(kCategory, QStringLiteral("Audio capture stopped"),
              {{QStringLiteral("duration"), QString::asprintf("%.1f", m_duration.value())},
               {QStringLiteral("bytes"), QString::number(bytes.size())},
               {QStringLiteral("amplitudeEntries"), QString::number(m_lastAmplitudeLog.size())}});
    return bytes;
}

void AudioCaptureService::cancelCapture(Owner owner) {
    if (m_status.value().kind == AudioCaptureStatus::Kind::recording && owner != m_owner) {
        Log::warning(kCategory, QStringLiteral("AudioCaptureService: cancelCapture by a front end "
                                               "that does not own the recording — ignoring"));
        return;
    }
    teardownRecording();
    resetLevels();
    m_duration = 0.0;
    m_lastAmplitudeLog.clear();
    Q_EMIT lastAmplitudeLogChanged();
    m_encodingFailure.reset();
    m_owner = nullptr;
    setStatus(AudioCaptureStatus::idle());
    Log::info(kCategory, QStringLiteral("Audio capture cancelled"));
}

qint64 AudioCaptureService::framesRecorded() const {
    const std::shared_ptr<Recording> recording = m_recording;
    if (!recording) {
        return 0;
    }
    std::lock_guard lock(recording->logMutex);
    return recording->framesWritten;
}

void AudioCaptureService::prewarm() {
    if (m_prewarmed) {
        return;
    }
    m_input.prewarm();
    m_prewarmed = true;
    Log::debug(kCategory, QStringLiteral("AudioCaptureService: pre-warmed"));
}

void AudioCaptureService::handleDeviceChange() {
    const AudioCaptureStatus status = m_status.value();
    Log::info(kCategory, QStringLiteral("Audio device configuration changed"),
              {{QStringLiteral("status"), status.description()}});
    switch (status.kind) {
    case AudioCaptureStatus::Kind::idle:
        // The next start looks the device up again.
        m_prewarmed = false;
        Log::info(kCategory, QStringLiteral("Device changed while idle — engine reset"));
        break;
    case AudioCaptureStatus::Kind::recording: {
        Log::warning(kCategory,
                     QStringLiteral("Device changed during recording — stopping gracefully"));
        const Owner owner = m_owner;
        cancelCapture(owner);
        m_owner = owner;
        setStatus(
            AudioCaptureStatus::failed(QStringLiteral("Audio device changed. Please try again.")));
        break;
    }
    case AudioCaptureStatus::Kind::failed:
        break;
    }
}

} // namespace penwick
