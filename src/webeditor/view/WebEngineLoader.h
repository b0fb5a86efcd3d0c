#pragma once

#include <QString>

#include <functional>

namespace penwick {

class Scheduler;
class WebEngineModule;

// Opens the web engine's module ("penwick-webengine.so") on first use, where the program's
// modules lie (ProgramModules).
namespace WebEngineLoader {

inline const QString ModuleName = QStringLiteral("penwick-webengine");

// The module, opened at the first call; null when it cannot be opened here, which is logged once.
// Before its libraries are first mapped, the engine is kept off the GPU where there is none, and
// otherwise the application's GL contexts are made shareable, as the engine needs. A load() in
// flight is waited for, never begun again. Main thread only.
WebEngineModule* module();

// Maps the module and its libraries on a worker, so that the main thread goes on answering the
// user meanwhile and module() is then quick; `ready` runs after on `main`'s thread. When there is
// nothing to map (the module missing, or opened already) `ready` is only posted; module() says
// then why there is none. Main thread only.
void load(Scheduler& main, std::function<void()> ready);

} // namespace WebEngineLoader

} // namespace penwick
