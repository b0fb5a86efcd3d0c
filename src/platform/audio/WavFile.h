#pragma once

#include <QByteArray>

#include <vector>

namespace penwick {

// A mono WAV file of 32-bit float samples: what the test inputs and tools write their generated
// signals into.
QByteArray wavFileBytes(const std::vector<float>& samples, int sampleRate);
// A mono WAV file of 16-bit PCM samples, the form every speech-to-text server reads; samples
// beyond -1…1 are clipped.
QByteArray pcm16WavFileBytes(const std::vector<float>& samples, int sampleRate);

} // namespace penwick
