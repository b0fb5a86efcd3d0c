#pragma once

#include "platform/windows/DisplaySession.h"

#include <QString>

#include <functional>

namespace penwick {

// What the main window tells at start in a Wayland session about Penwick's input method: whether
// it is installed and switched on, how to switch it on on this desktop, and what works without
// it. Told again only when that changes.
struct InputMethodNotice {
    enum class State {
        // Switched on: its engine has said hello.
        active,
        // Installed where the session's input method (IBus or Fcitx5) reads it, not switched on
        // (or the input method not running).
        installed,
        // Not where the session's input method reads it.
        missing,
    };

    // The name Fcitx5 owns on the session bus while it runs.
    static inline const QString Fcitx5BusName = QStringLiteral("org.fcitx.Fcitx5");

    // "gnome", "kde", "fcitx" (Fcitx5 is the session's input method) or "" for others, from
    // the session's environment and whether Fcitx5 runs (`fcitx5Runs`). The toolkits' input
    // method variables decide where they name Fcitx or IBus; where they name neither (as KDE
    // has it, which starts the input method chosen in its settings), a running Fcitx5 is the
    // one.
    static QString desktopOf(const std::function<QString(const char*)>& environment,
                             bool fcitx5Runs);
    // Whether the engine is installed for the session's input method: with Fcitx5, the addon's
    // description in one of its data folders (XDG_DATA_HOME's and XDG_DATA_DIRS'); else the
    // IBus component in one of IBus's folders (the system's, and those of IBUS_COMPONENT_PATH).
    static bool isInstalled(const std::function<QString(const char*)>& environment,
                            bool fcitx5Runs);

    // The notice; empty outside a Wayland session. `layout` names the engine that is on.
    static QString text(const DisplaySession& session, State state, const QString& desktop,
                        const QString& layout = {});
    // How the state is remembered, to tell it once: "active", "installed", "missing".
    static QString name(State state);
};

} // namespace penwick
