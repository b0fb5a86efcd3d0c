#pragma once

#include <QString>

namespace penwick {

class WebEngineModule;

// Opens the web engine's module ("penwick-webengine.so") on first use, where the program's
// modules lie (ProgramModules).
namespace WebEngineLoader {

inline const QString ModuleName = QStringLiteral("penwick-webengine");

// The module, opened at the first call; null when it cannot be opened here, which is logged once.
// prepareEngine() runs just before.
WebEngineModule* module();

// What module() does before the engine's first object, once: keeps the engine off the GPU where
// there is none, and otherwise makes the application's GL contexts shareable. For a program that
// links the engine in rather than opening its module.
void prepareEngine();

} // namespace WebEngineLoader

} // namespace penwick
