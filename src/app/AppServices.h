#pragma once

#include "logging/LoggingAssembly.h"
#include "settings/SettingsAssembly.h"
#include "translation/TranslationAssembly.h"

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

    // The standard user defaults, the system clock and the main thread's scheduler: the one place
    // of the program that reaches them.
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
};

} // namespace penwick
