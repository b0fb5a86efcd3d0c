#pragma once

namespace penwick {

class UserDefaults;

// Whether voice mode may start: the "voiceModeEnabled" preference, true while it is unset.
bool voiceModeEnabledPreference(const UserDefaults& defaults);

} // namespace penwick
