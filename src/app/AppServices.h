#pragma once

#include "ai/AIAssembly.h"
#include "logging/LoggingAssembly.h"
#include "settings/SettingsAssembly.h"
#include "translation/TranslationAssembly.h"

#include <QProcessEnvironment>

namespace penwick {

class Clock;
class Scheduler;
class UserDefaults;

// What every service of the app ultimately runs on. The app takes the process's own; tests give
// theirs.
struct AppEnvironment {
    UserDefaults& defaults;
    const Clock& clock;
    Scheduler& mainThread;
    // Where the power-user overrides (PENWICK_AI_* and the like) are read; none unless given.
    QProcessEnvironment processEnvironment = {};

    // The standard user defaults, the system clock, the main thread's scheduler and the process
    // environment: the one place of the program that reaches them.
    static AppEnvironment process();
};

// The app's service containers, the one composition root: each subsystem's services are built
// here through that subsystem's assembly, from the environment and from each other, and nowhere
// else. A subsystem joins by adding its assembly below the ones it needs.
class AppServices {
public:
    explicit AppServices(const AppEnvironment& environment);
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const LoggingAssembly telemetry;
    const SettingsAssembly settings;
    const TranslationAssembly translation;
    const AIAssembly ai;
};

} // namespace penwick
