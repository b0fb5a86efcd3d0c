#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace penwick {

// What kind of desktop session the program runs in, and so how it can reach other applications:
// observe and post keys, grab hotkeys, read their focus and paste into them. X11 allows all of
// it, for XWayland's windows too; a Wayland session lets no client see or drive another, and
// there Penwick reaches other programs' fields only through its input method.
struct DisplaySession {
    enum class Kind {
        x11,      // an X server, no Wayland compositor around it
        xwayland, // an X11 client of a Wayland compositor's X server
        wayland,  // a Wayland client: no cross-application input
        none,     // no display at all (headless)
    };

    Kind kind = Kind::none;

    // Through X11 (Penwick's input method aside).
    bool allowsCrossApplicationInput() const { return kind == Kind::x11 || kind == Kind::xwayland; }
    // A Wayland compositor runs the desktop: native Wayland windows are out of reach whichever
    // way this program draws.
    bool isWaylandSession() const { return kind == Kind::wayland || kind == Kind::xwayland; }
    // "x11", "xwayland", "wayland" or "none", for logs.
    QString name() const;
    // The sentence shown where the features are offered, when they are off; empty when on.
    QString unavailableMessage() const;

    // `environment` reads a variable (empty when unset); `qtPlatform` is the Qt platform plugin
    // the program runs on ("xcb", "wayland", "offscreen", ...).
    static DisplaySession detect(const std::function<QString(const char*)>& environment,
                                 const QString& qtPlatform);
    // The session of this process, from its environment and QGuiApplication::platformName().
    static DisplaySession current();
    // The Qt platform to ask for before the application starts: "xcb" in a Wayland session
    // that runs XWayland, when nobody chose one, so that what X11 reaches (the XWayland
    // windows) stays in reach; none otherwise.
    static std::optional<QByteArray>
    preferredQtPlatform(const std::function<QString(const char*)>& environment);
};

} // namespace penwick
