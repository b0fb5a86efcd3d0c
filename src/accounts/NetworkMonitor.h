#pragma once

#include "platform/network/NetworkPathSource.h"

#include <QObject>

#include <memory>

namespace penwick {

class Scheduler;

// Whether the machine has a usable network path and over which kind of interface. Reports from
// the path source arrive on any thread and are applied on the scheduler's (main) thread. Without
// a source backend the state stays "connected, unknown type".
class NetworkMonitor : public QObject {
    Q_OBJECT
public:
    enum class ConnectionType { wifi, cellular, wiredEthernet, unknown };

    NetworkMonitor(std::shared_ptr<NetworkPathSource> source, Scheduler& scheduler,
                   QObject* parent = nullptr);

    bool isConnected() const { return m_isConnected; }
    ConnectionType connectionType() const { return m_connectionType; }
    bool isStarted() const { return m_isStarted; }
    // False until started, and when the platform offers no way to watch the network.
    bool hasBackend() const { return m_hasBackend; }

    void start();

    static ConnectionType classify(const NetworkPath& path);

Q_SIGNALS:
    void isConnectedChanged(bool connected);
    void connectionTypeChanged(penwick::NetworkMonitor::ConnectionType type);
    void isStartedChanged();

private:
    void apply(const NetworkPath& path);

    std::shared_ptr<NetworkPathSource> m_source;
    Scheduler& m_scheduler;
    bool m_isConnected = true;
    ConnectionType m_connectionType = ConnectionType::unknown;
    bool m_isStarted = false;
    bool m_hasBackend = false;
};

} // namespace penwick
