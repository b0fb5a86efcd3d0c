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

std::optional<NetworkPath>
QtNetworkPathSource::pathFor(QNetworkInformation::Reachability reachability,
                             std::optional<QNetworkInformation::TransportMedium> medium) {
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    if (reachability == R::Unknown) {
        return std::nullopt;
    }
    NetworkPath path;
    // "Site" is a working network without the internet proven; the app's own services may live
    // there, so it counts as connected. "Local" is link-local only.
    path.status = (reachability == R::Online || reachability == R::Site)
                      ? NetworkPath::Status::Satisfied
                      : NetworkPath::Status::Unsatisfied;
    if (medium) {
        path.usesWifi = *medium == M::WiFi;
        path.usesCellular = *medium == M::Cellular;
        path.usesWiredEthernet = *medium == M::Ethernet;
    }
    return path;
}

void QtNetworkPathSource::report() {
    auto* info = QNetworkInformation::instance();
    if (!info || !m_handler) {
        return;
    }
    std::optional<QNetworkInformation::TransportMedium> medium;
    if (info->supports(QNetworkInformation::Feature::TransportMedium)) {
        medium = info->transportMedium();
    }
    if (const auto path = pathFor(info->reachability(), medium)) {
        m_handler(*path);
    }
}

} // namespace penwick
