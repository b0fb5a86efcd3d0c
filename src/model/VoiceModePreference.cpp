#include "model/VoiceModePreference.h"

#include "foundation/UserDefaults.h"

namespace penwick {

bool voiceModeEnabledPreference(const UserDefaults& defaults) {
    const auto stored = defaults.value(QStringLiteral("voiceModeEnabled"));
    return stored ? stored->toBool() : true;
}

} // namespace penwick
