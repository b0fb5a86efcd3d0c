#pragma once

#include "foundation/Error.h"

namespace penwick {

// A failure of the input layer: no display to talk to, a key the keyboard map cannot produce, a
// connection that broke. The message names what failed, never a key the user typed.
class InputError : public Error {
public:
    enum Code {
        // No X display could be opened, or this session does not allow cross-application input.
        Unavailable = 1,
        // The key has no keycode on the current keyboard map, or no entry in the key table.
        KeyUnmapped,
        // The display connection failed while events were sent.
        ConnectionFailed,
    };
    InputError(Code code, QString message);
};

} // namespace penwick
