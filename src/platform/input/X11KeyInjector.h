#pragma once

#include "platform/input/KeyInjector.h"

#include <QByteArray>
#include <QHash>

#include <array>
#include <functional>
#include <future>

typedef struct _XDisplay Display;

namespace penwick {

// Posts keys through the XTEST extension over a connection of its own. Confined to the thread
// that uses it (the main thread); the connection is opened on a worker, which the first call
// that needs it waits for.
//
// A hold is an active grab of the keyboard for a window of its own (never shown) inside the window
// that has the input focus: the focus moving into a window of the focused one's own and back is
// what the toolkits (GTK, and so Firefox) take for no change, so the target does not see its focus
// leave and come back around the injector's keys (a browser spends milliseconds on each, ahead of
// the keys); the grab still holds every key wherever the focus goes meanwhile (a terminal's
// question about the paste). With no window focused the window is a top-level one. The server
// hands XTEST keys to the grab like any other key, so each tap() (or tapInTurn()) during a hold
// lets the keyboard go, posts its keys and takes it again, in one batch of requests; the grab and
// ungrab requests are the markers. The grab receives the held keys too: the release counts
// them, so a key held after the observation's last word is typed as well, and it does so with
// the server grabbed for a moment, so no other client's keys come between. The modifiers the user
// holds are let go around the injector's keys; in a hold, those that make the user's next key
// what they mean (Shift, AltGr, Control) are pressed again after them. A key typed again that
// the keyboard map has no key for (a dead key, a character typed by a tool through a spare keycode)
// goes through a spare keycode of its own, which keeps that keysym until the injector goes.
class X11KeyInjector final : public KeyInjector {
public:
    // `display` is the X display name, empty for $DISPLAY. A display that cannot be opened, or
    // that lacks XTEST, leaves the injector unavailable. `answered` is told on the worker, once,
    // whether the injector is available.
    explicit X11KeyInjector(QByteArray display = {},
                            std::function<void(bool available)> answered = {});
    ~X11KeyInjector() override;
    X11KeyInjector(const X11KeyInjector&) = delete;
    X11KeyInjector& operator=(const X11KeyInjector&) = delete;

    bool isAvailable() const override { return opened() != nullptr; }
    void tap(const KeyChord& chord, int count = 1) override;
    void tapInTurn(const QList<std::pair<KeyChord, int>>& chords) override;

    bool holdKeyboard() override;
    void releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) override;
    std::optional<qsizetype> releaseKeyboardUntil(const QList<TypedKey>& erased,
                                                  const QList<TypedKey>& held,
                                                  const ReleaseStop& stop) override;
    bool isHolding() const override { return m_holding; }
    quint32 holdWindow() const override { return quint32(m_firstWindow); }
    QList<KeyDestination> holdMarkers() const override { return m_markers; }

private:
    // The connection, once the worker has opened it (null when it could not).
    Display* opened() const;

    // The modifier keys the user holds (locks aside), and which of them a hold presses again
    // after its keys. With the keys that are down, as the strokes queued since leave them.
    struct HeldModifiers {
        QList<quint8> keys;
        QList<quint8> pressedBack;
        std::array<char, 32> down{};
        bool isDown(quint8 code) const { return down[code / 8] & (1 << (code % 8)); }
        void setDown(quint8 code, bool isDown) {
            down[code / 8] = char(isDown ? down[code / 8] | (1 << (code % 8))
                                         : down[code / 8] & ~(1 << (code % 8)));
        }
    };
    HeldModifiers heldModifiers() const;
    void queueRelease(HeldModifiers& held);
    void queuePressBack(const HeldModifiers& held);
    // Queues `count` presses and releases of `key` with `modifiers` held around them.
    void queueStroke(quint8 key, const QList<quint8>& modifiers, HeldModifiers& held,
                     int count = 1);
    // The locked modifiers and group, as keyFor() takes them.
    unsigned lockState() const;
    // The keycode and Shift that type `keysym` under the locks `locked` (a spare keycode mapped
    // to it if no key does), preferring `shifted` where both do; 0 when there is no way.
    std::pair<quint8, bool> keyFor(quint32 keysym, bool shifted, unsigned locked);
    quint8 spareKeycodeFor(quint32 keysym);
    struct Stroke {
        quint8 key = 0;
        QList<quint8> modifiers;
    };
    Stroke strokeFor(const TypedKey& typed, unsigned locked);
    // Grabs the keyboard for the hold's window and marks it; should that window have gone (with
    // the focused window), for the top-level one.
    void takeKeyboard();
    // A window of the injector's own in the focused window, or the top-level one when no window
    // has the focus (or it went away meanwhile).
    unsigned long windowInFocus();
    void dropWindowInFocus();
    // Reads what the connection received: the key presses the grab took are kept.
    void readGrabbedKeys();

    mutable std::future<Display*> m_opening;
    mutable Display* m_display = nullptr;
    // The top-level window to grab for, made at the first hold.
    unsigned long m_holdWindow = 0;
    // What the running (or last) hold grabs for: a window in the focused one, or m_holdWindow.
    unsigned long m_grabWindow = 0;
    // The window of the running (or last) hold's first marker.
    unsigned long m_firstWindow = 0;
    bool m_holding = false;
    bool m_grabbed = false;
    QList<KeyDestination> m_markers;
    // The presses of keys that type something (no modifiers) the running hold took.
    QList<TypedKey> m_heldPresses;
    // The user's modifiers pressed again after a hold's keys and not let go by the injector since.
    QList<quint8> m_pressedBack;
    // Spare keycodes mapped to keysyms for keys typed again, in the order they were taken.
    QHash<quint32, quint8> m_spare;
    QList<quint8> m_spareOrder;
};

} // namespace penwick
