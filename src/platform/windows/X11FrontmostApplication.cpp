#include "platform/windows/X11FrontmostApplication.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace penwick {

namespace {
// Windows above the focus that are searched for WM_CLASS: a reparenting window manager puts the
// client a few levels below the frame, toolkits put focus proxies below the client.
constexpr int kMaxAncestors = 16;
} // namespace

X11FrontmostApplication::X11FrontmostApplication(QByteArray display, QObject* parent)
    : FrontmostApplicationSource(parent) {
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(m_connection);
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11FrontmostApplication::readEvents);
}

X11FrontmostApplication::~X11FrontmostApplication() {
    xcb_disconnect(m_connection);
}

bool X11FrontmostApplication::isConnected() const {
    return m_connection && !xcb_connection_has_error(m_connection);
}

quint32 X11FrontmostApplication::atom(const char* name) {
    const QByteArray key(name);
    if (const auto it = m_atoms.constFind(key); it != m_atoms.cend())
        return *it;
    auto* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, quint16(key.size()), name), nullptr);
    const quint32 value = reply ? quint32(reply->atom) : quint32(XCB_ATOM_NONE);
    std::free(reply);
    if (value != XCB_ATOM_NONE)
        m_atoms.insert(key, value);
    return value;
}

QByteArray X11FrontmostApplication::property(quint32 window, quint32 property, quint32 type,
                                             quint32 maxBytes) {
    if (property == XCB_ATOM_NONE)
        return {};
    auto* reply = xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, property, type, 0, (maxBytes + 3) / 4), nullptr);
    if (!reply)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

std::optional<quint32> X11FrontmostApplication::activeWindow() {
    const QByteArray value = property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4);
    if (value.size() == 4) {
        quint32 window = 0;
        std::memcpy(&window, value.constData(), 4);
        return window ? std::optional<quint32>(window) : std::nullopt;
    }
    // No window manager keeps _NET_ACTIVE_WINDOW: the input focus decides.
    auto* focus =
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
    const quint32 window = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root)
        return std::nullopt;
    return window;
}

bool X11FrontmostApplication::isTkClient(quint32 window) {
    // Each Tk interpreter lists its communication window ("<hex id> <name>" a line) on the root;
    // windows of one X client share the id bits outside the resource mask.
    const QByteArray registry = property(m_root, atom("InterpRegistry"), XCB_ATOM_STRING, 65536);
    const quint32 client = ~xcb_get_setup(m_connection)->resource_id_mask;
    for (const QByteArray& line : registry.split('\n')) {
        bool ok = false;
        const quint32 comm = line.trimmed().split(' ').value(0).toUInt(&ok, 16);
        if (ok && comm && (comm & client) == (window & client))
            return true;
    }
    return false;
}

std::optional<ApplicationIdentity> X11FrontmostApplication::identityOf(quint32 windowId) {
    if (!isConnected())
        return std::nullopt;
    quint32 window = windowId;
    for (int level = 0; level < kMaxAncestors && window && window != m_root; ++level) {
        const QByteArray wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (!wmClass.isEmpty()) {
            ApplicationIdentity identity;
            const QList<QByteArray> parts = wmClass.split('\0');
            identity.wmInstance = QString::fromLocal8Bit(parts.value(0));
            identity.wmClass = QString::fromLocal8Bit(parts.value(1));
            identity.windowId = window;
            const QByteArray pid = property(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 4);
            if (pid.size() == 4) {
                quint32 value = 0;
                std::memcpy(&value, pid.constData(), 4);
                identity.processId = value;
            }
            const quint32 utf8 = atom("UTF8_STRING");
            identity.isTk = isTkClient(window);
            for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
                const QByteArray id = property(window, atom(name), utf8, 1024);
                if (!id.isEmpty()) {
                    identity.desktopFileId = QString::fromUtf8(id).trimmed();
                    break;
                }
            }
            return identity;
        }
        auto* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        window = tree ? tree->parent : 0;
        std::free(tree);
    }
    return std::nullopt;
}

