// GLib's headers use "signals" as a name, which Qt defines as a keyword: they come first.
#include <gio/gdesktopappinfo.h>

#include "platform/windows/DesktopEntry.h"

#include "foundation/SystemLibrary.h"

#include <QStringList>

namespace penwick {

namespace {

// GIO and GObject, opened on first use; GLib, which Qt itself loads, is linked.
#define PENWICK_DESKTOP_GIO_FUNCTIONS(F)                                                           \
    F(g_desktop_app_info_new)                                                                      \
    F(g_app_info_get_display_name)                                                                 \
    F(g_app_info_get_icon)                                                                         \
    F(g_icon_to_string)
#define PENWICK_DESKTOP_GOBJECT_FUNCTIONS(F) F(g_object_unref)

struct DesktopGioApi {
    PENWICK_DESKTOP_GIO_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
    PENWICK_DESKTOP_GOBJECT_FUNCTIONS(PENWICK_SYSTEM_FUNCTION)
};

// Null when the system lacks GIO: then no program's desktop file is read.
const DesktopGioApi* desktopGio() {
    static SystemLibrary gio(PENWICK_SONAME_GIO);
    static SystemLibrary gobject(PENWICK_SONAME_GOBJECT);
    static DesktopGioApi api;
    static const bool found =
        PENWICK_FILL_SYSTEM_TABLE(api, gio, PENWICK_DESKTOP_GIO_FUNCTIONS) &&
        PENWICK_FILL_SYSTEM_TABLE(api, gobject, PENWICK_DESKTOP_GOBJECT_FUNCTIONS);
    return found ? &api : nullptr;
}

std::optional<DesktopEntry> lookUp(const QString& id) {
    if (id.isEmpty())
        return std::nullopt;
    const DesktopGioApi* gio = desktopGio();
    if (!gio)
        return std::nullopt;
    const QByteArray file = (id + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo* info = gio->g_desktop_app_info_new(file.constData());
    if (!info)
        return std::nullopt;
    // A desktop file's information is an application's (GDesktopAppInfo implements GAppInfo).
    auto* app = reinterpret_cast<GAppInfo*>(info);
    DesktopEntry entry;
    entry.id = id;
    entry.name = QString::fromUtf8(gio->g_app_info_get_display_name(app));
    if (GIcon* icon = gio->g_app_info_get_icon(app)) {
        gchar* text = gio->g_icon_to_string(icon);
        entry.iconName = QString::fromUtf8(text);
        g_free(text);
    }
    gio->g_object_unref(info);
    return entry;
}

} // namespace

std::optional<DesktopEntry> desktopEntryFor(const ApplicationIdentity& identity) {
    QStringList candidates{identity.desktopFileId};
    for (const QString& name : {identity.wmClass, identity.wmInstance}) {
        candidates << name << name.toLower();
    }
    candidates.removeAll(QString());
    candidates.removeDuplicates();
    for (const QString& id : candidates) {
        if (auto entry = lookUp(id))
            return entry;
    }
    return std::nullopt;
}

QString displayNameFor(const ApplicationIdentity& identity) {
    if (const auto entry = desktopEntryFor(identity); entry && !entry->name.isEmpty())
        return entry->name;
    if (const auto id = KnownApplications::applicationIdFor(identity)) {
        for (const auto& known : KnownApplications::entries()) {
            if (known.applicationId == *id && !known.displayName.isEmpty())
                return known.displayName;
        }
    }
    if (!identity.wmClass.isEmpty())
        return identity.wmClass;
    return identity.wmInstance.isEmpty() ? QStringLiteral("unknown") : identity.wmInstance;
}

} // namespace penwick
