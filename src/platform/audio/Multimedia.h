#pragma once

#include "foundation/ProgramModule.h"
#include "platform/audio/MediaModule.h"

#include <functional>

namespace penwick {

class Scheduler;

// The media module ("penwick-multimedia.so", ProgramModules): sound effects, the microphone and
// video, opened on first use.
namespace Multimedia {

inline const QString ModuleName = QStringLiteral("penwick-multimedia");

// The process's one module. get() opens it on the calling thread, which must be the main one.
ProgramModule<MediaModule>& module();

// Opens the module without holding the main thread up: its libraries are mapped on a worker, and
// `ready` then runs on `main`'s thread with the module (null when it cannot be opened). Once the
// module is open, `ready` is only posted.
void open(Scheduler& main, std::function<void(MediaModule*)> ready);

} // namespace Multimedia

} // namespace penwick
