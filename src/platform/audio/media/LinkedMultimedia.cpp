// Linked into a test or a bench in place of the module the program opens: the same media,
// handed over before main() runs.
#include "platform/audio/Multimedia.h"
#include "platform/audio/media/MultimediaPlugin.h"

namespace penwick {
namespace {

const bool linked = provideLinked<MultimediaPlugin>(Multimedia::module());

} // namespace
} // namespace penwick
