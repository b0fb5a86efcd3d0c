#include "platform/audio/GeneratedAudioInput.h"

#include "platform/audio/AudioError.h"
#include "platform/audio/AudioFileDecoder.h"

#include <algorithm>
#include <memory>

namespace penwick {

GeneratedAudioInput::GeneratedAudioInput(int rate, Signal s)
    : sampleRate(rate), signal(s ? std::move(s) : [](qint64, int) { return 0.0F; }) {}

GeneratedAudioInput GeneratedAudioInput::fromFile(const QString& path) {
    AudioFileDecoder decoder(path);
    auto samples = std::make_shared<std::vector<float>>(decoder.readAll());
    return GeneratedAudioInput(decoder.sampleRate(), [samples](qint64 frame, int) {
        return frame < qint64(samples->size()) ? (*samples)[std::size_t(frame)] : 0.0F;
    });
}

void GeneratedAudioInput::start(int rate, BlockHandler onBlock) {
    ++startCount;
    startedRate = rate;
    if (startFailure) {
        const QString message = *std::exchange(startFailure, std::nullopt);
        throw AudioError(AudioError::deviceFailed, message);
    }
    m_onBlock = std::move(onBlock);
    m_position = 0;
}

void GeneratedAudioInput::stop() {
    if (m_onBlock) {
        ++stopCount;
    }
    m_onBlock = {};
}

void GeneratedAudioInput::deliver(qsizetype frames) {
    if (!m_onBlock || frames <= 0) {
        return;
    }
    std::vector<float> block(static_cast<std::size_t>(frames));
    for (qsizetype i = 0; i < frames; ++i) {
        block[std::size_t(i)] = signal(m_position + i, sampleRate);
    }
    m_position += frames;
    // A copy: the handler may stop this input.
    BlockHandler handler = m_onBlock;
    handler(block.data(), frames);
}

void GeneratedAudioInput::deliverFrames(qint64 total, qsizetype blockFrames) {
    for (qint64 done = 0; done < total && isRunning();) {
        const qsizetype n = qsizetype(std::min<qint64>(blockFrames, total - done));
        deliver(n);
        done += n;
    }
}

void GeneratedAudioInput::changeDevices() {
    if (m_onDeviceChange) {
        m_onDeviceChange();
    }
}

} // namespace penwick
