#include "settings/SettingsAssembly.h"

#include "settings/ActivationTracker.h"
#include "settings/DailyActivityTracker.h"
#include "settings/SettingsManager.h"
#include "settings/WhatsNewService.h"

namespace penwick {

SettingsAssembly::SettingsAssembly(const Collaborators& collaborators)
    : settings(std::make_shared<SettingsManager>(collaborators.defaults, collaborators.mainThread)),
      activation(std::make_shared<ActivationTracker>(collaborators.defaults)),
      dailyActivity(
          std::make_shared<DailyActivityTracker>(collaborators.defaults, collaborators.clock)),
      whatsNew(std::make_shared<WhatsNewService>(collaborators.defaults)) {}

SettingsAssembly::~SettingsAssembly() = default;

void SettingsAssembly::connectAnalytics(AnalyticsService* analytics) const {
    activation->setAnalyticsService(analytics);
    settings->setAnalyticsService(analytics);
    whatsNew->setAnalyticsService(analytics);
}

} // namespace penwick
