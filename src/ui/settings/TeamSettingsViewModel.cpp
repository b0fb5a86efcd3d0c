#include "ui/settings/TeamSettingsViewModel.h"

namespace penwick {

TeamSettingsViewModel::TeamSettingsViewModel(Services services, QObject* parent)
    : QObject(parent), m_services(services) {}

void TeamSettingsViewModel::setLastInviteDeepLink(const std::optional<QString>& link) {
    if (m_lastInviteDeepLink == link) {
        return;
    }
    m_lastInviteDeepLink = link;
    Q_EMIT lastInviteDeepLinkChanged();
    Q_EMIT changed();
}

} // namespace penwick
