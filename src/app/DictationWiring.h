#pragma once

#include "app/Deferred.h"
#include "app/ShellPorts.h"
#include "settings/SettingsServiceControls.h"
#include "voice/dictation/QuickDictationCoordinator.h"

#include <memory>

namespace penwick {

struct AppBackends;
struct AppEnvironment;
struct AIContainer;
struct AnalyticsContainer;
struct DictationAssembly;
struct PlatformContainer;

// The dictation front ends in the running program: built by the service containers over the
// recorder, the AI service, the paste service and the session's key tap, and handed to the shell's
// reactions (key dictation runs only while a user is signed in) and to the settings switches.
// `composeSources` are where the Reply and Styled modes find templates and styles.
std::unique_ptr<DictationAssembly> makeDictation(const AppEnvironment& environment,
                                                 AppBackends& backends, PlatformContainer& platform,
                                                 AIContainer& ai, AnalyticsContainer& analytics,
                                                 DictationComposeSources composeSources);

// Key dictation as the shell's per-user service, and the settings' control of it: start and stop
// go through the signed-in gate, a new activation key straight to the key watcher. Starting it
// builds dictation when nothing has yet; stopping or re-keying what was never built does nothing.
class DictationShellWiring {
public:
    DictationShellWiring(const Deferred<DictationAssembly>& dictation,
                         std::shared_ptr<KeyDictationControl> signedInGate);
    ~DictationShellWiring();

    PerUserService& perUserService() { return *m_perUser; }
    std::shared_ptr<KeyDictationControl> settingsControl() const { return m_settingsControl; }

private:
    std::unique_ptr<PerUserService> m_perUser;
    std::shared_ptr<KeyDictationControl> m_settingsControl;
};

} // namespace penwick
