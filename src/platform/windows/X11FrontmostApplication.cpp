#include "platform/windows/X11FrontmostApplication.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace penwick {

namespace {
// Windows above the focus that are searched for WM_CLASS: a reparenting window manager puts the
// client a few levels below the frame, toolkits put focus proxies below the client.
constexpr int kMaxAncestors = 16;

const xcb_property_notify_event_t* asPropertyNotify(const xcb_generic_event_t* event) {
    return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
               ? reinterpret_cast<const xcb_property_notify_event_t*>(event)
               : nullptr;
}
} // namespace

X11FrontmostApplication::X11FrontmostApplication(QByteArray display, QObject* parent)
    : FrontmostApplicationSource(parent) {
    // The server is asked while the program starts, and the change events are watched from the
    // next turn of the loop on, whether or not anyone has asked yet.
    m_opening = std::async(std::launch::async, [this, display = std::move(display)] {
        Opened opened = open(display);
        QMetaObject::invokeMethod(this, &X11FrontmostApplication::adoptConnection,
                                  Qt::QueuedConnection);
        return opened;
    });
}

X11FrontmostApplication::~X11FrontmostApplication() {
    // A worker still connecting is waited for; the turn it posted goes with this object.
    if (m_opening.valid())
        m_connection = m_opening.get().connection;
    xcb_disconnect(m_connection);
}

X11FrontmostApplication::Opened X11FrontmostApplication::open(const QByteArray& display) {
    Opened opened;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    opened.connection = connection;
    if (xcb_connection_has_error(connection))
        return opened;
    opened.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Every request goes out before the first reply is awaited: one round trip for all.
    const char* const names[] = {"_NET_ACTIVE_WINDOW",
                                 "_NET_SUPPORTING_WM_CHECK",
                                 "_NET_WM_PID",
                                 "InterpRegistry",
                                 "UTF8_STRING",
                                 "_GTK_APPLICATION_ID",
                                 "_KDE_NET_WM_DESKTOP_FILE",
                                 "_PENWICK_TIMESTAMP"};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(connection, 0, quint16(std::strlen(names[i])), names[i]);
    for (std::size_t i = 0; i < std::size(names); ++i) {
        auto* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        if (reply && reply->atom != XCB_ATOM_NONE)
            opened.atoms.insert(QByteArray(names[i]), reply->atom);
        std::free(reply);
    }
    const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, opened.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    return opened;
}

void X11FrontmostApplication::adoptConnection() {
    if (!m_opening.valid())
        return;
    Opened opened = m_opening.get();
    m_connection = opened.connection;
    m_root = opened.root;
    m_atoms = std::move(opened.atoms);
    if (xcb_connection_has_error(m_connection))
        return;
    // Events that came meanwhile wait in the socket: the notifier sees them at once.
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11FrontmostApplication::readEvents);
}

bool X11FrontmostApplication::isConnected() const {
    // Only this object's own thread calls it, which may take the worker's connection over.
    const_cast<X11FrontmostApplication*>(this)->adoptConnection();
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

quint32 X11FrontmostApplication::requestProperty(quint32 window, quint32 property, quint32 type,
                                                 quint32 maxBytes) {
    if (property == XCB_ATOM_NONE)
        return 0;
    return xcb_get_property(m_connection, 0, window, property, type, 0, (maxBytes + 3) / 4)
        .sequence;
}

QByteArray X11FrontmostApplication::propertyReply(quint32 cookie) {
    if (!cookie)
        return {};
    auto* reply = xcb_get_property_reply(m_connection, xcb_get_property_cookie_t{cookie}, nullptr);
    if (!reply)
        return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)),
                     xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

QByteArray X11FrontmostApplication::property(quint32 window, quint32 property, quint32 type,
                                             quint32 maxBytes) {
    return propertyReply(requestProperty(window, property, type, maxBytes));
}

