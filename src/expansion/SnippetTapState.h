#pragma once

#include <QtGlobal>

#include <mutex>

namespace penwick {

// What the key observation thread needs to decide whether a key concerns a snippet: the only
// state it reads. The main thread writes it; every access takes the lock for that one field, so
// a reader can see one field newer than another (a stale value forwards or skips one key).
class SnippetTapState {
public:
    bool isCollecting() const { return read(m_isCollecting); }
    void setCollecting(bool value) { write(m_isCollecting, value); }
    bool panelVisible() const { return read(m_panelVisible); }
    void setPanelVisible(bool value) { write(m_panelVisible, value); }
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
    bool m_isExpanding = false;
    quint16 m_triggerCharCode = 59;
    quint64 m_handled = 0;
};

} // namespace penwick
