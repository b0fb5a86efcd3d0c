#include "logging/CrashReportingService.h"

#include "foundation/Scheduler.h"
#include "logging/BreadcrumbService.h"

#include <QPointer>

namespace penwick {

CrashReportingService::CrashReportingService(UserDefaults& defaults, CrashlyticsResolver resolver,
                                             Environment environment, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_resolver(std::move(resolver)),
      m_env(std::move(environment)) {}

CrashReportingService::CrashReportingService(UserDefaults& defaults, CrashlyticsResolver resolver,
                                             QObject* parent)
    : CrashReportingService(defaults, std::move(resolver), Environment{}, parent) {}

bool CrashReportingService::isCollectionEnabled() const {
    // Read like every Boolean preference: an opt-out stored as 0 or "NO" must count as off.
    return UserDefaults::readAsBoolean(m_defaults.value(preferenceKey()).value_or(true));
}

QString CrashReportingService::currentSystemVersion() {
    return SystemFacts::systemVersion();
}

void CrashReportingService::configure() {
    if (!m_crashlytics && m_resolver)
        m_crashlytics = m_resolver();
    const bool enabled = isCollectionEnabled();
    if (m_crashlytics) {
        m_crashlytics->setCrashlyticsCollectionEnabled(enabled);
        if (enabled)
            setStandardKeys();
    }
    m_isConfigured = true;
    Log::info(
        Log::Category::crashReporting, QStringLiteral("Crashlytics configured"),
        {{QStringLiteral("enabled"), enabled ? QStringLiteral("true") : QStringLiteral("false")}});
}

void CrashReportingService::setStandardKeys() {
    if (!m_crashlytics)
        return;
    m_crashlytics->setCustomValue(m_env.version.display(), QStringLiteral("app_version"));
    m_crashlytics->setCustomValue(m_env.systemVersion, QStringLiteral("macos_version"));
    m_crashlytics->setCustomValue(m_env.distributionChannel, QStringLiteral("distribution"));
    m_crashlytics->setCustomValue(m_env.isDebugBuild ? QStringLiteral("debug")
                                                     : QStringLiteral("release"),
                                  QStringLiteral("build_config"));
}

void CrashReportingService::setErrorKeys(const LogError& error, const QString& category,
                                         const QString& message,
                                         const std::optional<Log::Metadata>& metadata) {
    if (!m_crashlytics || !isCollectionEnabled())
        return;
    m_crashlytics->log(QLatin1Char('[') + category + QStringLiteral("] ") + message);
    m_crashlytics->setCustomValue(category, QStringLiteral("last_error_category"));
    m_crashlytics->setCustomValue(message, QStringLiteral("last_error_message"));

    QStringList metaKeys;
    if (metadata) {
        for (auto it = metadata->cbegin(); it != metadata->cend(); ++it) {
            const QString key = QStringLiteral("meta_") + it.key();
            m_crashlytics->setCustomValue(it.value(), key);
            metaKeys << key;
        }
    }
    for (const QString& stale : std::as_const(m_metaKeys)) {
        if (!metaKeys.contains(stale))
            m_crashlytics->setCustomValue(std::nullopt, stale);
    }
    m_metaKeys = metaKeys;

    m_crashlytics->record(error);
}

LogError CrashReportingService::nonFatalError(const QString& category, const QString& message) {
    return LogError(QStringLiteral("com.vantu.penwick.") + category, 1, message);
}

void CrashReportingService::recordNonFatal(const QString& category, const QString& message,
                                           const std::optional<Log::Metadata>& metadata) {
    if (!isCollectionEnabled())
        return;
    setErrorKeys(nonFatalError(category, message), category, message, metadata);
}

void CrashReportingService::installLogHooks(Scheduler& mainThread) {
    const QPointer<CrashReportingService> weak(this);
    Scheduler* main = &mainThread;

    Log::setErrorHook([weak, main](const QString& category, const QString& message,
                                   const std::optional<LogError>& error,
                                   const std::optional<Log::Metadata>& metadata) {
        main->post([weak, category, message, error, metadata] {
            if (!weak)
                return;
            if (error)
                weak->setErrorKeys(*error, category, message, metadata);
            else
                weak->recordNonFatal(category, message, metadata);
        });
    });

    Log::setCrashLogHook([weak, main](const QString& line) {
        main->post([weak, line] {
            if (weak && weak->m_crashlytics && weak->isCollectionEnabled())
                weak->m_crashlytics->log(line);
        });
    });

    BreadcrumbService::setCrashKeysHook([weak](const QString& value, const QString& key) {
        if (weak && weak->m_crashlytics && weak->isCollectionEnabled())
            weak->m_crashlytics->setCustomValue(value, key);
    });
}

} // namespace penwick
