#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

struct xcb_connection_t;

namespace penwick {

// The server's keyboard map as an xcb client sees it: which keycode types a keysym, and which
// modifier bit Num Lock sits on. Read once and again on every MappingNotify.
class X11KeyboardMap {
public:
    // Reads the map; an unreadable one leaves the map empty (every lookup fails).
    void load(xcb_connection_t* connection);

    // The first keycode whose first level is `keysym`, else the first that has it at any level.
    std::optional<quint8> keycodeFor(quint32 keysym) const;
    // The keysym at `level` (0 is the unshifted one) of `keycode`, 0 when none.
    quint32 keysymAt(quint8 keycode, int level = 0) const;
    // The state bit of Num Lock (Mod2 on the usual maps).
    quint16 numLockMask() const { return m_numLockMask; }

private:
    quint8 m_minKeycode = 8;
    int m_perKeycode = 0;
    QList<quint32> m_keysyms;
    quint16 m_numLockMask = 1 << 4;
};

} // namespace penwick
