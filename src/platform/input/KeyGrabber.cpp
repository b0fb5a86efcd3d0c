#include "platform/input/KeyGrabber.h"

namespace penwick {

QList<KeyChord> KeyGrabber::setGrabbedChords(const QList<KeyChord>& chords) {
    for (const KeyChord& held : grabbedChords()) {
        if (!chords.contains(held))
            ungrab(held);
    }
    QList<KeyChord> failed;
    for (const KeyChord& chord : chords) {
        if (grab(chord) != GrabResult::grabbed)
            failed.append(chord);
    }
    return failed;
}

void KeyGrabber::ungrabAll() {
    for (const KeyChord& held : grabbedChords())
        ungrab(held);
}

} // namespace penwick
