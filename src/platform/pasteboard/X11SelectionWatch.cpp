#include "platform/pasteboard/X11SelectionWatch.h"
#include "platform/windows/X11Atom.h"

#include <QPointer>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace penwick {

class X11SelectionWatch::Connection final {
public:
    Connection(const QByteArray& display, X11SelectionWatch* owner) : m_owner(owner) {
        m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
        if (!m_connection || xcb_connection_has_error(m_connection) || !selectNotices() ||
            ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        m_thread = std::thread([this] { run(); });
    }
    ~Connection() {
        if (m_thread.joinable()) {
            m_stopping = true;
            const char byte = 1;
            (void)!::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (const int fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
        }
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    bool isConnected() const { return m_thread.joinable(); }

private:
    bool selectNotices() {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!extension || !extension->present)
            return false;
        m_firstEvent = extension->first_event;
        std::free(xcb_xfixes_query_version_reply(
            m_connection, xcb_xfixes_query_version(m_connection, 1, 0), nullptr));
        m_clipboard = internX11Atom(m_connection, "CLIPBOARD");
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        if (!screen || m_clipboard == XCB_ATOM_NONE)
            return false;
        for (const xcb_atom_t selection : {m_clipboard, xcb_atom_t(XCB_ATOM_PRIMARY)}) {
            xcb_xfixes_select_selection_input(m_connection, screen->root, selection,
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        }
        // Selected before the thread starts: no change after the constructor goes unheard.
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        return !xcb_connection_has_error(m_connection);
    }

    void run() {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (!m_stopping) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                handle(*event);
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return;
            pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
        }
    }

    void handle(const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
            return;
        xcb_xfixes_selection_notify_event_t notice;
        std::memcpy(&notice, &event, sizeof notice);
        if (notice.owner == XCB_WINDOW_NONE)
            return;
        const X11Selection selection =
            notice.selection == m_clipboard ? X11Selection::clipboard : X11Selection::primary;
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, selection] {
                if (owner)
                    emit owner->ownerChanged(selection);
            },
            Qt::QueuedConnection);
    }

    QPointer<X11SelectionWatch> m_owner;
    xcb_connection_t* m_connection = nullptr;
    uint8_t m_firstEvent = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

X11SelectionWatch::X11SelectionWatch(const QByteArray& display, QObject* parent)
    : QObject(parent), m_connection(std::make_unique<Connection>(display, this)) {}

X11SelectionWatch::~X11SelectionWatch() = default;

bool X11SelectionWatch::isConnected() const {
    return m_connection->isConnected();
}

} // namespace penwick
