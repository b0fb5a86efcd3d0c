#pragma once

#include <QString>

namespace penwick {

class WebEngineModule;

// Opens the web engine's module ("penwick-webengine.so") on first use, where the program's
// modules lie (ProgramModules).
namespace WebEngineLoader {

inline const QString ModuleName = QStringLiteral("penwick-webengine");

// The module, opened at the first call; null when it cannot be opened here, which is logged once.
// Just before, the engine is kept off the GPU where there is none, and otherwise the
// application's GL contexts are made shareable, as the engine needs.
WebEngineModule* module();

} // namespace WebEngineLoader

} // namespace penwick
