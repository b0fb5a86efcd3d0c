#pragma once

#include "platform/input/VirtualKeys.h"

#include <QList>
#include <QObject>

#include <optional>

namespace penwick {

// Takes chosen keys away from every other application: a grabbed key reaches only this
// grabber, which reports it on the thread that owns the grabber (the main thread). Used for the
// global hotkeys and, only while the snippet suggestions show, for the keys that drive them.
//
// A chord is grabbed with Caps Lock and Num Lock in every state, so the locks never make a
// hotkey fail. Another program holding the same chord makes the grab fail with `taken`.
class KeyGrabber : public QObject {
    Q_OBJECT
public:
    enum class GrabResult {
        grabbed,
        // Another program holds the chord ("shortcut taken by another program").
        taken,
        // The key cannot be typed on this keyboard map, or there is no display.
        unavailable,
    };

    using QObject::QObject;

    // Grabs `chord`; grabbing a chord already held by this grabber succeeds at once.
    virtual GrabResult grab(const KeyChord& chord) = 0;
    // Gives a chord back; unknown chords are ignored.
    virtual void ungrab(const KeyChord& chord) = 0;
    // The chords this grabber holds now.
    virtual QList<KeyChord> grabbedChords() const = 0;
    // Whether a grabbed key is down now: until its release the whole keyboard goes to this
    // grabber, so keys posted meanwhile would reach no application.
    virtual bool holdsKeyboard() const { return false; }
    // Whether a grab or ungrab has yet to reach what takes the keys (an input-method engine
    // learns them over the bus): until then a key pressed may still reach the application.
    virtual bool grabsPending() const { return false; }

    // Makes the held set exactly `chords`: grabs what is new, gives back what is left out. The
    // result lists the chords that could not be grabbed.
    QList<KeyChord> setGrabbedChords(const QList<KeyChord>& chords);
    void ungrabAll();

    // While a press is reported: the time the display server stamped on it, in milliseconds of
    // the server's own clock (which wraps); none otherwise, or where no server stamps keys. Gaps
    // between presses measured on it hold however late a busy program handles each press.
    std::optional<quint32> pressTime() const { return m_pressTime; }

signals:
    // A grabbed chord was pressed. `chord` is the chord as grabbed (for a chord grabbed with
    // any modifiers, `modifiers` says what was held); `isRepeat` marks the key's auto-repeat.
    void pressed(const penwick::KeyChord& chord, bool isRepeat);

protected:
    // Emits `pressed` with `time` as the press's stamp for the receivers to read.
    void reportPress(const KeyChord& chord, bool isRepeat, std::optional<quint32> time);

private:
    std::optional<quint32> m_pressTime;
};

} // namespace penwick

Q_DECLARE_METATYPE(penwick::KeyChord)
