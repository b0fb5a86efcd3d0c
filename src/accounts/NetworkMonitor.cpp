#include "accounts/NetworkMonitor.h"

#include "foundation/Scheduler.h"
#include "logging/Log.h"

#include <QPointer>

namespace penwick {

using Cat = Log::Category;

NetworkMonitor::NetworkMonitor(std::shared_ptr<NetworkPathSource> source, Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_scheduler(scheduler) {}

NetworkMonitor::ConnectionType NetworkMonitor::classify(const NetworkPath& path) {
    if (path.usesWifi) {
        return ConnectionType::wifi;
    }
    if (path.usesCellular) {
        return ConnectionType::cellular;
    }
    if (path.usesWiredEthernet) {
        return ConnectionType::wiredEthernet;
    }
    return ConnectionType::unknown;
}

void NetworkMonitor::start() {
    if (m_isStarted) {
        Log::debug(Cat::network, QStringLiteral("NetworkMonitor already started"));
        return;
    }
    m_isStarted = true;
    Q_EMIT isStartedChanged();
    if (!m_source) {
        return;
    }
    // The handler holds the monitor weakly; the scheduler moves each report to the main thread.
    QPointer<NetworkMonitor> self(this);
    Scheduler* scheduler = &m_scheduler;
    m_hasBackend = m_source->start([self, scheduler](const NetworkPath& path) {
        scheduler->post([self, path] {
            if (self) {
                self->apply(path);
            }
        });
    });
    if (!m_hasBackend) {
        Log::info(Cat::network,
                  QStringLiteral("No network monitoring backend — assuming connected"));
    }
}

void NetworkMonitor::apply(const NetworkPath& path) {
    const bool connected = path.status == NetworkPath::Status::Satisfied;
    if (connected != m_isConnected) {
        m_isConnected = connected;
        Q_EMIT isConnectedChanged(connected);
    }
    const ConnectionType type = classify(path);
    if (type != m_connectionType) {
        m_connectionType = type;
        Q_EMIT connectionTypeChanged(type);
    }
}

} // namespace penwick
