#pragma once

#include "imengine/BusLink.h"
#include "imengine/EngineCore.h"

#include <ibus.h>

namespace penwick::imengine {

// The process-wide parts every engine object of the process shares: one core, one link to
// Penwick, the main loop's timers.
struct EngineProcess {
    BusLink* link = nullptr;
    EngineCore* core = nullptr;
};

// Set before the first engine object is made.
void setEngineProcess(EngineProcess process);

// The GType of Penwick's IBus engine: one object per input context, all driving the one core.
GType penwickEngineType();

} // namespace penwick::imengine
