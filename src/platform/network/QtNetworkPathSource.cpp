#include "platform/network/QtNetworkPathSource.h"

#include <QNetworkInformation>

namespace penwick {

QtNetworkPathSource::QtNetworkPathSource(QObject* parent) : QObject(parent) {}

bool QtNetworkPathSource::start(Handler handler) {
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        return false;
    }
    auto* info = QNetworkInformation::instance();
    if (!info) {
        return false;
    }
    m_backend = info->backendName();
    m_handler = std::move(handler);
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { report(); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { report(); });
    report();
    return true;
}

QString QtNetworkPathSource::backendName() const {
    return m_backend;
}

void QtNetworkPathSource::report() {
    auto* info = QNetworkInformation::instance();
    if (!info || !m_handler) {
        return;
    }
    using R = QNetworkInformation::Reachability;
    const R reachability = info->reachability();
    if (reachability == R::Unknown) {
        // The backend cannot tell yet; keep the "assume connected" state rather than guess.
        return;
    }
    NetworkPath path;
    path.status = (reachability == R::Online || reachability == R::Site)
                      ? NetworkPath::Status::Satisfied
                      : NetworkPath::Status::Unsatisfied;
    using M = QNetworkInformation::TransportMedium;
    if (info->supports(QNetworkInformation::Feature::TransportMedium)) {
        const M medium = info->transportMedium();
        path.usesWifi = medium == M::WiFi;
        path.usesCellular = medium == M::Cellular;
        path.usesWiredEthernet = medium == M::Ethernet;
    }
    m_handler(path);
}

} // namespace penwick
