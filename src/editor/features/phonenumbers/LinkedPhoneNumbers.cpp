// Linked into a test or a bench in place of the module the program opens: the same engine,
// handed over before main() runs.
#include "editor/features/PIIScanner.h"
#include "editor/features/phonenumbers/LibphonenumberModule.h"

namespace penwick {
namespace {

const bool linked = provideLinked<LibphonenumberModule>(PIIScanner::phoneNumberModule());

} // namespace
} // namespace penwick
