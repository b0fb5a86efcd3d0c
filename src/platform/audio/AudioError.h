#pragma once

#include "foundation/Error.h"

namespace penwick {

// A failure of the audio layer: the input device, or reading, converting or writing an audio
// file. The message names what failed and, for the codec libraries, their own explanation.
class AudioError : public Error {
public:
    enum Code {
        // The input device could not be opened or started.
        deviceFailed = 1,
        // A file could not be opened, read or decoded.
        decodeFailed,
        // A file could not be created, encoded or finished.
        encodeFailed,
        // A sample-rate conversion could not be set up or run.
        resampleFailed,
    };
    AudioError(Code code, QString message);

    // "<what>: <the library's explanation of errnum>". In the audio codec module only.
    static AudioError fromAv(Code code, const QString& what, int errnum);
};

// Lowers the codec libraries' own logging to errors, once per process. In the audio codec
// module only.
void quietLibraryLog();

} // namespace penwick
