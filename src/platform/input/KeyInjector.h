#pragma once

#include "foundation/Task.h"
#include "platform/input/VirtualKeys.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include <utility>

namespace penwick {

// A key the user typed, to be typed again elsewhere in time: what it typed (its keysym, under
// the keyboard map of its moment) and the command-like modifiers held with it. Shift is implied
// by the keysym ("A" is typed with whatever makes "A" now).
struct TypedKey {
    quint32 keysym = 0;
    InputModifiers modifiers;
    // Shift was held: kept where the keysym alone does not say (Shift+Return).
    bool shifted = false;

    friend bool operator==(const TypedKey&, const TypedKey&) = default;
};

// Posts synthetic key presses to whatever application has the keyboard focus, as if typed.
// Synchronous: when a call returns the events have reached the display server, in order.
//
// While a hold lasts, the keys the user types reach no application (the key observation still
// sees them); the keys posted here still reach the focused one. Every change of where the user's
// keys go is marked in the observed stream by a keyboard request of this injector's client (the
// first, a grab request for holdWindow()), and holdMarkers() says, in the same order, where the
// user's keys go from each marker on. The holder types the held keys again at the end.
class KeyInjector {
public:
    // Where the keys the user types go from a marker on.
    enum class KeyDestination {
        // The focused application, as without a hold.
        target,
        // Nowhere yet: they wait in the observed stream to be typed again.
        held,
        // The keys that follow are this injector's own (and go to the focused application).
        ownKeys,
        // The hold is over.
        ended,
    };

    virtual ~KeyInjector() = default;

    // Whether keys can be posted at all (a display is there and allows synthetic input).
    virtual bool isAvailable() const = 0;

    // Types `chord` `count` times back to back: the chord's modifiers go down, the key goes
    // down and up, the modifiers come up. Modifier keys the user still holds that the chord does
    // not name are released first, so they do not join it. Throws InputError when the key
    // cannot be typed or the display is gone; nothing of a failed call is posted.
    virtual void tap(const KeyChord& chord, int count = 1) = 0;
    // Types each chord its count of times, one after another, as tap() does; during a hold the
    // keyboard is let go once around them all rather than around each. Every application that
    // has the focus then sees it leave and come back once, and that costs some (a browser)
    // tens of milliseconds.
    virtual void tapInTurn(const QList<std::pair<KeyChord, int>>& chords) {
        for (const auto& [chord, count] : chords)
            tap(chord, count);
    }

    // Begins a hold: takes the keyboard from every application, so what the user types from now
    // on waits. False when no hold can be had (another program holds the keyboard, or this
    // injector cannot hold): keys then reach the focused application as they come, and the
    // markers still tell this injector's own keys apart. A hold already running goes on.
    virtual bool holdKeyboard() { return false; }
    // Ends the hold and gives the keyboard back, typing first `erased` (keys the user typed that
    // reached the application before the hold and were erased since), then `held` (the held
    // keys the observation has shown so far), then the keys held after those that only the
    // injector knows of yet. Without a hold it does nothing.
    virtual void releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) {
        Q_UNUSED(erased);
        Q_UNUSED(held);
    }
    // Asked of each of the user's keys a release types again, in order (`index` counts from 0
    // over `erased`, then `held`, then the held keys only the injector knows of yet): true stops
    // the release after that key.
    using ReleaseStop = std::function<bool(qsizetype index, const TypedKey& key)>;
    // As releaseKeyboard(), offering each key to `stop` first. Where the injector can hold on,
    // a stop types the keys up to it and the hold goes on: the keys after it stay held (the first
    // of them is held key `index + 1 - erased.size()` of the next release's `held`, or the rest
    // of `erased` when it stopped among those, which the next release must type first); returns
    // how many keys it typed. Otherwise (the default, and whenever no stop came) every key is
    // typed, the hold ends, and nothing is returned.
    virtual std::optional<qsizetype> releaseKeyboardUntil(const QList<TypedKey>& erased,
                                                          const QList<TypedKey>& held,
                                                          const ReleaseStop& stop) {
        for (qsizetype i = 0; stop && i < erased.size() + held.size(); ++i) {
            if (stop(i, i < erased.size() ? erased.at(i) : held.at(i - erased.size())))
                break;
        }
        releaseKeyboard(erased, held);
        return std::nullopt;
    }
    // Whether a hold runs (begun, not released), whether or not the keyboard could be taken.
    virtual bool isHolding() const { return false; }
    // The window of the hold's first marker (0 when this injector marks nothing).
    virtual quint32 holdWindow() const { return 0; }
    // Since the running (or last) hold began: where the user's keys go from each marker on.
    virtual QList<KeyDestination> holdMarkers() const { return {}; }

    // Whether text can be handed to the focused field as if typed, with no clipboard (an input
    // method can; X11 keys cannot).
    virtual bool canCommitText() const { return false; }
    // Whether a paste key this injector types reaches the focused field as a paste.
    virtual bool pastesByKey() const { return true; }
    // Types `text` into the focused field after the keys posted before it; true once the field
    // has taken it, false when it could not be handed over.
    virtual Task<bool> commitText(QString text) {
        Q_UNUSED(text);
        co_return false;
    }
};

} // namespace penwick
