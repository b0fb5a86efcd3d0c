#include "app/TrayPresence.h"
#include "platform/windows/X11Atom.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    return connection && !xcb_connection_has_error(connection) ? connection : nullptr;
}

// The screen Qt's connection opened: the one after the dot of DISPLAY, 0 without one.
int screenNumber() {
    const QByteArray display = qgetenv("DISPLAY");
    const int colon = display.lastIndexOf(':');
    const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
    return dot < 0 ? 0 : display.mid(dot + 1).toInt();
}

QByteArray traySelectionName() {
    return "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber());
}

xcb_window_t rootWindow(xcb_connection_t* connection) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = screenNumber(); i > 0 && screens.rem > 1; --i)
        xcb_screen_next(&screens);
    return screens.data ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

TrayPresence::TrayPresence(QObject* parent) : QObject(parent) {}

TrayPresence::~TrayPresence() {
    if (m_watching && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayPresence::statusNotifierHostPresent() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusInterface watcher(kWatcherService, kWatcherPath, kWatcherService, bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

bool TrayPresence::xembedTrayPresent() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const xcb_atom_t selection = internX11Atom(connection, traySelectionName());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

void TrayPresence::watch() {
    if (m_watching)
        return;
    m_watching = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // A watcher that starts with its host, or a host that registers with a running watcher.
        m_busWatcher = std::make_unique<QDBusServiceWatcher>(
            kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration);
        connect(m_busWatcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
                &TrayPresence::hostMayHaveAppeared);
        bus.connect(kWatcherService, kWatcherPath, kWatcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this,
                    SLOT(hostMayHaveAppeared()));
    }
    if (xcb_connection_t* connection = x11Connection()) {
        // A tray manager that takes the selection says so to every client listening on the root
        // window (the "MANAGER" message of the system tray protocol).
        m_managerAtom = internX11Atom(connection, "MANAGER");
        m_traySelection = internX11Atom(connection, traySelectionName());
        const xcb_window_t root = rootWindow(connection);
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, root), nullptr);
        if (attributes) {
            const quint32 mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        std::free(attributes);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

bool TrayPresence::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!m_watching || eventType != "xcb_generic_event_t" || m_managerAtom == XCB_ATOM_NONE)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->type == m_managerAtom && client->format == 32 &&
        client->data.data32[1] == m_traySelection) {
        // Handled once the event has gone its way through Qt, which docks nothing itself yet.
        QMetaObject::invokeMethod(
            this, [this] { trayAppeared(QStringLiteral("xembed")); }, Qt::QueuedConnection);
    }
    return false;
}

void TrayPresence::hostMayHaveAppeared() {
    if (m_watching && statusNotifierHostPresent())
        trayAppeared(QStringLiteral("status-notifier"));
}

void TrayPresence::trayAppeared(const QString& kind) {
    if (!m_watching)
        return;
    m_watching = false;
    m_busWatcher.reset();
    QDBusConnection::sessionBus().disconnect(kWatcherService, kWatcherPath, kWatcherService,
                                             QStringLiteral("StatusNotifierHostRegistered"), this,
                                             SLOT(hostMayHaveAppeared()));
    QCoreApplication::instance()->removeNativeEventFilter(this);
    Q_EMIT appeared(kind);
}

} // namespace penwick
