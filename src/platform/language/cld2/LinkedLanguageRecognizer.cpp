// Linked into a test or a bench in place of the module the program opens: the same engine,
// handed over before main() runs.
#include "platform/language/LanguageIdentification.h"
#include "platform/language/cld2/Cld2LanguageRecognizer.h"

namespace penwick {
namespace {

const bool linked = [] {
    static Cld2LanguageRecognizer engine;
    LanguageIdentification::module().provide(&engine);
    return true;
}();

} // namespace
} // namespace penwick
