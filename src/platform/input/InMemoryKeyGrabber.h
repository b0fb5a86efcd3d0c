#pragma once

#include "platform/input/KeyGrabber.h"

#include <QSet>

namespace penwick {

// A grabber that takes nothing from the system: chords listed as taken fail as if another
// program held them, press() reports a held chord. For tests, and (unavailable) for sessions
// without cross-application input.
class InMemoryKeyGrabber final : public KeyGrabber {
    Q_OBJECT
public:
    explicit InMemoryKeyGrabber(bool available = true, QObject* parent = nullptr)
        : KeyGrabber(parent), m_available(available) {}

    void setTakenElsewhere(const QList<KeyChord>& chords) {
        m_taken = QSet<KeyChord>(chords.begin(), chords.end());
    }

    GrabResult grab(const KeyChord& chord) override {
        if (!m_available)
            return GrabResult::unavailable;
        if (m_held.contains(chord))
            return GrabResult::grabbed;
        if (m_taken.contains(chord))
            return GrabResult::taken;
        m_held.append(chord);
        ++m_grabCount;
        return GrabResult::grabbed;
    }
    void ungrab(const KeyChord& chord) override { m_held.removeAll(chord); }
    QList<KeyChord> grabbedChords() const override { return m_held; }

    // Reports `chord` as pressed when held, stamped `time` as a display server would; returns
    // whether it was held.
    bool press(const KeyChord& chord, bool isRepeat = false,
               std::optional<quint32> time = std::nullopt) {
        if (!m_held.contains(chord))
            return false;
        reportPress(chord, isRepeat, time);
        return true;
    }
    // How many grabs succeeded in all, re-grabs of released chords included.
    int grabCount() const { return m_grabCount; }
    // Plays a grabbed key held down (true) until it is let go (false).
    void setHoldsKeyboard(bool held) { m_holdsKeyboard = held; }
    bool holdsKeyboard() const override { return m_holdsKeyboard; }

private:
    bool m_available;
    QSet<KeyChord> m_taken;
    QList<KeyChord> m_held;
    int m_grabCount = 0;
    bool m_holdsKeyboard = false;
};

} // namespace penwick
