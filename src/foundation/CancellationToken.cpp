#include "foundation/CancellationToken.h"

#include "foundation/Error.h"

#include <mutex>
#include <vector>

namespace penwick {

struct CancellationToken::State {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;

    void cancel() {
        std::vector<std::pair<std::uint64_t, std::function<void()>>> toRun;
        {
            std::lock_guard lock(mutex);
            if (cancelled) {
                return;
            }
            cancelled = true;
            toRun.swap(callbacks);
        }
        for (auto& entry : toRun) {
            entry.second();
        }
    }
};

bool CancellationToken::isCancelled() const {
    if (!m_state) {
        return false;
    }
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw CancelledError();
    }
}

std::uint64_t CancellationToken::onCancel(std::function<void()> callback) const {
    if (!m_state) {
        return 0;
    }
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const auto id = m_state->nextId++;
            m_state->callbacks.emplace_back(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancellationToken::removeCallback(std::uint64_t id) const {
    if (!m_state || id == 0) {
        return;
    }
    std::lock_guard lock(m_state->mutex);
    std::erase_if(m_state->callbacks, [id](const auto& entry) { return entry.first == id; });
}

CancellationSource::CancellationSource() : m_state(std::make_shared<CancellationToken::State>()) {}

CancellationSource::CancellationSource(const CancellationToken& parent) : CancellationSource() {
    m_parent = parent;
    std::weak_ptr<CancellationToken::State> weak = m_state;
    m_parentCallback = parent.onCancel([weak] {
        if (auto state = weak.lock()) {
            state->cancel();
        }
    });
}

CancellationSource::~CancellationSource() {
    m_parent.removeCallback(m_parentCallback);
}

CancellationSource::CancellationSource(CancellationSource&& other) noexcept
    : m_state(std::move(other.m_state)), m_parent(std::move(other.m_parent)),
      m_parentCallback(std::exchange(other.m_parentCallback, 0)) {}

CancellationSource& CancellationSource::operator=(CancellationSource&& other) noexcept {
    if (this != &other) {
        m_parent.removeCallback(m_parentCallback);
        m_state = std::move(other.m_state);
        m_parent = std::move(other.m_parent);
        m_parentCallback = std::exchange(other.m_parentCallback, 0);
    }
    return *this;
}

CancellationToken CancellationSource::token() const {
    return CancellationToken(m_state);
}

void CancellationSource::cancel() {
    if (m_state) {
        m_state->cancel();
    }
}

bool CancellationSource::isCancelled() const {
    return token().isCancelled();
}

} // namespace penwick