std::optional<quint32> X11FrontmostApplication::activeWindow() {
    // Both questions at once: without a window manager the second answer is the one.
    const quint32 active = requestProperty(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4);
    const xcb_get_input_focus_cookie_t focusCookie = xcb_get_input_focus(m_connection);
    const QByteArray value = propertyReply(active);
    if (value.size() == 4) {
        xcb_discard_reply(m_connection, focusCookie.sequence);
        quint32 window = 0;
        std::memcpy(&window, value.constData(), 4);
        m_activeWindow = window;
        return window ? std::optional<quint32>(window) : std::nullopt;
    }
    auto* focus = xcb_get_input_focus_reply(m_connection, focusCookie, nullptr);
    quint32 window = focus ? focus->focus : XCB_NONE;
    std::free(focus);
    if (window == XCB_INPUT_FOCUS_POINTER_ROOT || window == m_root)
        window = XCB_NONE;
    // The focus changes without a property change to tell of it: never remembered.
    m_activeWindow.reset();
    return window ? std::optional<quint32>(window) : std::nullopt;
}

bool X11FrontmostApplication::isTkClient(quint32 window, const QByteArray& registry) const {
    // Each Tk interpreter lists its communication window ("<hex id> <name>" a line) on the root;
    // windows of one X client share the id bits outside the resource mask.
    const quint32 client = ~xcb_get_setup(m_connection)->resource_id_mask;
    for (const QByteArray& line : registry.split('\n')) {
        bool ok = false;
        const quint32 comm = line.trimmed().split(' ').value(0).toUInt(&ok, 16);
        if (ok && comm && (comm & client) == (window & client))
            return true;
    }
    return false;
}

X11FrontmostApplication::LevelRequests X11FrontmostApplication::requestLevel(quint32 window) {
    // All a window could say goes out at once, its parent too in case it says nothing: one round
    // trip a level, where asking in turn took one a property.
    const quint32 utf8 = atom("UTF8_STRING");
    LevelRequests level;
    level.window = window;
    level.wmClass = requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    level.pid = requestProperty(window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 4);
    level.ids[0] = requestProperty(window, atom("_GTK_APPLICATION_ID"), utf8, 1024);
    level.ids[1] = requestProperty(window, atom("_KDE_NET_WM_DESKTOP_FILE"), utf8, 1024);
    level.tree = xcb_query_tree(m_connection, window).sequence;
    return level;
}

void X11FrontmostApplication::discard(const LevelRequests& level) {
    for (const quint32 cookie : {level.wmClass, level.pid, level.ids[0], level.ids[1], level.tree})
        if (cookie)
            xcb_discard_reply(m_connection, cookie);
}

std::optional<ApplicationIdentity> X11FrontmostApplication::identityOf(quint32 windowId) {
    if (!isConnected())
        return std::nullopt;
    return identityOf(windowId, 0, std::nullopt);
}

std::optional<ApplicationIdentity>
X11FrontmostApplication::identityOf(quint32 windowId, quint32 registry,
                                    std::optional<LevelRequests> first) {
    // Asked once, with the first window's properties: the registry is the root's.
    if (!registry)
        registry = requestProperty(m_root, atom("InterpRegistry"), XCB_ATOM_STRING, 65536);
    quint32 window = windowId;
    for (int level = 0; level < kMaxAncestors && window && window != m_root; ++level) {
        const LevelRequests asked = first && first->window == window
                                        ? *std::exchange(first, std::nullopt)
                                        : requestLevel(window);
        const QByteArray wmClass = propertyReply(asked.wmClass);
        if (wmClass.isEmpty()) {
            for (const quint32 cookie : {asked.pid, asked.ids[0], asked.ids[1]})
                if (cookie)
                    xcb_discard_reply(m_connection, cookie);
            auto* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree_cookie_t{asked.tree}, nullptr);
            window = tree ? tree->parent : 0;
            std::free(tree);
            continue;
        }
        xcb_discard_reply(m_connection, asked.tree);
        ApplicationIdentity identity;
        const QList<QByteArray> parts = wmClass.split('\0');
        identity.wmInstance = QString::fromLocal8Bit(parts.value(0));
        identity.wmClass = QString::fromLocal8Bit(parts.value(1));
        identity.windowId = window;
        const QByteArray pid = propertyReply(asked.pid);
        if (pid.size() == 4) {
            quint32 value = 0;
            std::memcpy(&value, pid.constData(), 4);
            identity.processId = value;
        }
        for (const quint32 cookie : asked.ids) {
            const QByteArray id = propertyReply(cookie);
            if (identity.desktopFileId.isEmpty() && !id.isEmpty())
                identity.desktopFileId = QString::fromUtf8(id).trimmed();
        }
        identity.isTk = isTkClient(window, propertyReply(registry));
        return identity;
    }
    if (registry)
        xcb_discard_reply(m_connection, registry);
    return std::nullopt;
}

