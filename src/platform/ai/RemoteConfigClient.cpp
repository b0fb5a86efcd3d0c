#include "platform/ai/RemoteConfigClient.h"

namespace penwick {

namespace {

class NoListener final : public RemoteConfigClient::ListenerRegistration {
public:
    void remove() override {}
};

} // namespace

void BuiltInRemoteConfig::setMinimumFetchInterval(double seconds) {
    std::lock_guard lock(m_mutex);
    m_minimumFetchInterval = seconds;
}

double BuiltInRemoteConfig::minimumFetchInterval() const {
    std::lock_guard lock(m_mutex);
    return m_minimumFetchInterval;
}

void BuiltInRemoteConfig::setDefaults(QMap<QString, QString> defaults) {
    std::lock_guard lock(m_mutex);
    m_defaults = std::move(defaults);
}

Task<int> BuiltInRemoteConfig::fetchAndActivate() {
    co_return kUsingPreFetchedData;
}

QString BuiltInRemoteConfig::stringValue(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_defaults.value(key);
}

std::unique_ptr<RemoteConfigClient::ListenerRegistration>
BuiltInRemoteConfig::addOnConfigUpdateListener(UpdateListener) {
    return std::make_unique<NoListener>();
}

void BuiltInRemoteConfig::activate(ActivationCallback done) {
    if (done) {
        done(false, std::nullopt);
    }
}

} // namespace penwick
