#include "platform/input/X11ActivationKeyTap.h"

#include "platform/input/X11InputObserver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace penwick {

namespace {
const QString kThreadName = QStringLiteral("com.vantu.penwick.key-dictation-tap");
} // namespace

struct X11ActivationKeyTap::Connection {
    // Keyboard map lookups and the lock repair.
    Display* display = nullptr;
    // The grab, over xcb so that a grab another client holds is an answer, not a fatal Xlib error.
    xcb_connection_t* grab = nullptr;
    xcb_window_t root = 0;
    KeyCode grabbedCaps = 0;

    ~Connection() {
        if (grab) {
            if (grabbedCaps) {
                xcb_ungrab_key(grab, grabbedCaps, root, XCB_MOD_MASK_ANY);
                xcb_flush(grab);
            }
            xcb_disconnect(grab);
        }
        if (display)
            XCloseDisplay(display);
    }
    // Reads and drops what the grab sends this connection, so nothing piles up on it.
    void drain() const {
        if (!grab)
            return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(grab))
            std::free(event);
    }
};

X11ActivationKeyTap::X11ActivationKeyTap(QByteArray display) : m_display(std::move(display)) {}

X11ActivationKeyTap::~X11ActivationKeyTap() {
    stop();
}

bool X11ActivationKeyTap::isRunning() const {
    return m_observer && m_observer->isRunning();
}

void X11ActivationKeyTap::start(const ActivationKeys& keys, Handler handler) {
    if (m_observer)
        throw InputError(InputError::Unavailable, QStringLiteral("The key tap already runs."));
    m_keys = keys;
    m_handler = std::move(handler);
    try {
        startObserving();
    } catch (...) {
        m_handler = {};
        throw;
    }
}

void X11ActivationKeyTap::stop() {
    stopObserving();
    m_handler = {};
}

void X11ActivationKeyTap::setKeys(const ActivationKeys& keys) {
    if (keys == m_keys)
        return;
    m_keys = keys;
    if (!m_observer)
        return;
    stopObserving();
    startObserving();
}

void X11ActivationKeyTap::startObserving() {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(m_display.isEmpty() ? nullptr : m_display.constData());
    if (!connection->display)
        throw InputError(InputError::Unavailable, QStringLiteral("No X display to watch keys on."));
    int opcode = 0;
    int event = 0;
    int error = 0;
    if (!XQueryExtension(connection->display, "XTEST", &opcode, &event, &error))
        throw InputError(InputError::Unavailable,
                         QStringLiteral("The X server does not offer the XTEST extension."));
    Display* display = connection->display;

    KeySym substitute = NoSymbol;
    if (!m_keys.substituteKeysym.isEmpty())
        substitute = XStringToKeysym(m_keys.substituteKeysym.toLatin1().constData());
    if (substitute == NoSymbol) {
        const KeySym fn = XStringToKeysym("XF86Fn");
        substitute = fn != NoSymbol && XKeysymToKeycode(display, fn) ? fn : XK_Control_R;
    }
    m_substitute = quint32(substitute);

    if (m_keys.capsLock) {
        const KeyCode caps = XKeysymToKeycode(display, XK_Caps_Lock);
        connection->grab =
            xcb_connect(m_display.isEmpty() ? nullptr : m_display.constData(), nullptr);
        if (caps && connection->grab && !xcb_connection_has_error(connection->grab)) {
            connection->root = xcb_setup_roots_iterator(xcb_get_setup(connection->grab)).data->root;
            xcb_generic_error_t* refused = xcb_request_check(
                connection->grab,
                xcb_grab_key_checked(connection->grab, 1, connection->root, XCB_MOD_MASK_ANY, caps,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            // Held by another program: Caps Lock still starts dictation (and its lock is still
            // put back), it just also reaches the window in front.
            if (refused)
                std::free(refused);
            else
                connection->grabbedCaps = caps;
        }
    }

    auto observer = std::make_unique<X11InputObserver>(kThreadName, m_display, true);
    const bool capsMode = m_keys.capsLock;
    const quint32 substituteSym = m_substitute;
    // State of the tap thread alone.
    struct Held {
        bool activationDown = false;
        bool capsWasLocked = false;
    };
    auto held = std::make_shared<Held>();
    Connection* raw = connection.get();
    Handler handler = m_handler;
    auto onEvent = [=](const InputEvent& input) {
        if (input.kind == InputEvent::Kind::ButtonDown)
            return;
        const bool down = input.kind == InputEvent::Kind::KeyDown;
        const quint32 sym = input.keysym;
        const bool isCaps = sym == XK_Caps_Lock;
        const bool isActivation = capsMode ? isCaps : sym == substituteSym;
        if (isActivation) {
            if (capsMode) {
                raw->drain();
                if (down) {
                    // One press, one tap; a repeat while held is no new press.
                    if (held->activationDown)
                        return;
                    held->activationDown = true;
                    held->capsWasLocked = input.capsLocked;
                    handler({ActivationKeyEvent::Kind::activationDown, true});
                } else {
                    held->activationDown = false;
                    // The server toggled the lock although nobody saw the key: put it back.
                    XkbLockModifiers(raw->display, XkbUseCoreKbd, LockMask,
                                     held->capsWasLocked ? LockMask : 0);
                    XFlush(raw->display);
                    handler({ActivationKeyEvent::Kind::activationUp, true});
                }
                return;
            }
            if (down == held->activationDown)
                return; // auto-repeat
            held->activationDown = down;
            handler({down ? ActivationKeyEvent::Kind::activationDown
                          : ActivationKeyEvent::Kind::activationUp,
                     false});
            return;
        }
        if (!down)
            return;
        if (sym == XK_Escape)
            handler({ActivationKeyEvent::Kind::escapeDown, false});
        else
            handler({ActivationKeyEvent::Kind::otherKeyDown, false});
    };
    observer->start(onEvent);
    m_connection = std::move(connection);
    m_observer = std::move(observer);
}

void X11ActivationKeyTap::stopObserving() {
    if (m_observer) {
        m_observer->stop();
        m_observer.reset();
    }
    m_connection.reset();
}

} // namespace penwick
