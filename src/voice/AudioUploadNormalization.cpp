#include "voice/AudioUploadNormalization.h"

#include "foundation/SerialWorker.h"
#include "logging/Log.h"
#include "platform/audio/AacFileEncoder.h"
#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/Resampler.h"
#include "platform/audio/WavFile.h"
#include "voice/PrivateFolder.h"

#include <QFile>

#include <vector>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::voice;

QString describe(AudioUploadNormalizeError::Kind kind) {
    using K = AudioUploadNormalizeError::Kind;
    switch (kind) {
    case K::formatUnavailable:
        return QStringLiteral("Could not build target audio format");
    case K::converterUnavailable:
        return QStringLiteral("Could not initialize audio converter");
    case K::bufferAllocationFailed:
        return QStringLiteral("Could not allocate audio buffer");
    case K::conversionFailed:
        break;
    }
    return QStringLiteral("Audio conversion failed");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        throw AudioError(AudioError::encodeFailed,
                         QStringLiteral("Could not write a temporary file: ") + file.errorString());
    }
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AudioError(AudioError::decodeFailed,
                         QStringLiteral("Could not read a temporary file: ") + file.errorString());
    }
    return file.readAll();
}

Task<QByteArray> runOn(std::shared_ptr<SerialWorker> worker, QByteArray audio,
                       QByteArray (*convert)(const QByteArray&)) {
    // Named, not temporaries: g++ 12 destroys temporaries of an awaited call twice.
    auto work = [audio = std::move(audio), convert] { return convert(audio); };
    Task<QByteArray> running = worker->run(std::move(work));
    QByteArray out = co_await running;
    co_return out;
}

} // namespace

AudioUploadNormalizeError::AudioUploadNormalizeError(Kind kind)
    : Error(QStringLiteral("com.vantu.penwick.AudioUploadNormalizeError"), int(kind),
            describe(kind)),
      m_kind(kind) {}

AudioUploadNormalization::AudioUploadNormalization(Scheduler& mainThread)
    : m_worker(
          std::make_shared<SerialWorker>(QStringLiteral("com.penwick.voice.upload"), mainThread)) {}

AudioUploadNormalization::~AudioUploadNormalization() = default;

Task<QByteArray> AudioUploadNormalization::normalizeForUpload(QByteArray audio) const {
    return runOn(m_worker, std::move(audio), &AudioUploadNormalization::normalizeForUploadNow);
}

AudioUploadNormalizer AudioUploadNormalization::normalizer() const {
    return [worker = m_worker](QByteArray audio) {
        return runOn(worker, std::move(audio), &AudioUploadNormalization::normalizeForUploadNow);
    };
}

AudioUploadNormalizer AudioUploadNormalization::speechConverter() const {
    return [worker = m_worker](QByteArray audio) {
        return runOn(worker, std::move(audio), &AudioUploadNormalization::toSpeechAudioNow);
    };
}

QByteArray AudioUploadNormalization::toSpeechAudioNow(const QByteArray& audio) {
    try {
        const PrivateFolder folder(QStringLiteral("penwick-upload"));
        const QString input = folder.newFile(QStringLiteral("upload-in-"), QStringLiteral(".m4a"));
        writeFile(input, audio);
        AudioFileDecoder source(input);
        // Block by block: a long recording at the device's rate would take far more memory whole.
        Resampler resampler(source.sampleRate(), kSpeechRate);
        std::vector<float> samples;
        std::vector<float> block(kReadFrames);
        for (qint64 n; (n = source.read(block.data(), kReadFrames)) > 0;) {
            const std::vector<float> converted = resampler.process(block.data(), n);
            samples.insert(samples.end(), converted.begin(), converted.end());
        }
        const std::vector<float> tail = resampler.flush();
        samples.insert(samples.end(), tail.begin(), tail.end());
        const QByteArray wav = pcm16WavFileBytes(samples, kSpeechRate);
        Log::info(kCategory, QStringLiteral("Audio converted for speech-to-text"),
                  {{QStringLiteral("sourceSR"), QString::number(source.sampleRate())},
                   {QStringLiteral("sourceBytes"), QString::number(audio.size())},
                   {QStringLiteral("outputBytes"), QString::number(wav.size())}});
        return wav;
    } catch (const std::exception& e) {
        Log::warning(
            kCategory,
            QStringLiteral("Audio conversion for speech-to-text failed — sending original"),
            {{QStringLiteral("bytes"), QString::number(audio.size())},
             {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return audio;
    }
}

QByteArray AudioUploadNormalization::normalizeForUploadNow(const QByteArray& audio) {
    try {
        return normalize(audio);
    } catch (const std::exception& e) {
        Log::warning(kCategory,
                     QStringLiteral("Audio upload normalize failed — uploading original"),
                     {{QStringLiteral("bytes"), QString::number(audio.size())},
                      {QStringLiteral("error"), QString::fromUtf8(e.what())}});
        return audio;
    }
}

QByteArray AudioUploadNormalization::normalize(const QByteArray& audio) {
    const PrivateFolder folder(QStringLiteral("penwick-upload"));
    const QString input = folder.newFile(QStringLiteral("upload-in-"), QStringLiteral(".m4a"));
    writeFile(input, audio);
    AudioFileDecoder source(input);
    const int sourceRate = source.sampleRate();
    if (sourceRate <= kTargetRate) {
        return audio;
    }
    const QString output = folder.newFile(QStringLiteral("upload-out-"), QStringLiteral(".m4a"));
    convert(source, output);
    const QByteArray converted = readFile(output);
    Log::info(kCategory, QStringLiteral("Audio normalized for upload"),
              {{QStringLiteral("sourceSR"), QString::number(sourceRate)},
               {QStringLiteral("targetSR"), QString::number(kTargetRate)},
               {QStringLiteral("sourceBytes"), QString::number(audio.size())},
               {QStringLiteral("outputBytes"), QString::number(converted.size())}});
    return converted;
}

void AudioUploadNormalization::convert(AudioFileDecoder& source, const QString& outputPath) {
    std::unique_ptr<Resampler> resampler;
    try {
        resampler = std::make_unique<Resampler>(source.sampleRate(), kTargetRate);
    } catch (const AudioError&) {
        throw AudioUploadNormalizeError(AudioUploadNormalizeError::Kind::converterUnavailable);
    }
    AacFileEncoder output(outputPath, kTargetRate, AacFileEncoder::kDefaultBitRate);
    std::vector<float> block(kReadFrames);
    try {
        for (;;) {
            const qint64 n = source.read(block.data(), kReadFrames);
            if (n == 0) {
                break;
            }
            const std::vector<float> converted = resampler->process(block.data(), n);
            output.write(converted.data(), qsizetype(converted.size()));
        }
        const std::vector<float> tail = resampler->flush();
        output.write(tail.data(), qsizetype(tail.size()));
    } catch (const AudioError& e) {
        if (e.code() == AudioError::resampleFailed) {
            throw AudioUploadNormalizeError(AudioUploadNormalizeError::Kind::conversionFailed);
        }
        throw;
    }
    output.finish();
}

} // namespace penwick
