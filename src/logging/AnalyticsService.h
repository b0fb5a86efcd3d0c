#pragma once

#include "logging/AnalyticsEvent.h"
#include "platform/cloud/AnalyticsClient.h"

#include <QObject>
#include <QProperty>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace penwick {

class UserDefaults;

// The one gate to product analytics. Every operation is safe before configure() (it then only
// logs) and none fails or blocks. Main thread only: callers elsewhere hop to the main thread.
class AnalyticsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConfigured READ isConfigured NOTIFY isConfiguredChanged BINDABLE
                   bindableIsConfigured)
public:
    using ClientFactory =
        std::function<std::unique_ptr<AnalyticsClientProtocol>(const AnalyticsClientSettings&)>;

    // `factory` makes the client at configure().
    explicit AnalyticsService(ClientFactory factory, QObject* parent = nullptr);
    ~AnalyticsService() override;

    bool isConfigured() const { return m_isConfigured; }
    QBindable<bool> bindableIsConfigured() { return &m_isConfigured; }
    AnalyticsClientProtocol* client() const { return m_client.get(); }

    // The app's client: it batches to the default sink on `mainThread`, stamps events with
    // `clock` and keeps its device and session state in `storage`.
    static ClientFactory localClientFactory(Scheduler& mainThread, const Clock& clock,
                                            UserDefaults& storage);

    // The settings the client is created with; the project key comes from
    // PENWICK_ANALYTICS_KEY, never from the program.
    static AnalyticsClientSettings clientSettings();

    void configure();
    void track(const AnalyticsEvent& event);
    void flush();
    void identify(const QString& userId);
    void setUserPropertiesOnce(const QVariantMap& properties);
    void setUserProperties(const QVariantMap& properties);
    void reset();

    // Fills Log::analyticsErrorHook with a callable that holds `service`: each error or fault
    // line builds its error event on the logging thread and sends it from `mainThread`.
    static void installErrorHook(std::shared_ptr<AnalyticsService> service, Scheduler& mainThread);

Q_SIGNALS:
    void isConfiguredChanged();
    void clientChanged();

private:
    void setUserPropertiesWith(const QVariantMap& properties, UserPropertyOperation::Kind kind);

    ClientFactory m_factory;
    std::unique_ptr<AnalyticsClientProtocol> m_client;
    Q_OBJECT_BINDABLE_PROPERTY_WITH_ARGS(AnalyticsService, bool, m_isConfigured, false,
                                         &AnalyticsService::isConfiguredChanged)
};

} // namespace penwick
