#pragma once

// The screen as a bench of the helper panel watches it: top-level windows as the X server maps
// and unmaps them, told apart from tooltips and menus by their size, and the keyboard focus.

#include <QElapsedTimer>

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <memory>

namespace penwick::bench {

class PanelWatch {
public:
    // A window at least this large a side is a panel, not a tooltip or a menu.
    static constexpr int kPanelSide = 150;
    static constexpr int kTimeoutMs = 15000;

    PanelWatch() : m_connection(xcb_connect(nullptr, nullptr), xcb_disconnect) {
        if (xcb_connection_has_error(m_connection.get()))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get())).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection.get(), m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection.get());
        m_ok = true;
    }
    bool ok() const { return m_ok; }
    void drain() {
        while (auto* event = xcb_poll_for_event(m_connection.get()))
            std::free(event);
    }
    // Milliseconds on `clock` until a panel-sized window maps (`mapped`) or one unmaps; -1 when
    // none did in time.
    double until(bool mapped, const QElapsedTimer& clock) {
        const uint8_t wanted = mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY;
        while (clock.elapsed() < kTimeoutMs) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(
                xcb_poll_for_event(m_connection.get()), std::free);
            if (!event) {
                pollfd entry{xcb_get_file_descriptor(m_connection.get()), POLLIN, 0};
                ::poll(&entry, 1, 1);
                continue;
            }
            if ((event->response_type & 0x7f) != wanted)
                continue;
            const double at = double(clock.nsecsElapsed()) / 1e6;
            const xcb_window_t window =
                mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window
                       : reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window;
            if (!mapped || isPanelSized(window))
                return at;
        }
        return -1;
    }
    // The window with the keyboard focus, as the X server says.
    xcb_window_t focus() {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection.get(), xcb_get_input_focus(m_connection.get()),
                                      nullptr),
            std::free);
        return reply ? reply->focus : XCB_NONE;
    }
    bool isPanelSized(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(m_connection.get(), xcb_get_geometry(m_connection.get(), window),
                                   nullptr),
            std::free);
        return geometry && geometry->width >= kPanelSide && geometry->height >= kPanelSide;
    }

private:
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> m_connection;
    xcb_window_t m_root = XCB_NONE;
    bool m_ok = false;
};

} // namespace penwick::bench