std::optional<ApplicationIdentity> X11FrontmostApplication::frontmost() {
    if (!isConnected())
        return std::nullopt;
    // The window last in front is asked about with the question of which one is: opened again
    // over the same program, the panel learns whose it is without a second round trip.
    std::optional<LevelRequests> guess;
    quint32 registry = 0;
    if (m_lastFront) {
        registry = requestProperty(m_root, atom("InterpRegistry"), XCB_ATOM_STRING, 65536);
        guess = requestLevel(*m_lastFront);
    }
    const auto window = activeWindow();
    if (guess && window != m_lastFront) {
        discard(*guess);
        guess.reset();
    }
    std::optional<ApplicationIdentity> identity;
    if (window)
        identity = identityOf(*window, registry, guess);
    else if (registry)
        xcb_discard_reply(m_connection, registry);
    m_lastFront = window;
    // The replies may have pulled change events into xcb's queue, out of the notifier's sight.
    QMetaObject::invokeMethod(this, &X11FrontmostApplication::readEvents, Qt::QueuedConnection);
    return identity;
}

bool X11FrontmostApplication::hasWindowManager() {
    if (!isConnected())
        return false;
    takeEvents();
    if (!m_windowManager) {
        const quint32 check =
            requestProperty(m_root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 4);
        const quint32 active =
            requestProperty(m_root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 4);
        const bool checked = !propertyReply(check).isEmpty();
        m_windowManager = !propertyReply(active).isEmpty() || checked;
    }
    return *m_windowManager;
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
    takeEvents();
    message.data.data32[2] = m_activeWindow ? *m_activeWindow : activeWindow().value_or(XCB_NONE);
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
        if (const auto* notify = asPropertyNotify(event)) {
            if (notify->window == m_timeWindow && notify->atom == stamp)
                time = notify->time;
            notePropertyChange(notify->window, notify->atom);
        }
        std::free(event);
        if (time)
            return time;
    }
    return XCB_CURRENT_TIME;
}

bool X11FrontmostApplication::activateOwnWindow(quint32 windowId,
                                                std::optional<quint32> inputTime) {
    if (!isConnected() || !windowId)
        return false;
    // The input that asked for the window is the user's latest: its own time serves, with no
    // round trip to learn the server's.
    const quint32 time = inputTime ? *inputTime : serverTime();
    if (hasWindowManager()) {
        // The program asking for its own window (source 1) with a time no older than the user's
        // last input: a window manager that prevents focus stealing lets it through.
        sendActiveWindowMessage(windowId, 1, time);
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(m_connection, windowId, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_PARENT, windowId, time);
    }
    // Nobody waits on the answer: a refusal shows as the focus staying where it was, and an
    // error (the window gone meanwhile) comes back as an event that changes nothing.
    xcb_flush(m_connection);
    if (m_activeMayHaveChanged)
        QMetaObject::invokeMethod(this, &X11FrontmostApplication::readEvents, Qt::QueuedConnection);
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

void X11FrontmostApplication::notePropertyChange(quint32 window, quint32 property) {
    if (window != m_root)
        return;
    if (property == atom("_NET_ACTIVE_WINDOW")) {
        m_activeMayHaveChanged = true;
        m_activeWindow.reset();
    }
    // A window manager that starts or stops sets or clears it.
    if (property == atom("_NET_SUPPORTING_WM_CHECK"))
        m_windowManager.reset();
}

void X11FrontmostApplication::takeEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if (const auto* notify = asPropertyNotify(event))
            notePropertyChange(notify->window, notify->atom);
        std::free(event);
    }
}

void X11FrontmostApplication::readEvents() {
    if (!isConnected()) {
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    takeEvents();
    if (!std::exchange(m_activeMayHaveChanged, false))
        return;
    const auto now = frontmost();
    if (now == m_lastReported)
        return;
    m_lastReported = now;
    emit frontmostChanged();
}

} // namespace penwick
