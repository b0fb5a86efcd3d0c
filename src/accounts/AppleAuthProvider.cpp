#include "accounts/AppleAuthProvider.h"

#include "logging/Log.h"

namespace penwick {

using Cat = Log::Category;

AppleAuthProvider::AppleAuthProvider(StateQuery query) : m_query(std::move(query)) {}

Task<AppleAuthProvider::AppleCredentialStatus>
AppleAuthProvider::checkAppleCredentialState(QString appleUserID) {
    QueryAnswer answer;
    if (m_query) {
        answer = co_await m_query(appleUserID);
    }
    if (!answer.error.isEmpty()) {
        Log::error(Cat::auth, QStringLiteral("Apple credential state check failed"),
                   LogError(QStringLiteral("penwick.apple"), 0, answer.error),
                   {{QStringLiteral("error"), answer.error}});
    }
    switch (answer.state) {
    case AppleCredentialStatus::revoked:
        Log::warning(Cat::auth, QStringLiteral("Apple credential revoked"));
        co_return AppleCredentialStatus::revoked;
    case AppleCredentialStatus::authorized:
        Log::debug(Cat::auth, QStringLiteral("Apple credential still authorized"));
        co_return AppleCredentialStatus::authorized;
    case AppleCredentialStatus::notFound:
        Log::warning(Cat::auth, QStringLiteral("Apple credential not found"));
        co_return AppleCredentialStatus::notFound;
    case AppleCredentialStatus::transferred:
        Log::info(Cat::auth, QStringLiteral("Apple credential transferred to new team"));
        co_return AppleCredentialStatus::transferred;
    case AppleCredentialStatus::unknown:
        break;
    }
    Log::debug(Cat::auth, QStringLiteral("Unknown Apple credential state"));
    co_return AppleCredentialStatus::unknown;
}

} // namespace penwick
