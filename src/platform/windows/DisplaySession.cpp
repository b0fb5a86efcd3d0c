#include "platform/windows/DisplaySession.h"

#include <QGuiApplication>

namespace penwick {

QString DisplaySession::name() const {
    switch (kind) {
    case Kind::x11:
        return QStringLiteral("x11");
    case Kind::xwayland:
        return QStringLiteral("xwayland");
    case Kind::wayland:
        return QStringLiteral("wayland");
    case Kind::none:
        break;
    }
    return QStringLiteral("none");
}

QString DisplaySession::unavailableMessage() const {
    switch (kind) {
    case Kind::x11:
    case Kind::xwayland:
        return {};
    case Kind::wayland:
        return QStringLiteral(
            "This Wayland session lets Penwick see and type into other applications only "
            "through its input method: switch on “Penwick” in your desktop's input sources to "
            "expand snippets. The global shortcut needs X11: give “penwick --toggle-helper” a "
            "shortcut in your desktop's keyboard settings instead.");
    case Kind::none:
        break;
    }
    return QStringLiteral(
        "Snippet expansion, the global shortcut and pasting into other applications need an "
        "X11 display, and there is none.");
}

std::optional<QByteArray>
DisplaySession::preferredQtPlatform(const std::function<QString(const char*)>& environment) {
    const bool wayland = !environment("WAYLAND_DISPLAY").isEmpty() ||
                         environment("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (!wayland || environment("DISPLAY").isEmpty() || !environment("QT_QPA_PLATFORM").isEmpty())
        return std::nullopt;
    return QByteArrayLiteral("xcb");
}

DisplaySession DisplaySession::detect(const std::function<QString(const char*)>& environment,
                                      const QString& qtPlatform) {
    const bool hasX = !environment("DISPLAY").isEmpty();
    const bool hasWayland = !environment("WAYLAND_DISPLAY").isEmpty() ||
                            environment("XDG_SESSION_TYPE") == QLatin1String("wayland");
    DisplaySession session;
    if (qtPlatform.startsWith(QLatin1String("wayland")) || qtPlatform == QLatin1String("xcb")) {
        // The session tells what runs, whichever way this program draws: reaching other
        // programs takes connections of its own (to XWayland, to the input method), not Qt's.
        if (hasWayland)
            session.kind = hasX ? Kind::xwayland : Kind::wayland;
        else
            session.kind = hasX ? Kind::x11 : Kind::none;
    } else if (hasWayland && !hasX) {
        session.kind = Kind::wayland;
    } else {
        // Offscreen or another plugin: the clipboard and windows are not the X server's.
        session.kind = Kind::none;
    }
    return session;
}

DisplaySession DisplaySession::current() {
    return detect([](const char* name) { return qEnvironmentVariable(name); },
                  QGuiApplication::platformName());
}

} // namespace penwick
