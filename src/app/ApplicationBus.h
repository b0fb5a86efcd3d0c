#pragma once

#include "app/LaunchRequest.h"

#include <QDBusConnection>
#include <QObject>

namespace penwick {

// Penwick on the session bus as the freedesktop Application interface
// (org.freedesktop.Application at /com/vantu/penwick, under the desktop file's name
// "com.vantu.penwick"): Activate shows the main window, Open opens "penwick:" links and
// ActivateAction runs "toggle-helper", "open-helper", "close-helper" or "show-window". A later
// start of Penwick reaches the running one here; so can a desktop's own shortcut. Main thread
// only, as QtDBus's connections are.
class ApplicationBus final : public QObject {
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("com.vantu.penwick");
    static inline const QString kObjectPath = QStringLiteral("/com/vantu/penwick");
    static inline const QString kInterface = QStringLiteral("org.freedesktop.Application");

    explicit ApplicationBus(QDBusConnection connection, QObject* parent = nullptr);
    ~ApplicationBus() override;

    // Registers the interface and asks for the well-known name; false without a bus. Another
    // Penwick (on other data) may hold the name: this one is then reached by its unique name.
    bool publish();
    // This connection's unique name (":1.42"); empty without a bus.
    QString uniqueName() const;

    enum class HandOver {
        taken,
        // `busName` is not process `processId` on this bus, or there is no bus.
        notThere,
        // It was asked but did not answer in time (it may still act on the request).
        noAnswer,
        // It was asked and left the bus without an answer.
        ended,
    };
    // Asks the instance that answers to `busName` and runs as `processId` to do `request`:
    // Activate for an empty request, Open for its links, ActivateAction for each command.
    static HandOver handOver(QDBusConnection connection, const QString& busName, qint64 processId,
                             const LaunchRequest& request, int timeoutMs = 10000);

    // Called by the interface's adaptor.
    void receive(const LaunchRequest& request);

Q_SIGNALS:
    // A request that arrived over the bus. Those that came before anything listened go to the
    // first listener, in their order, from the next turn of the loop.
    void requested(const penwick::LaunchRequest& request);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    QDBusConnection m_connection;
    bool m_published = false;
    QList<LaunchRequest> m_unheard;
};

} // namespace penwick
