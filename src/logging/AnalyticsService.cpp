#include "logging/AnalyticsService.h"

#include "foundation/UserDefaults.h"
#include "logging/AppVersion.h"

#include <QDebug>

namespace penwick {

namespace {

constexpr Log::Category kCategory = Log::Category::analytics;

bool isInteger(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The textual description of a value the client does not carry as such.
QString describe(const QVariant& value) {
    if (value.canConvert<QString>()) {
        const QString text = value.toString();
        if (!text.isEmpty() || value.typeId() == QMetaType::QByteArray)
            return text;
    }
    QString text;
    QDebug(&text).noquote().nospace() << value;
    return text;
}

QVariant typedValue(const QVariant& value, UserPropertyOperation::Kind kind) {
    if (value.typeId() == QMetaType::QString)
        return value;
    if (isInteger(value))
        return QVariant::fromValue(value.toLongLong());
    if (value.typeId() == QMetaType::Bool)
        return value;
    if (kind == UserPropertyOperation::Kind::set &&
        (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float))
        return QVariant::fromValue(value.toDouble());
    return describe(value);
}

} // namespace

AnalyticsService::AnalyticsService(ClientFactory factory, QObject* parent)
    : QObject(parent), m_factory(std::move(factory)) {}

AnalyticsService::~AnalyticsService() = default;

AnalyticsService::ClientFactory AnalyticsService::localClientFactory(Scheduler& mainThread,
                                                                     const Clock& clock,
                                                                     UserDefaults& storage) {
    return
        [&mainThread, &clock, &storage](
            const AnalyticsClientSettings& settings) -> std::unique_ptr<AnalyticsClientProtocol> {
            return std::make_unique<AnalyticsClient>(settings, makeDefaultAnalyticsSink(),
                                                     mainThread, clock, &storage);
        };
}

AnalyticsClientSettings AnalyticsService::clientSettings() {
    AnalyticsClientSettings settings;
    settings.projectKey = qEnvironmentVariable("PENWICK_ANALYTICS_KEY");
    settings.appVersion = AppVersion::current().shortVersion.value_or(QString());
    return settings;
}

void AnalyticsService::configure() {
    if (!m_client && m_factory) {
        m_client = m_factory(clientSettings());
        Q_EMIT clientChanged();
    }
    m_isConfigured = true;
    Log::info(kCategory, QStringLiteral("Analytics client configured"),
              {{QStringLiteral("environment"), QStringLiteral("production")}});
}

void AnalyticsService::track(const AnalyticsEvent& event) {
    const QString name = event.eventName();
    if (m_client)
        m_client->track(name, event.properties());
    Log::debug(kCategory, QStringLiteral("Event tracked: ") + name);
}

void AnalyticsService::flush() {
    if (m_client)
        m_client->flush();
    Log::debug(kCategory, QStringLiteral("Flushing event queue"));
}

void AnalyticsService::identify(const QString& userId) {
    if (!m_client) {
        Log::warning(kCategory,
                     QStringLiteral("Identify called before the analytics client exists; user ID "
                                    "not set"),
                     {{QStringLiteral("isConfigured"),
                       m_isConfigured ? QStringLiteral("true") : QStringLiteral("false")}});
        return;
    }
    m_client->setUserId(userId);
    Log::debug(kCategory, QStringLiteral("User identified in analytics client"),
               {{QStringLiteral("userIdPrefix"), userId.left(8)}});
}

void AnalyticsService::setUserPropertiesOnce(const QVariantMap& properties) {
    setUserPropertiesWith(properties, UserPropertyOperation::Kind::setOnce);
}

void AnalyticsService::setUserProperties(const QVariantMap& properties) {
    setUserPropertiesWith(properties, UserPropertyOperation::Kind::set);
}

void AnalyticsService::setUserPropertiesWith(const QVariantMap& properties,
                                             UserPropertyOperation::Kind kind) {
    Log::debug(kCategory,
               kind == UserPropertyOperation::Kind::setOnce
                   ? QStringLiteral("Setting one-time user properties")
                   : QStringLiteral("Setting user properties"),
               {{QStringLiteral("count"), QString::number(properties.size())}});
    std::vector<UserPropertyOperation> batch;
    batch.reserve(static_cast<std::size_t>(properties.size()));
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        batch.push_back({kind, it.key(), typedValue(it.value(), kind)});
    if (m_client)
        m_client->identify(batch);
}

void AnalyticsService::reset() {
    if (m_client)
        m_client->reset();
    Log::info(kCategory, QStringLiteral("User reset — userId cleared, new deviceId generated"));
}

void AnalyticsService::installErrorHook(std::shared_ptr<AnalyticsService> service,
                                        Scheduler& mainThread) {
    Scheduler* main = &mainThread;
    Log::setAnalyticsErrorHook([service, main](const QString& category, const QString& message,
                                               const std::optional<LogError>& error,
                                               const std::optional<Log::Metadata>& metadata) {
        auto event = std::make_shared<AnalyticsEvent>(
            AnalyticsEvent::errorOccurred(category, message, error, metadata));
        main->post([service, event] { service->track(*event); });
    });
}

} // namespace penwick
