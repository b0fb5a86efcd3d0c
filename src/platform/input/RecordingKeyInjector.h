#pragma once

#include "platform/input/InputError.h"
#include "platform/input/InputObserver.h"
#include "platform/input/KeyInjector.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace penwick {

// A key injector that posts nothing and keeps what it was asked to type, for tests and for
// sessions without cross-application input (where it stays unavailable and refuses every key).
// Its holds behave as the X11 injector's: each marker is handed to setOnMarker() as the event
// the key observation would see, at the moment the server would handle it.
class RecordingKeyInjector final : public KeyInjector {
public:
    struct Tap {
        KeyChord chord;
        int count = 1;
        friend bool operator==(const Tap&, const Tap&) = default;
    };

    static constexpr quint32 HoldWindow = 0x2a00001;
    static constexpr quint32 Client = 0x2a00000;

    explicit RecordingKeyInjector(bool available = true) : m_available(available) {}

    bool isAvailable() const override { return m_available; }
    void setAvailable(bool available) { m_available = available; }
    // The next tap throws `error` (once).
    void failNextTap(InputError error) { m_failure = std::move(error); }
    // Runs after each recorded tap, so a test can see what happened at that moment.
    void setOnTap(std::function<void(const Tap&)> onTap) { m_onTap = std::move(onTap); }
    // Another program holds the keyboard: holds cannot take it.
    void setKeyboardTaken(bool taken) { m_keyboardTaken = taken; }
    void setOnMarker(std::function<void(const InputEvent&)> onMarker) {
        m_onMarker = std::move(onMarker);
    }
    // Runs with the keys typed again at the end of a hold, before its last marker.
    void setOnRelease(std::function<void(const QList<TypedKey>&)> onRelease) {
        m_onRelease = std::move(onRelease);
    }

    void tap(const KeyChord& chord, int count = 1) override { tapInTurn({{chord, count}}); }
    // Each chord is recorded as a tap of its own, with the hold's markers around them all.
    void tapInTurn(const QList<std::pair<KeyChord, int>>& chords) override {
        if (!m_available)
            throw InputError(InputError::Unavailable,
                             QStringLiteral("Keys cannot be posted in this session."));
        if (m_failure) {
            const InputError error = *m_failure;
            m_failure.reset();
            throw error;
        }
        if (m_holding)
            mark(KeyDestination::ownKeys, false);
        for (const auto& [chord, count] : chords) {
            m_taps.append({chord, count});
            if (m_onTap)
                m_onTap(m_taps.last());
        }
        if (m_holding)
            mark(m_grabbed ? KeyDestination::held : KeyDestination::target, m_grabbed);
    }

    bool holdKeyboard() override {
        if (!m_available)
            return false;
        if (m_holding)
            return m_grabbed;
        m_markers.clear();
        m_holding = true;
        m_grabbed = !m_keyboardTaken;
        mark(m_grabbed ? KeyDestination::held : KeyDestination::target, true);
        return m_grabbed;
    }
    void releaseKeyboard(const QList<TypedKey>& erased, const QList<TypedKey>& held) override {
        releaseKeyboardUntil(erased, held, {});
    }
    std::optional<qsizetype> releaseKeyboardUntil(const QList<TypedKey>& erased,
                                                  const QList<TypedKey>& held,
                                                  const ReleaseStop& stop) override {
        if (!m_holding)
            return std::nullopt;
        QList<TypedKey> keys = erased + held;
        std::optional<qsizetype> stoppedAfter;
        for (qsizetype i = 0; stop && i < keys.size() && !stoppedAfter; ++i) {
            if (stop(i, keys.at(i)))
                stoppedAfter = i + 1;
        }
        const bool holdOn = stoppedAfter && m_grabbed && m_holdsOn;
        if (holdOn)
            keys = keys.mid(0, *stoppedAfter);
        mark(KeyDestination::ownKeys, false);
        m_releases.append(keys);
        if (m_onRelease)
            m_onRelease(keys);
        if (holdOn) {
            mark(KeyDestination::held, true);
            return stoppedAfter;
        }
        m_holding = false;
        m_grabbed = false;
        mark(KeyDestination::ended, false);
        return std::nullopt;
    }
    // Whether a release that stops keeps the keyboard for the keys after the stop (as the X11
    // injector does) or, as an injector that cannot, types them too.
    void setHoldsOn(bool holdsOn) { m_holdsOn = holdsOn; }
    bool isHolding() const override { return m_holding; }
    quint32 holdWindow() const override { return HoldWindow; }
    QList<KeyDestination> holdMarkers() const override { return m_markers; }
    // Whether the keys the user types reach nothing now.
    bool holdsUserKeys() const { return m_holding && m_grabbed; }

    // Types text as an input method serving the focused field does; `takes`: the field takes it.
    void setCommitsText(bool commits, bool takes = true) {
        m_commits = commits;
        m_commitTaken = takes;
    }
    bool canCommitText() const override { return m_available && m_commits; }
    // Whether a paste key reaches the field (not where a compositor relays the input method).
    void setPastesByKey(bool pastes) { m_pastesByKey = pastes; }
    bool pastesByKey() const override { return m_pastesByKey; }
    Task<bool> commitText(QString text) override {
        if (!canCommitText() || !m_commitTaken)
            co_return false;
        m_committed.append(std::move(text));
        co_return true;
    }
    // What the field took as typed by commitText().
    const QStringList& committed() const { return m_committed; }

    const QList<Tap>& taps() const { return m_taps; }
    // What each hold typed again at its end.
    const QList<QList<TypedKey>>& releases() const { return m_releases; }
    void clear() {
        m_taps.clear();
        m_releases.clear();
    }

private:
    void mark(KeyDestination destination, bool grab) {
        m_markers.append(destination);
        if (!m_onMarker)
            return;
        InputEvent event;
        event.kind =
            grab ? InputEvent::Kind::KeyboardGrabRequest : InputEvent::Kind::KeyboardUngrabRequest;
        event.client = Client;
        event.window = grab ? HoldWindow : 0;
        m_onMarker(event);
    }

    bool m_available;
    std::optional<InputError> m_failure;
    std::function<void(const Tap&)> m_onTap;
    std::function<void(const InputEvent&)> m_onMarker;
    std::function<void(const QList<TypedKey>&)> m_onRelease;
    QList<Tap> m_taps;
    bool m_commits = false;
    bool m_commitTaken = true;
    bool m_pastesByKey = true;
    QStringList m_committed;
    QList<QList<TypedKey>> m_releases;
    QList<KeyDestination> m_markers;
    bool m_holding = false;
    bool m_grabbed = false;
    bool m_keyboardTaken = false;
    bool m_holdsOn = true;
};

} // namespace penwick
