#include "journey/TrayWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace penwick::test {

bool TrayWatcher::publish() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllProperties |
                                  QDBusConnection::ExportAllSignals) &&
           bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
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

} // namespace penwick::test
