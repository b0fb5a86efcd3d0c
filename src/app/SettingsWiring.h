#pragma once

#include "ui/settings/SettingsViewModel.h"

#include <functional>

namespace penwick {

class AppServices;
class DictationShellWiring;
class PenwickApp;
class PermissionManager;

// The settings switches of snippet expansion and key dictation: they start those services only
// while a user is signed in, through the shell's reactions.
void connectSettingsSwitches(AppServices& services, PenwickApp& app,
                             DictationShellWiring& dictation);

// What each signed-in content's settings window is built over: the account, the settings and
// their preferences, the updater, the permissions the helper panel asks for (`permissions`, none
// without the panel), the AI provider's keychain, the global hotkeys, the template import into
// the current workspace, and `resetAllData` for Data & Storage's "Reset All Data".
SettingsWindowModel::Dependencies settingsWindowDependencies(AppServices& services,
                                                             PermissionManager* permissions,
                                                             std::function<void()> resetAllData);

} // namespace penwick
