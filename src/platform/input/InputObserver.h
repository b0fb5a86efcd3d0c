#pragma once

#include "platform/input/VirtualKeys.h"

#include <QPoint>
#include <QString>

#include <functional>

namespace penwick {

// One key press or pointer button press seen in any application (and a key release, for the
// observers that are asked for them).
struct InputEvent {
    enum class Kind {
        KeyDown,
        ButtonDown,
        KeyUp,
        // A program asked the display server for the whole keyboard, or gave it back (whether
        // or not it got it): for the observers that are asked for these, they show where in the
        // stream of keys a program's own hold of the keyboard began and ended.
        KeyboardGrabRequest,
        KeyboardUngrabRequest,
    };

    Kind kind = Kind::KeyDown;
    // The key's virtual key code, or -1 for a key the table does not know.
    int virtualKey = -1;
    // The key's X keysym at the level the held modifiers select, under the keyboard map of the
    // moment it was pressed (0 for a button).
    quint32 keysym = 0;
    // The key as the display server numbers it (0 for a button).
    quint8 keycode = 0;
    // What the key typed into the focused program, at most four UTF-16 units: a dead key or the
    // Compose key types nothing, and the key that completes their sequence types its character.
    // Empty for keys that type nothing (arrows, function keys) and for buttons.
    QString text;
    // The key went into a sequence of dead keys or Compose that has not typed its character
    // yet: it typed nothing, but it is no key without text either.
    bool composing = false;
    // The key completed a dead key or Compose sequence. The focused program composes for itself
    // and may not have: Qt composes only into the field it knows focused, so a window still
    // taking the focus back gets the keys one by one; and reading several keys at once, it puts
    // the composed character before the plain keys that came ahead of it.
    bool composed = false;
    // The keycode was one a client had mapped to other keysyms just before (typing tools map a
    // spare one for a moment): the focused program may read that change too late and take the
    // key for another character, or for none.
    bool remappedKeycode = false;
    // For the keyboard requests: the requesting client's resource base, and for a grab the
    // window it grabbed for.
    quint32 client = 0;
    quint32 window = 0;
    // Shift, Command, Option and Control held at the press.
    InputModifiers modifiers;
    // The pointer button (1 left, 2 middle, 3 right, 4-7 wheel), 0 for a key.
    int button = 0;
    // The pointer on the screen at the press, in screen pixels from the top left.
    QPoint position;
    // Whether Caps Lock was locked just before this event.
    bool capsLocked = false;
};

// Watches every key press and button press of the session without taking it from the
// application it goes to. Events are delivered on the observer's own thread, in the order they
// happened, so the handler must return at once and hand anything slow to another thread. The
// handler sees what the user types: it must never log key text.
class InputObserver {
public:
    using Handler = std::function<void(const InputEvent&)>;
    // Called on the observer's thread when observation ends without stop(): the display went
    // away. The sentence names the cause.
    using FailureHandler = std::function<void(const QString& reason)>;

    virtual ~InputObserver() = default;

    // Starts observing; events reach `handler` until stop(). Throws InputError when observation
    // cannot start (no display, no RECORD extension). Starting a running observer throws too.
    virtual void start(Handler handler, FailureHandler onFailure = {}) = 0;
    // Stops and joins the observer's thread; no handler runs after it returns. Harmless when
    // stopped. Must not be called from the handler.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

} // namespace penwick