std::optional<ApplicationIdentity> X11FrontmostApplication::frontmost() {
    if (!isConnected())
        return std::nullopt;
    const auto window = activeWindow();
    auto identity = window ? identityOf(*window) : std::nullopt;
    // The replies may have pulled change events into xcb's queue, out of the notifier's sight.
    QMetaObject::invokeMethod(this, &X11FrontmostApplication::readEvents, Qt::QueuedConnection);
    return identity;
}

bool X11FrontmostApplication::hasWindowManager() {
    if (!isConnected())
        return false;
    return !property(m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4).isEmpty() ||
           !property(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4).isEmpty();
}

void X11FrontmostApplication::sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void X11FrontmostApplication::sendActiveWindowMessage(quint32 windowId, quint32 source,
                                                      quint32 time) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowId;
    message.type = atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = source;
    message.data.data32[1] = time;
    message.data.data32[2] = activeWindow().value_or(XCB_NONE);
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
}

bool X11FrontmostApplication::activate(quint32 windowId) {
    if (!isConnected() || !windowId)
        return false;
    if (hasWindowManager()) {
        // A window manager is in charge of focus: ask it, as a pager would (source 2).
        sendActiveWindowMessage(windowId, 2, XCB_CURRENT_TIME);
    } else {
        // Requests on a window that has gone meanwhile fail with an error reply on this
        // connection, which xcb hands back as an event and which changes nothing.
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, windowId, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, windowId, XCB_CURRENT_TIME);
    }
    sync();
    return isConnected();
}

quint32 X11FrontmostApplication::serverTime() {
    if (!m_timeWindow) {
        m_timeWindow = xcb_generate_id(m_connection);
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_timeWindow, m_root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &mask);
    }
    const quint32 stamp = atom("_PENWICK_TIMESTAMP");
    xcb_change_property(m_connection, XCB_PROP_MODE_APPEND, m_timeWindow, stamp, XCB_ATOM_STRING, 8,
                        0, nullptr);
    xcb_flush(m_connection);
    // The notification follows at once; a change of the active window met on the way is
    // reported afterwards, as readEvents() would have.
    QMetaObject::invokeMethod(this, &X11FrontmostApplication::readEvents, Qt::QueuedConnection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
        quint32 time = 0;
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == m_timeWindow && notify->atom == stamp)
                time = notify->time;
            m_activeMayHaveChanged |=
                notify->window == m_root && notify->atom == atom("_NET_ACTIVE_WINDOW");
        }
        std::free(event);
        if (time)
            return time;
    }
    return XCB_CURRENT_TIME;
}

bool X11FrontmostApplication::activateOwnWindow(quint32 windowId) {
    if (!isConnected() || !windowId)
        return false;
    const quint32 time = serverTime();
    if (hasWindowManager()) {
        // The program asking for its own window (source 1) with a time no older than the user's
        // last input: a window manager that prevents focus stealing lets it through.
        sendActiveWindowMessage(windowId, 1, time);
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, windowId, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, windowId, time);
    }
    sync();
    return isConnected();
}

bool X11FrontmostApplication::compositingManagerRunning() {
    if (!isConnected())
        return false;
    const quint32 selection = atom("_NET_WM_CM_S0");
    auto* reply = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

void X11FrontmostApplication::readEvents() {
    if (!isConnected()) {
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    bool activeChanged = std::exchange(m_activeMayHaveChanged, false);
    const quint32 netActive = atom("_NET_ACTIVE_WINDOW");
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            activeChanged |= notify->window == m_root && notify->atom == netActive;
        }
        std::free(event);
    }
    if (!activeChanged)
        return;
    const auto now = frontmost();
    if (now == m_lastReported)
        return;
    m_lastReported = now;
    emit frontmostChanged();
}

} // namespace penwick
