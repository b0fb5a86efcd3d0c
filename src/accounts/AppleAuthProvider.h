#pragma once

#include "foundation/Task.h"

#include <QString>

#include <functional>

namespace penwick {

// The re-check of a stored Apple sign-in. Linux has no Apple identity service, so the default
// query answers "unknown" — never "not found", which would sign every Apple user out.
class AppleAuthProvider {
public:
    enum class AppleCredentialStatus { authorized, revoked, notFound, transferred, unknown };
    // What the platform reports for a user id: a state and, when the query failed, its error.
    struct QueryAnswer {
        AppleCredentialStatus state = AppleCredentialStatus::unknown;
        QString error;
    };
    using StateQuery = std::function<Task<QueryAnswer>(QString appleUserID)>;

    explicit AppleAuthProvider(StateQuery query = {});

    Task<AppleCredentialStatus> checkAppleCredentialState(QString appleUserID);

private:
    StateQuery m_query;
};

} // namespace penwick
