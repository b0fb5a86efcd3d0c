#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace penwick::imengine {

// One keyboard layout the user has, and the engine that passes keys through with it: the input
// method sets the layout of the engine that is on, so each of the user's layouts gets an engine
// of its own ("penwick-us", "penwick-de-nodeadkeys").
struct EngineLayout {
    std::string layout;
    std::string variant;

    std::string engineName() const;
    // What the desktop's input-source list shows: "Penwick (de, nodeadkeys)".
    std::string longName() const;
    friend bool operator==(const EngineLayout&, const EngineLayout&) = default;
};

// Where the user's layouts are written, read in this order; each gives a text or nothing.
struct LayoutSources {
    // GNOME's input sources, as the "sources" key prints them ("[('xkb', 'us'), ('xkb',
    // 'de+nodeadkeys')]").
    std::function<std::optional<std::string>()> gnomeSources;
    // KDE's kxkbrc.
    std::function<std::optional<std::string>()> kdeConfig;
    // XKB_DEFAULT_LAYOUT and XKB_DEFAULT_VARIANT.
    std::function<std::optional<std::string>(const char*)> environment;
    // /etc/default/keyboard.
    std::function<std::optional<std::string>()> systemKeyboard;

    // This user's: GSettings, ~/.config/kxkbrc, the environment, /etc/default/keyboard.
    static LayoutSources ofThisUser();
};

// The user's layouts, without repeats, in the first source that names any; "us" when none does.
std::vector<EngineLayout> userLayouts(const LayoutSources& sources);

// The layout engine `name` passes keys through with; nothing for a name that is no engine's.
std::optional<EngineLayout> layoutOfEngine(const std::string& name);

} // namespace penwick::imengine
