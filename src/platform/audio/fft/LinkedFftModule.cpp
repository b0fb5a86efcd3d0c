// Linked into a test or a bench in place of the module the program opens: the same engine,
// handed over before main() runs.
#include "platform/audio/FrequencyFft.h"
#include "platform/audio/fft/FftwFrequencyFft.h"

namespace penwick {
namespace {

const bool linked = provideLinked<FftwFftModule>(FrequencyFft::module());

} // namespace
} // namespace penwick
