#pragma once

#include <QString>

#include <memory>

namespace penwick {

class AuditLogService;
class Clock;
class DocumentDatabase;
class EncryptionService;
class FirestoreService;
class InviteService;
class KeyRecoveryService;
class Keychain;
class KeychainService;
class OrganizationService;
class RandomSource;
class Scheduler;

// The organization services, built from their collaborators in the order they depend on each
// other: the keychain service and the document gateway over the backends they are given, the
// encryption service, the audit log, and the services of organizations, invitations and key
// recovery over them.
//
// It is built before the accounts services, which seal their key backups with its encryption
// service (AccountsAssembly::Collaborators::encryption), and the workspace manager deletes keys
// at sign-out through the same service. Its keychain service and gateway are its own, over the
// same keychain and database as the accounts' ones: neither holds state, and organization keys
// are reached through this assembly only. Building it touches no file; the shell loads the audit
// queue once its root view is shown.
struct OrganizationsAssembly {
    struct Collaborators {
        Keychain& keychain;
        DocumentDatabase& documents;
        Scheduler& mainThread;
        const Clock& clock;
        // Keys, salts and nonces; the system's generator when none is given.
        RandomSource* random = nullptr;
        // The audit retry queue; AuditLogService::defaultQueueFilePath() when empty.
        QString auditQueueFile = {};
        // The host of web invitation links; InviteService::defaultWebHost() when empty.
        QString webHost = {};
    };

    explicit OrganizationsAssembly(Collaborators collaborators);
    ~OrganizationsAssembly();
    OrganizationsAssembly(const OrganizationsAssembly&) = delete;
    OrganizationsAssembly& operator=(const OrganizationsAssembly&) = delete;

    const std::unique_ptr<KeychainService> keychainService;
    const std::unique_ptr<FirestoreService> firestore;
    // Shared with the workspace manager, which must not outlive the assembly.
    const std::shared_ptr<EncryptionService> encryption;
    const std::unique_ptr<AuditLogService> auditLog;
    const std::unique_ptr<OrganizationService> organizations;
    const std::unique_ptr<InviteService> invites;
    const std::unique_ptr<KeyRecoveryService> keyRecovery;
};

} // namespace penwick
