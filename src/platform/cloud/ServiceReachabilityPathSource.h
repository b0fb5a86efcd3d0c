#pragma once

#include "platform/cloud/RemoteDocumentDatabase.h"
#include "platform/network/NetworkPathSource.h"

#include <memory>

namespace penwick {

// The network path as the sync status should see it on the remote backend: the machine's own
// path, except that while the team database cannot be reached the path reads unsatisfied, so a
// configured but unreachable service shows as offline. The shell passes it to the accounts
// assembly in place of the machine's source. Reports come on the database's thread.
class ServiceReachabilityPathSource final : public NetworkPathSource {
public:
    // `machine` may be null: the machine is then taken as connected.
    ServiceReachabilityPathSource(std::shared_ptr<NetworkPathSource> machine,
                                  RemoteDocumentDatabase& documents);

    bool start(Handler handler) override;
    QString backendName() const override;

private:
    struct State;
    std::shared_ptr<State> m_state;
    RemoteDocumentDatabase& m_documents;
};

} // namespace penwick
