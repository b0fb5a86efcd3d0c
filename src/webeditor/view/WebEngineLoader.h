#pragma once

#include <QString>

namespace penwick {

class WebEngineModule;

// Opens the web engine's module ("penwick-webengine.so") on first use, where the program's
// modules lie (ProgramModules).
namespace WebEngineLoader {

inline const QString ModuleName = QStringLiteral("penwick-webengine");

// The module, opened at the first call; null when it cannot be opened here, which is logged once.
// The application's GL contexts are made shareable just before, as the engine needs.
WebEngineModule* module();

} // namespace WebEngineLoader

} // namespace penwick
