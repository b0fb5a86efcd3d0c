#pragma once

#include <QtGlobal>

namespace penwick {

// Writes mono 32-bit float samples into an audio file. Not thread-safe: one thread at a time
// (the recorder keeps it on its encoding worker).
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    // Appends samples. Throws AudioError; after a failure the file is unusable.
    virtual void write(const float* samples, qsizetype frames) = 0;
    // Encodes what is still buffered and completes the file. Throws AudioError.
    virtual void finish() = 0;
};

} // namespace penwick
