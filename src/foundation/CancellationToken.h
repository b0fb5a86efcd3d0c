#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace penwick {

class CancellationSource;

// A read-only view of a cancellation request. Cheap to copy; a default-constructed token can never
// be cancelled. Callbacks run on the thread that calls cancel(), once, in registration order.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    bool canBeCancelled() const { return m_state != nullptr; }

    // Throws CancelledError when cancelled.
    void throwIfCancelled() const;

    // Registers a callback; runs it at once when already cancelled. Returns an id for removal.
    std::uint64_t onCancel(std::function<void()> callback) const;
    void removeCallback(std::uint64_t id) const;

    // A token that is never cancelled.
    static CancellationToken none() { return {}; }

private:
    friend class CancellationSource;
    struct State;
    explicit CancellationToken(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// The owner side: the one who may cancel.
class CancellationSource {
public:
    CancellationSource();
    // A source that is also cancelled when `parent` is (a child scope).
    explicit CancellationSource(const CancellationToken& parent);
    ~CancellationSource();
    CancellationSource(const CancellationSource&) = delete;
    CancellationSource& operator=(const CancellationSource&) = delete;
    CancellationSource(CancellationSource&&) noexcept;
    CancellationSource& operator=(CancellationSource&&) noexcept;

    CancellationToken token() const;
    void cancel();
    bool isCancelled() const;

private:
    std::shared_ptr<CancellationToken::State> m_state;
    CancellationToken m_parent;
    std::uint64_t m_parentCallback = 0;
};

} // namespace penwick
