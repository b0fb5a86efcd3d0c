#include "hotkeys/PWHotkeyAction.h"

namespace penwick::PWHotkeyActions {

QList<PWHotkeyAction> allCases() {
    return {PWHotkeyAction::toggleHelperWick};
}

QString rawValue(PWHotkeyAction action) {
    switch (action) {
    case PWHotkeyAction::toggleHelperWick:
        break;
    }
    return QStringLiteral("toggleHelperWick");
}

std::optional<PWHotkeyAction> fromRawValue(const QString& raw) {
    for (PWHotkeyAction action : allCases()) {
        if (rawValue(action) == raw)
            return action;
    }
    return std::nullopt;
}

int menuTag(PWHotkeyAction action) {
    switch (action) {
    case PWHotkeyAction::toggleHelperWick:
        break;
    }
    return 1001;
}

} // namespace penwick::PWHotkeyActions
