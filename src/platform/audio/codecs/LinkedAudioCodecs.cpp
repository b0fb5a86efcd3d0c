// Linked into a test or a bench in place of the module the program opens: the same codecs,
// handed to AudioCodecs before main() runs.
#include "platform/audio/AudioCodecs.h"
#include "platform/audio/codecs/AudioCodecPlugin.h"

namespace penwick {
namespace {

const bool linked = [] {
    static AudioCodecPlugin codecs;
    AudioCodecs::provide(&codecs);
    return true;
}();

} // namespace
} // namespace penwick
