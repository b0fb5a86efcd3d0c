#include "app/ApplicationBus.h"

#include "logging/Log.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaMethod>

#include <utility>

namespace penwick {

namespace {

using Cat = Log::Category;

// RequestName's flag and answers (the bus's own numbers).
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;

// The interface's methods; each hands its request to the bus object, which the shell hears.
class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(ApplicationBus* bus) : QDBusAbstractAdaptor(bus), m_bus(bus) {}

public Q_SLOTS:
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        m_bus->receive({{LaunchRequest::Action::showWindow}, {}});
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        m_bus->receive(LaunchRequest::parse(uris));
    }
    void ActivateAction(const QString& actionName, const QVariantList& parameter,
                        const QVariantMap& platformData) {
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
        if (const auto action = LaunchRequest::actionNamed(actionName)) {
            m_bus->receive({{*action}, {}});
            return;
        }
        Log::warning(Cat::app, QStringLiteral("Unknown application action asked over the bus"),
                     {{QStringLiteral("action"), actionName.left(64)}});
    }

private:
    ApplicationBus* m_bus;
};

} // namespace

ApplicationBus::ApplicationBus(QDBusConnection connection, QObject* parent)
    : QObject(parent), m_connection(std::move(connection)) {
    qRegisterMetaType<LaunchRequest>();
    new ApplicationAdaptor(this);
}

ApplicationBus::~ApplicationBus() {
    if (m_published) {
        m_connection.unregisterObject(kObjectPath);
        m_connection.unregisterService(kServiceName);
    }
}

bool ApplicationBus::publish() {
    if (!m_connection.isConnected()) {
        Log::info(Cat::app, QStringLiteral("No session bus — later starts reach Penwick through "
                                           "its socket only"));
        return false;
    }
    if (!m_connection.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors)) {
        Log::warning(Cat::app, QStringLiteral("The application interface could not be published"),
                     {{QStringLiteral("error"), m_connection.lastError().message()}});
        return false;
    }
    m_published = true;
    // Asked without waiting: the answer only tells whether this instance is also reached by the
    // well-known name, and the bus answers it before any later call of this connection.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << kServiceName << kDoNotQueue;
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid() &&
                    (reply.value() == kPrimaryOwner || reply.value() == kAlreadyOwner))
                    return;
                Log::info(
                    Cat::app,
                    QStringLiteral("Another Penwick holds the application name on this bus — this "
                                   "one answers by its own name"),
                    {{QStringLiteral("name"), uniqueName()}});
            });
    return true;
}

QString ApplicationBus::uniqueName() const {
    return m_connection.isConnected() ? m_connection.baseService() : QString();
}

void ApplicationBus::receive(const LaunchRequest& request) {
    if (isSignalConnected(QMetaMethod::fromSignal(&ApplicationBus::requested)))
        emit requested(request);
    else
        m_unheard.append(request);
}

void ApplicationBus::connectNotify(const QMetaMethod& signal) {
    if (signal != QMetaMethod::fromSignal(&ApplicationBus::requested) || m_unheard.isEmpty())
        return;
    // Queued: the listener is being connected right now, and may not be whole yet.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const LaunchRequest& request : std::exchange(m_unheard, {}))
                emit requested(request);
        },
        Qt::QueuedConnection);
}

ApplicationBus::HandOver ApplicationBus::handOver(QDBusConnection connection,
                                                  const QString& busName, qint64 processId,
                                                  const LaunchRequest& request, int timeoutMs) {
    if (!connection.isConnected() || !connection.interface())
        return HandOver::notThere;
    // A name recorded by a Penwick of another session may belong to anyone on this bus now.
    const QDBusReply<uint> owner = connection.interface()->servicePid(busName);
    if (!owner.isValid() || qint64(owner.value()) != processId)
        return HandOver::notThere;
    QList<QDBusMessage> calls;
    const auto call = [&](const QString& method) {
        return QDBusMessage::createMethodCall(busName, kObjectPath, kInterface, method);
    };
    for (const LaunchRequest::Action action : request.actions) {
        QDBusMessage message = call(QStringLiteral("ActivateAction"));
        message << LaunchRequest::actionName(action) << QVariantList() << QVariantMap();
        calls.append(message);
    }
    if (!request.urls.isEmpty()) {
        QStringList uris;
        for (const QUrl& url : request.urls)
            uris.append(url.toString(QUrl::FullyEncoded));
        QDBusMessage message = call(QStringLiteral("Open"));
        message << uris << QVariantMap();
        calls.append(message);
    }
    if (calls.isEmpty()) {
        QDBusMessage message = call(QStringLiteral("Activate"));
        message << QVariantMap();
        calls.append(message);
    }
    for (qsizetype i = 0; i < calls.size(); ++i) {
        const QDBusMessage reply = connection.call(calls[i], QDBus::Block, timeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            continue;
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
            // The bus says the same of a callee that left it unanswered: its name, gone, tells.
            if (i == 0 && !connection.interface()->isServiceRegistered(busName))
                return HandOver::ended;
            return HandOver::noAnswer;
        }
        // Once a part arrived, sending the whole again another way would do it twice.
        if (i == 0)
            return HandOver::notThere;
        Log::warning(Cat::app, QStringLiteral("Part of a request went unanswered on the bus"),
                     {{QStringLiteral("error"), reply.errorMessage()}});
        break;
    }
    return HandOver::taken;
}

} // namespace penwick

#include "ApplicationBus.moc"
