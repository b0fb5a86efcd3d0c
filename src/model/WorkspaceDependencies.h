#pragma once

// What the workspace manager needs of the services of other subsystems. The real services
// implement these; the manager copes with any of them being absent.

#include "foundation/Task.h"

#include <QString>

#include <optional>

namespace penwick {

// Held and handed on only; their types belong to the telemetry services.
class DailyActivityTracker;
class ActivationTracker;
class AnalyticsService;

// The signed-in account of the authentication service.
class CurrentUserSource {
public:
    virtual ~CurrentUserSource() = default;
    // The signed-in user's id, or none when nobody is signed in.
    virtual std::optional<QString> currentUserId() const = 0;
};

// The sync status service as the manager uses it.
class SyncServiceProtocol {
public:
    virtual ~SyncServiceProtocol() = default;
    // Cancels the running sync and debounce tasks and removes the active listeners.
    virtual void cancelTasks() = 0;
};

// The encryption service as the manager uses it: the two key deletions of sign-out. A missing
// keychain item counts as deleted; any other keychain failure is thrown.
class EncryptionServiceProtocol {
public:
    virtual ~EncryptionServiceProtocol() = default;
    virtual Task<void> deleteOrgKey(QString orgId, QString userId) = 0;
    virtual Task<void> deleteDeprecatedPersonalKey(QString userId) = 0;
};

// A registered document-database listener.
class ListenerRemovable {
public:
    virtual ~ListenerRemovable() = default;
    virtual void remove() = 0;
};

} // namespace penwick
