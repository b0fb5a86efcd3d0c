#include "journey/TrayWatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace penwick::test {

bool TrayWatcher::publish() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void TrayWatcher::withdraw() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
}

void TrayWatcher::RegisterStatusNotifierItem(const QString& service) {
    // An item names either its bus name or, when it registers under its unique name, its path.
    const QString item = service.startsWith('/') ? message().service() : service;
    if (!m_items.contains(item)) {
        m_items.append(item);
        Q_EMIT StatusNotifierItemRegistered(item);
    }
}

void TrayWatcher::RegisterStatusNotifierHost(const QString&) {
    Q_EMIT StatusNotifierHostRegistered();
}

qint64 TrayWatcher::ownerOf(const QString& item) const {
    const QDBusReply<uint> pid = QDBusConnection::sessionBus().interface()->servicePid(item);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

namespace {

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// The path of the menu `item` exports, empty when it names none.
QString menuPath(const QString& item) {
    QDBusInterface properties(item, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"));
    const QDBusReply<QDBusVariant> reply =
        properties.call(QStringLiteral("Get"), kItemInterface, QStringLiteral("Menu"));
    return reply.isValid() ? reply.value().variant().value<QDBusObjectPath>().path() : QString();
}

// One (ia{sv}av) node of a menu layout and its children, depth first.
void readLayout(const QDBusArgument& argument, QList<TrayWatcher::MenuRow>& rows, bool root) {
    TrayWatcher::MenuRow row;
    QVariantMap properties;
    argument.beginStructure();
    argument >> row.id >> properties;
    row.label = properties.value(QStringLiteral("label")).toString();
    row.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    row.visible = properties.value(QStringLiteral("visible"), true).toBool();
    row.separator =
        properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    if (!root)
        rows.append(row);
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        readLayout(child.variant().value<QDBusArgument>(), rows, false);
    }
    argument.endArray();
    argument.endStructure();
}

} // namespace

bool TrayWatcher::activate(const QString& item) {
    QDBusInterface tray(item, kItemPath, kItemInterface);
    return tray.call(QStringLiteral("Activate"), 0, 0).type() != QDBusMessage::ErrorMessage;
}

QList<TrayWatcher::MenuRow> TrayWatcher::menu(const QString& item) {
    const QString path = menuPath(item);
    if (path.isEmpty())
        return {};
    QDBusInterface menu(item, path, kMenuInterface);
    menu.call(QStringLiteral("AboutToShow"), 0);
    const QDBusMessage reply = menu.call(QStringLiteral("GetLayout"), 0, -1, QStringList());
    QList<MenuRow> rows;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        readLayout(reply.arguments().at(1).value<QDBusArgument>(), rows, true);
    return rows;
}

bool TrayWatcher::clickMenuRow(const QString& item, const QString& label) {
    for (const MenuRow& row : menu(item)) {
        if (row.label != label)
            continue;
        QDBusInterface menu(item, menuPath(item), kMenuInterface);
        return menu.call(QStringLiteral("Event"), row.id, QStringLiteral("clicked"),
                         QVariant::fromValue(QDBusVariant(0)), 0u)
                   .type() != QDBusMessage::ErrorMessage;
    }
    return false;
}

} // namespace penwick::test
