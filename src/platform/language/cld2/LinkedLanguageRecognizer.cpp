// Linked into a test or a bench in place of the module the program opens: the same engine,
// handed over before main() runs.
#include "platform/language/LanguageIdentification.h"
#include "platform/language/cld2/Cld2LanguageRecognizer.h"

namespace penwick {
namespace {

const bool linked = provideLinked<Cld2LanguageRecognizer>(LanguageIdentification::module());

} // namespace
} // namespace penwick
