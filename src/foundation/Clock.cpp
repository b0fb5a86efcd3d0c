#include "foundation/Clock.h"

namespace penwick {

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

} // namespace penwick
