#pragma once

#include <QString>

namespace penwick {

// The tabs of the settings window, in order.
enum class SettingsTab { profile, team, general, tools, shortcuts, about };

// The tab's lower-case name ("shortcuts"), as screen names use it.
inline QString settingsTabName(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::profile:
        return QStringLiteral("profile");
    case SettingsTab::team:
        return QStringLiteral("team");
    case SettingsTab::general:
        return QStringLiteral("general");
    case SettingsTab::tools:
        return QStringLiteral("tools");
    case SettingsTab::shortcuts:
        return QStringLiteral("shortcuts");
    case SettingsTab::about:
        return QStringLiteral("about");
    }
    return {};
}

} // namespace penwick
