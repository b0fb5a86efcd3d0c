#pragma once

#include "helper/HelperWickTypes.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace penwick {

// Whether the desktop's screen reader is on, as the accessibility bus announces it
// (org.a11y.Status.ScreenReaderEnabled at org.a11y.Bus on the session bus). The value is read
// once without waiting and then follows the bus's change signal, so asking costs nothing. False
// without a session bus or an accessibility bus, and until the first answer arrives. Main thread
// only.
class SessionScreenReaderStatus final : public QObject {
    Q_OBJECT
public:
    // Listens on `bus`, the session bus unless a test hands in another.
    explicit SessionScreenReaderStatus(QDBusConnection bus = QDBusConnection::sessionBus(),
                                       QObject* parent = nullptr);
    ~SessionScreenReaderStatus() override;

    bool isRunning() const { return m_running; }
    // A check for the helper view model; false once this object is gone.
    ScreenReaderCheck check();

private Q_SLOTS:
    void propertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void refresh();

    QDBusConnection m_bus;
    bool m_running = false;
};

} // namespace penwick
