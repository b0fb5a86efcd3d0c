// GLib's headers use "signals" as a name, which Qt defines as a keyword: they come first.
#include <gio/gdesktopappinfo.h>

#include "platform/windows/DesktopEntry.h"

#include <QStringList>

namespace penwick {

namespace {

std::optional<DesktopEntry> lookUp(const QString& id) {
    if (id.isEmpty())
        return std::nullopt;
    const QByteArray file = (id + QStringLiteral(".desktop")).toUtf8();
    GDesktopAppInfo* info = g_desktop_app_info_new(file.constData());
    if (!info)
        return std::nullopt;
    DesktopEntry entry;
    entry.id = id;
    entry.name = QString::fromUtf8(g_app_info_get_display_name(G_APP_INFO(info)));
    if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(info))) {
        gchar* text = g_icon_to_string(icon);
        entry.iconName = QString::fromUtf8(text);
        g_free(text);
    }
    g_object_unref(info);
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
