#pragma once

#include <QList>
#include <QtGlobal>

#include <bitset>
#include <mutex>

namespace penwick {

// What the key observation thread needs to decide whether a key concerns a snippet: the only
// state it reads. The main thread writes it, one field at a time, under one lock.
class SnippetTapState {
public:
    bool isCollecting() const { return read(m_isCollecting); }
    void setCollecting(bool value) { write(m_isCollecting, value); }
    bool panelVisible() const { return read(m_panelVisible); }
    void setPanelVisible(bool value) { write(m_panelVisible, value); }
    // The panel's keys the grab holds now, by virtual key (each below 128): pressed with no
    // modifier they reach only the panel, so the observation must not take them for typing.
    // A key the grab could not take (or one pressed with a modifier) reaches the application
    // and is observed as what it types there.
    bool isKeyGrabbed(int virtualKey) const {
        return virtualKey >= 0 && virtualKey < 128 && read(m_grabbedKeys).test(size_t(virtualKey));
    }
    void setGrabbedKeys(const QList<int>& virtualKeys) {
        std::bitset<128> keys;
        for (const int key : virtualKeys) {
            if (key >= 0 && key < 128)
                keys.set(size_t(key));
        }
        write(m_grabbedKeys, keys);
    }
    quint16 triggerCharCode() const { return read(m_triggerCharCode); }
    void setTriggerCharCode(quint16 value) { write(m_triggerCharCode, value); }
    // While an expansion types into the target, every key is forwarded, so the expander sees
    // what the user types meanwhile in the order the target receives it.
    bool isExpanding() const { return read(m_isExpanding); }
    void setExpanding(bool value) { write(m_isExpanding, value); }

    // The number of the last forwarded key the main thread has handled. While it lags behind
    // what the observation thread forwarded, that thread keeps forwarding: the main thread may
    // be about to start a collection the flags do not show yet.
    quint64 handledSequence() const { return read(m_handled); }
    void setHandledSequence(quint64 value) { write(m_handled, value); }

    // The three at one moment: the main thread changes one at a time, so a key read between
    // its setting expanding and clearing collecting (or the other way round) sees either
    // still set.
    struct Flags {
        bool collecting = false;
        bool expanding = false;
        quint64 handledSequence = 0;
    };
    Flags flags() const {
        std::lock_guard lock(m_lock);
        return {m_isCollecting, m_isExpanding, m_handled};
    }

private:
    template <typename T> T read(const T& field) const {
        std::lock_guard lock(m_lock);
        return field;
    }
    template <typename T> void write(T& field, T value) {
        std::lock_guard lock(m_lock);
        field = value;
    }

    mutable std::mutex m_lock;
    bool m_isCollecting = false;
    bool m_panelVisible = false;
    std::bitset<128> m_grabbedKeys;
    bool m_isExpanding = false;
    quint16 m_triggerCharCode = 59;
    quint64 m_handled = 0;
};

} // namespace penwick
