#include "platform/input/X11KeyGrabber.h"

#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

namespace {
constexpr quint8 kBadAccess = 10;
}

X11KeyGrabber::X11KeyGrabber(QByteArray display, QObject* parent) : KeyGrabber(parent) {
    qRegisterMetaType<KeyChord>();
    m_connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(m_connection))
        return;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_map.load(m_connection);
    m_notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11KeyGrabber::readEvents);
}

X11KeyGrabber::~X11KeyGrabber() {
    if (isConnected()) {
        ungrabAll();
        xcb_flush(m_connection);
    }
    xcb_disconnect(m_connection);
}

bool X11KeyGrabber::isConnected() const {
    return m_connection && !xcb_connection_has_error(m_connection);
}

QList<quint16> X11KeyGrabber::lockVariants() const {
    const quint16 numLock = m_map.numLockMask();
    return {0, X11Mask::Lock, numLock, quint16(X11Mask::Lock | numLock)};
}

KeyGrabber::GrabResult X11KeyGrabber::grab(const KeyChord& chord) {
    for (const Grab& held : m_grabs) {
        if (held.chord == chord)
            return GrabResult::grabbed;
    }
    if (!isConnected())
        return GrabResult::unavailable;
    const auto keysym = KeyTable::keysymForVirtualKey(chord.virtualKey);
    const auto keycode = keysym ? m_map.keycodeFor(*keysym) : std::nullopt;
    if (!keycode)
        return GrabResult::unavailable;
    const quint16 mask = chord.anyModifiers ? 0 : KeyTable::x11Mask(chord.modifiers);
    const GrabResult result = grabKeycode(*keycode, mask, chord.anyModifiers);
    if (result == GrabResult::grabbed)
        m_grabs.append({chord, *keycode, mask});
    scheduleRead();
    return result;
}

KeyGrabber::GrabResult X11KeyGrabber::grabKeycode(quint8 keycode, quint16 mask, bool anyModifiers) {
    const QList<quint16> variants =
        anyModifiers ? QList<quint16>{X11Mask::AnyModifier} : lockVariants();
    QList<xcb_void_cookie_t> cookies;
    for (quint16 variant : variants) {
        cookies.append(xcb_grab_key_checked(m_connection, 0, m_root, quint16(mask | variant),
                                            keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool taken = false;
    bool failed = false;
    QList<quint16> held;
    for (int i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[i])) {
            (error->error_code == kBadAccess ? taken : failed) = true;
            std::free(error);
        } else {
            held.append(variants[i]);
        }
    }
    if (!taken && !failed)
        return GrabResult::grabbed;
    for (quint16 variant : held)
        xcb_ungrab_key(m_connection, keycode, m_root, quint16(mask | variant));
    xcb_flush(m_connection);
    return taken ? GrabResult::taken : GrabResult::unavailable;
}

void X11KeyGrabber::ungrab(const KeyChord& chord) {
    for (qsizetype i = 0; i < m_grabs.size(); ++i) {
        if (m_grabs[i].chord == chord) {
            ungrabKeycode(m_grabs[i].keycode, m_grabs[i].mask, chord.anyModifiers);
            m_grabs.removeAt(i);
            return;
        }
    }
}

void X11KeyGrabber::ungrabKeycode(quint8 keycode, quint16 mask, bool anyModifiers) {
    if (!isConnected())
        return;
    const QList<quint16> variants =
        anyModifiers ? QList<quint16>{X11Mask::AnyModifier} : lockVariants();
    for (quint16 variant : variants)
        xcb_ungrab_key(m_connection, keycode, m_root, quint16(mask | variant));
    xcb_flush(m_connection);
}

QList<KeyChord> X11KeyGrabber::grabbedChords() const {
    QList<KeyChord> chords;
    for (const Grab& held : m_grabs)
        chords.append(held.chord);
    return chords;
}

// Replies read while grabbing may have pulled events into xcb's queue, where the socket
// notifier cannot see them; they are read on the next turn of the event loop.
void X11KeyGrabber::scheduleRead() {
    if (m_readScheduled)
        return;
    m_readScheduled = true;
    QMetaObject::invokeMethod(this, &X11KeyGrabber::readEvents, Qt::QueuedConnection);
}

void X11KeyGrabber::reloadKeyboardMap() {
    // The server announces a new map whenever the keyboard that typed last changes (the first
    // XTEST key after start does so), mostly with every key where it was. A grab given back
    // and taken again would leave a moment in which its key goes to the focused window, so
    // only the grabs whose keycode or Num Lock bit moved are taken again.
    X11KeyboardMap fresh;
    fresh.load(m_connection);
    const bool locksMoved = fresh.numLockMask() != m_map.numLockMask();
    QList<Grab> moved;
    for (qsizetype i = 0; i < m_grabs.size();) {
        const Grab& held = m_grabs[i];
        const auto keysym = KeyTable::keysymForVirtualKey(held.chord.virtualKey);
        const auto keycode = keysym ? fresh.keycodeFor(*keysym) : std::nullopt;
        if (keycode == held.keycode && !(locksMoved && !held.chord.anyModifiers)) {
            ++i;
            continue;
        }
        ungrabKeycode(held.keycode, held.mask, held.chord.anyModifiers);
        moved.append(m_grabs.takeAt(i));
    }
    m_map = fresh;
    for (const Grab& held : moved)
        grab(held.chord);
}

void X11KeyGrabber::readEvents() {
    m_readScheduled = false;
    if (!isConnected()) {
        if (m_notifier)
            m_notifier->setEnabled(false);
        return;
    }
    // A receiver of `pressed` may destroy the grabber.
    const QPointer<X11KeyGrabber> self(this);
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const quint8 type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const bool isRepeat =
                key->detail == m_lastReleaseKeycode && key->time == m_lastReleaseTime;
            const quint16 lockBits = quint16(X11Mask::Lock | m_map.numLockMask());
            const quint16 state = quint16(key->state & ~lockBits & 0xff);
            for (const Grab& held : m_grabs) {
                if (held.keycode != key->detail)
                    continue;
                m_heldKeycode = key->detail;
                if (held.chord.anyModifiers) {
                    KeyChord pressedChord = held.chord;
                    pressedChord.modifiers = KeyTable::modifiersFromX11Mask(state);
                    reportPress(pressedChord, isRepeat, key->time);
                    break;
                }
                if (KeyTable::x11Mask(KeyTable::modifiersFromX11Mask(state)) == held.mask) {
                    reportPress(held.chord, isRepeat, key->time);
                    break;
                }
            }
        } else if (type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_release_event_t*>(event);
            m_lastReleaseKeycode = key->detail;
            m_lastReleaseTime = key->time;
            if (key->detail == m_heldKeycode)
                m_heldKeycode = 0;
        } else if (type == XCB_MAPPING_NOTIFY) {
            const auto* mapping = reinterpret_cast<const xcb_mapping_notify_event_t*>(event);
            if (mapping->request != XCB_MAPPING_POINTER)
                reloadKeyboardMap();
        }
        std::free(event);
        if (!self)
            return;
    }
    xcb_flush(m_connection);
}

} // namespace penwick
