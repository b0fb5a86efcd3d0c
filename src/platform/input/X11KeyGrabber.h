#pragma once

#include "platform/input/KeyGrabber.h"
#include "platform/input/X11KeyboardMap.h"

#include <QByteArray>

class QSocketNotifier;
struct xcb_connection_t;

namespace penwick {

// Grabs keys on the root window (XGrabKey) over a connection of its own, read by the event loop
// of the thread that creates it. Each chord is grabbed four times, with Caps Lock, Num Lock,
// both and neither, and stands or falls as a whole: when another client holds any variant the
// server answers BadAccess, the variants already taken are given back and the grab reports
// `taken`. Grabs live as long as the grabber (the server drops them with the connection).
class X11KeyGrabber final : public KeyGrabber {
    Q_OBJECT
public:
    // `display` is the X display name, empty for $DISPLAY.
    explicit X11KeyGrabber(QByteArray display = {}, QObject* parent = nullptr);
    ~X11KeyGrabber() override;

    // Whether the connection to the X server is up; a grabber without one grabs nothing.
    bool isConnected() const;

    GrabResult grab(const KeyChord& chord) override;
    void ungrab(const KeyChord& chord) override;
    QList<KeyChord> grabbedChords() const override;
    bool holdsKeyboard() const override { return m_heldKeycode != 0; }

private:
    struct Grab {
        KeyChord chord;
        quint8 keycode = 0;
        quint16 mask = 0;
    };

    QList<quint16> lockVariants() const;
    GrabResult grabKeycode(quint8 keycode, quint16 mask, bool anyModifiers);
    void ungrabKeycode(quint8 keycode, quint16 mask, bool anyModifiers);
    void readEvents();
    void scheduleRead();
    void reloadKeyboardMap();

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    QSocketNotifier* m_notifier = nullptr;
    X11KeyboardMap m_map;
    QList<Grab> m_grabs;
    quint8 m_lastReleaseKeycode = 0;
    // The grabbed key that is down (the server's grab of the keyboard lasts until it is up).
    quint8 m_heldKeycode = 0;
    quint32 m_lastReleaseTime = 0;
    bool m_readScheduled = false;
};

} // namespace penwick
