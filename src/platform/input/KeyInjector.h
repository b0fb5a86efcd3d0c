#pragma once

#include "platform/input/VirtualKeys.h"

namespace penwick {

// Posts synthetic key presses to whatever application has the keyboard focus, as if typed.
// Synchronous: when a call returns the events have reached the display server, in order.
class KeyInjector {
public:
    virtual ~KeyInjector() = default;

    // Whether keys can be posted at all (a display is there and allows synthetic input).
    virtual bool isAvailable() const = 0;

    // Types `chord` `count` times back to back: the chord's modifiers go down, the key goes
    // down and up, the modifiers come up. Modifier keys the user still holds that the chord does
    // not name are released first, so they do not join it. Throws InputError when the key
    // cannot be typed or the display is gone; nothing of a failed call is posted.
    virtual void tap(const KeyChord& chord, int count = 1) = 0;
};

} // namespace penwick
