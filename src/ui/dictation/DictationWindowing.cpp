#include "ui/dictation/DictationWindowing.h"

#include "platform/windows/DesktopEntry.h"
#include "platform/windows/X11AllDesktops.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

void keepOnAllDesktops(QWidget& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return;
    placeOnAllDesktops(x11->connection(), quint32(window.winId()), window.isVisible());
}

void syncWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

QIcon sourceApplicationIcon(const std::optional<ApplicationIdentity>& app) {
    if (!app)
        return {};
    const std::optional<DesktopEntry> entry = desktopEntryFor(*app);
    if (!entry || entry->iconName.isEmpty())
        return {};
    if (QFileInfo(entry->iconName).isAbsolute())
        return QFileInfo::exists(entry->iconName) ? QIcon(entry->iconName) : QIcon();
    return QIcon::fromTheme(entry->iconName);
}

} // namespace penwick
