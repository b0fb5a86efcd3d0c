#pragma once

#include "logging/AnalyticsService.h"
#include "logging/CrashReportingService.h"

#include <memory>

namespace penwick {

class Clock;
class Scheduler;
class UserDefaults;

// The telemetry services, built from their collaborators: analytics and crash reporting, neither
// configured. Building them sends, writes and installs nothing; the start-up configures them
// later. The app and the tests build them here alike, the tests with their own client and
// reporter.
struct LoggingAssembly {
    struct Collaborators {
        // Holds the crash-reporting preference.
        UserDefaults& defaults;
        // Makes the analytics client at configure().
        AnalyticsService::ClientFactory analyticsClient;
        // Finds the crash reporter at configure().
        CrashReportingService::CrashlyticsResolver crashReporter;
        CrashReportingService::Environment environment = {};
    };

    // What the app runs on: the local analytics client batching on `mainThread`, and the
    // process-wide local crash reporter.
    static Collaborators local(Scheduler& mainThread, const Clock& clock, UserDefaults& defaults);

    explicit LoggingAssembly(Collaborators collaborators);

    const std::shared_ptr<AnalyticsService> analytics;
    const std::shared_ptr<CrashReportingService> crashReporting;
};

} // namespace penwick
