#pragma once

#include "foundation/UserDefaults.h"
#include "logging/AppVersion.h"
#include "logging/CrashlyticsProtocol.h"

#include <QObject>
#include <QProperty>

#include <functional>
#include <optional>

namespace penwick {

class Scheduler;

// The one gate to the crash reporter: switches collection from the user's preference, labels
// reports with standard keys, and turns error lines into non-fatal reports. Main thread only.
class CrashReportingService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged BINDABLE
                   bindableIsConfigured)
public:
    // The reporter exists only once its back end is set up, so it is resolved at configure().
    using CrashlyticsResolver = std::function<CrashlyticsProtocol*()>;

    struct Environment {
        AppVersion version = AppVersion::current();
        // The running distribution and its version, under the key "macos_version".
        QString systemVersion = currentSystemVersion();
        bool isDebugBuild = false;
        // How the build was delivered, under the key "distribution".
        QString distributionChannel = SystemFacts::distributionChannel();
    };

    CrashReportingService(UserDefaults& defaults, CrashlyticsResolver resolver,
                          Environment environment, QObject* parent = nullptr);
    CrashReportingService(UserDefaults& defaults, CrashlyticsResolver resolver,
                          QObject* parent = nullptr);

    bool isConfigured() const { return m_isConfigured; }
    QBindable<bool> bindableIsConfigured() { return &m_isConfigured; }

    // The reporter, once configure() has resolved it; the sign-in reactions set the user id
    // through it directly.
    CrashlyticsProtocol* crashlytics() const { return m_crashlytics; }

    void configure();
    void setStandardKeys();
    void setErrorKeys(const LogError& error, const QString& category, const QString& message,
                      const std::optional<Log::Metadata>& metadata);
    void recordNonFatal(const QString& category, const QString& message,
                        const std::optional<Log::Metadata>& metadata);

    // Read afresh at each use: "crashReportingEnabled", on when never set.
    bool isCollectionEnabled() const;

    // Fills Log::errorHook, Log::crashLogHook and BreadcrumbService::crashKeysHook, in that
    // order. The hooks hold the service weakly and do their work on `mainThread`, except the
    // crash-key hook, which runs where it is called (the breadcrumb service calls it on the main
    // thread).
    void installLogHooks(Scheduler& mainThread);

    // The error a line without one is reported as.
    static LogError nonFatalError(const QString& category, const QString& message);
    static QString currentSystemVersion();
    static QString preferenceKey() { return QStringLiteral("crashReportingEnabled"); }

Q_SIGNALS:
    void isConfiguredChanged();

private:
    UserDefaults& m_defaults;
    CrashlyticsResolver m_resolver;
    Environment m_env;
    CrashlyticsProtocol* m_crashlytics = nullptr;
    // "meta_" keys set by the latest error line: a later line clears those it does not carry, so
    // a report never shows an earlier error's context as its own.
    QStringList m_metaKeys;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(CrashReportingService, bool, m_isConfigured, false,
                                         &CrashReportingService::isConfiguredChanged)
};

} // namespace penwick
