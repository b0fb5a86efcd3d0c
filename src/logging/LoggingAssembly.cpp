#include "logging/LoggingAssembly.h"

#include "logging/LocalCrashlytics.h"

namespace penwick {

LoggingAssembly::Collaborators LoggingAssembly::local(Scheduler& mainThread, const Clock& clock,
                                                      UserDefaults& defaults) {
    return {defaults, AnalyticsService::localClientFactory(mainThread, clock, defaults),
            []() -> CrashlyticsProtocol* { return &LocalCrashlytics::shared(); }};
}

LoggingAssembly::LoggingAssembly(Collaborators collaborators)
    : analytics(std::make_shared<AnalyticsService>(std::move(collaborators.analyticsClient))),
      crashReporting(std::make_shared<CrashReportingService>(
          collaborators.defaults, std::move(collaborators.crashReporter),
          std::move(collaborators.environment))) {}

} // namespace penwick
