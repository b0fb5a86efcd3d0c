#include "helper/SessionScreenReaderStatus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>

namespace penwick {

namespace {

const QString kService = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kScreenReaderEnabled = QStringLiteral("ScreenReaderEnabled");
constexpr int kCallTimeoutMs = 2000;

} // namespace

SessionScreenReaderStatus::SessionScreenReaderStatus(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {
    if (!m_bus.isConnected()) {
        return;
    }
    m_bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    refresh();
}

SessionScreenReaderStatus::~SessionScreenReaderStatus() = default;

ScreenReaderCheck SessionScreenReaderStatus::check() {
    QPointer<SessionScreenReaderStatus> self(this);
    return [self] { return self && self->isRunning(); };
}

void SessionScreenReaderStatus::refresh() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    call << kStatus << kScreenReaderEnabled;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<QDBusVariant> reply = *finished;
                if (!reply.isError()) {
                    m_running = reply.value().variant().toBool();
                }
                finished->deleteLater();
            });
}

void SessionScreenReaderStatus::propertiesChanged(const QString& interfaceName,
                                                  const QVariantMap& changed,
                                                  const QStringList& invalidated) {
    if (interfaceName != kStatus) {
        return;
    }
    if (changed.contains(kScreenReaderEnabled)) {
        m_running = changed.value(kScreenReaderEnabled).toBool();
    } else if (invalidated.contains(kScreenReaderEnabled)) {
        refresh();
    }
}

} // namespace penwick
