#include "platform/cloud/ServiceReachabilityPathSource.h"

#include <mutex>

namespace penwick {

struct ServiceReachabilityPathSource::State {
    std::mutex mutex;
    std::shared_ptr<NetworkPathSource> machine;
    Handler handler;
    NetworkPath machinePath;
    bool reachable = true;

    void report() {
        NetworkPath path;
        Handler to;
        {
            std::lock_guard lock(mutex);
            path = machinePath;
            if (!reachable) {
                path.status = NetworkPath::Status::Unsatisfied;
            }
            to = handler;
        }
        if (to) {
            to(path);
        }
    }
};

ServiceReachabilityPathSource::ServiceReachabilityPathSource(
    std::shared_ptr<NetworkPathSource> machine, RemoteDocumentDatabase& documents)
    : m_state(std::make_shared<State>()), m_documents(documents) {
    m_state->machine = std::move(machine);
    m_state->reachable = documents.isReachable();
}

bool ServiceReachabilityPathSource::start(Handler handler) {
    m_state->handler = std::move(handler);
    std::weak_ptr<State> weak = m_state;
    m_documents.setReachabilityHandler([weak](bool reachable) {
        if (auto state = weak.lock()) {
            {
                std::lock_guard lock(state->mutex);
                state->reachable = reachable;
            }
            state->report();
        }
    });
    if (m_state->machine) {
        m_state->machine->start([weak](const NetworkPath& path) {
            if (auto state = weak.lock()) {
                {
                    std::lock_guard lock(state->mutex);
                    state->machinePath = path;
                }
                state->report();
            }
        });
    }
    m_state->report();
    return true;
}

QString ServiceReachabilityPathSource::backendName() const {
    const QString machine =
        m_state->machine ? m_state->machine->backendName() : QStringLiteral("none");
    return QStringLiteral("team database reachability over ") + machine;
}

} // namespace penwick
