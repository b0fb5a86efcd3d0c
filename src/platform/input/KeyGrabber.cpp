#include "platform/input/KeyGrabber.h"

#include <QPointer>

namespace penwick {

void KeyGrabber::reportPress(const KeyChord& chord, bool isRepeat, std::optional<quint32> time) {
    // A receiver may destroy the grabber.
    const QPointer<KeyGrabber> self(this);
    m_pressTime = time;
    emit pressed(chord, isRepeat);
    if (self)
        m_pressTime.reset();
}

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
