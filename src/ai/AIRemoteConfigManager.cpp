#include "ai/AIRemoteConfigManager.h"

#include "foundation/Error.h"
#include "foundation/Scheduler.h"
#include "logging/Log.h"
#include "platform/ai/RemoteConfigClient.h"

#include <QPointer>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::ai;

QString describe(const std::exception& error) {
    if (const auto* e = dynamic_cast<const Error*>(&error)) {
        return e->userMessage();
    }
    return QString::fromUtf8(error.what());
}

} // namespace

AIRemoteConfigManager::AIRemoteConfigManager(std::shared_ptr<RemoteConfigClient> client,
                                             Scheduler& mainThread, QObject* parent)
    : QObject(parent), m_client(std::move(client)), m_mainThread(mainThread) {
    for (const AIFeature feature : AIFeatures::all()) {
        m_activeTemplateIDs.insert(feature, AIFeatures::defaultTemplateID(feature));
    }
    Log::debug(kCategory,
               QStringLiteral("AIRemoteConfigManager initialized with fallback defaults"),
               {{QStringLiteral("featureCount"), QString::number(AIFeatures::all().size())}});
}

AIRemoteConfigManager::~AIRemoteConfigManager() = default;

Task<> AIRemoteConfigManager::configure() {
    QPointer<AIRemoteConfigManager> self(this);
    // Kept by this frame: the manager may go while the fetch is under way.
    const std::shared_ptr<RemoteConfigClient> client = m_client;
    Scheduler& mainThread = m_mainThread;
    client->setMinimumFetchInterval(kMinimumFetchInterval);
    QMap<QString, QString> defaults;
    for (const AIFeature feature : AIFeatures::all()) {
        defaults.insert(AIFeatures::remoteConfigKey(feature),
                        AIFeatures::defaultTemplateID(feature));
    }
    client->setDefaults(defaults);

    std::optional<int> status;
    std::optional<LogError> failure;
    QString failureText;
    try {
        status = co_await client->fetchAndActivate();
    } catch (const std::exception& e) {
        failure = LogError(e);
        failureText = describe(e);
    }
    if (status) {
        Log::info(kCategory, QStringLiteral("Remote Config fetched"),
                  {{QStringLiteral("status"), QString::number(*status)}});
        if (self) {
            self->refreshTemplateIDs();
        }
    } else {
        Log::log(Log::Level::error, kCategory,
                 QStringLiteral("Remote Config fetch failed — using fallback defaults"), failure,
                 Log::Metadata{{QStringLiteral("error"), failureText}});
    }
    if (!self) {
        co_return;
    }

    std::weak_ptr<RemoteConfigClient> weakClient = client;
    auto listener = [self, weakClient, &mainThread](std::optional<QStringList> update,
                                                    std::optional<QString> error) {
        if (error) {
            Log::warning(kCategory,
                         QStringLiteral("Remote Config update listener error — Firebase "
                                        "auto-retries"),
                         {{QStringLiteral("error"), *error}});
            return;
        }
        if (!update) {
            return;
        }
        const std::shared_ptr<RemoteConfigClient> live = weakClient.lock();
        if (!live) {
            return;
        }
        live->activate([self, &mainThread](bool, std::optional<QString> activationError) {
            if (activationError) {
                Log::log(
                    Log::Level::error, kCategory,
                    QStringLiteral("Remote Config activation failed after update"),
                    LogError(QStringLiteral("com.vantu.penwick.remoteconfig"), 0, *activationError),
                    Log::Metadata{{QStringLiteral("error"), *activationError}});
                return;
            }
            mainThread.post([self] {
                if (self) {
                    self->refreshTemplateIDs();
                }
                Log::info(kCategory, QStringLiteral("Remote Config updated in real-time"));
            });
        });
    };
    std::shared_ptr<RemoteConfigClient::ListenerRegistration> registration =
        client->addOnConfigUpdateListener(std::move(listener));
    m_registration = registration;
    Log::info(kCategory, QStringLiteral("Remote Config initialized"),
              {{QStringLiteral("templateCount"), QString::number(m_activeTemplateIDs.size())}});
}

QString AIRemoteConfigManager::templateID(AIFeature feature) const {
    const QString candidate =
        m_activeTemplateIDs.value(feature, AIFeatures::defaultTemplateID(feature));
    return candidate.isEmpty() ? AIFeatures::defaultTemplateID(feature) : candidate;
}

void AIRemoteConfigManager::refreshTemplateIDs() {
    int updated = 0;
    QHash<AIFeature, QString> next = m_activeTemplateIDs;
    for (const AIFeature feature : AIFeatures::all()) {
        const QString value = m_client->stringValue(AIFeatures::remoteConfigKey(feature));
        if (!value.isEmpty()) {
            next.insert(feature, value);
            ++updated;
        }
    }
    Log::debug(kCategory, QStringLiteral("Refreshed template IDs from Remote Config"),
               {{QStringLiteral("updated"), QString::number(updated)},
                {QStringLiteral("total"), QString::number(AIFeatures::all().size())}});
    if (next != m_activeTemplateIDs) {
        m_activeTemplateIDs = std::move(next);
        Q_EMIT activeTemplateIDsChanged();
    }
}

} // namespace penwick
