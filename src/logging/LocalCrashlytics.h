#pragma once

#include "logging/CrashlyticsProtocol.h"
#include "platform/cloud/LocalCrashReporter.h"

namespace penwick {

// The local crash reporter seen through the program's crash-reporter interface.
class LocalCrashlytics final : public CrashlyticsProtocol {
public:
    explicit LocalCrashlytics(LocalCrashReporter& reporter) : m_reporter(reporter) {}

    // Automatic collection is the capture of crashes: the fatal-signal handler goes in with the
    // first call, so that a crash of the running program leaves its report, and writes only
    // while collection is on.
    void setCrashlyticsCollectionEnabled(bool enabled) override {
        m_reporter.setCollectionEnabled(enabled);
        m_reporter.installFatalSignalHandler();
    }
    void setUserID(const std::optional<QString>& userId) override { m_reporter.setUserId(userId); }
    void setCustomValue(const std::optional<QVariant>& value, const QString& key) override {
        m_reporter.setCustomValue(value, key);
    }
    void log(const QString& line) override { m_reporter.log(line); }
    void record(const LogError& error) override {
        m_reporter.recordNonFatal(error.domain(), error.code(), error.description());
    }

    LocalCrashReporter& reporter() { return m_reporter; }

    // The process-wide reporter, writing under the app's data folder and stamping reports with
    // the system clock; created on first use and never destroyed, since its fatal-signal handler
    // may run while the process exits.
    static LocalCrashlytics& shared() {
        static auto* reporter = new LocalCrashReporter([] {
            LocalCrashReporter::Options options;
            options.clock = &SystemClock::instance();
            return options;
        }());
        static auto* instance = new LocalCrashlytics(*reporter);
        return *instance;
    }

private:
    LocalCrashReporter& m_reporter;
};

} // namespace penwick
