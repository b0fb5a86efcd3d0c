#pragma once

#include "foundation/Error.h"
#include "foundation/Task.h"

#include <QString>

#include <memory>

namespace penwick {

class AuditLogServiceProtocol;
class Clock;
class EncryptionService;
class FirestoreServiceProtocol;
class KeychainServiceProtocol;
class ModelContext;
class Organization;

class OrganizationError : public Error {
public:
    enum Kind {
        insufficientPermissions = 1,
        cannotPromoteToOwner,
        ownerCannotLeave,
        cannotRemoveOwner,
        targetMustBeAdmin,
        orgNotFound,
        invalidInput,
        // The slug is claimed by another organization; claims are never overwritten.
        slugTaken,
    };
    explicit OrganizationError(Kind kind);
    Kind kind() const { return static_cast<Kind>(code()); }
};

// Creates organizations: the creator's key on this device, the organization's documents in the
// hosted database, its local copy and the first audit entry. Main thread; keeps no state
// between calls.
class OrganizationService {
public:
    struct Dependencies {
        FirestoreServiceProtocol& firestore;
        EncryptionService& encryption;
        // Kept for the member and ownership management to come; creation does not use it.
        KeychainServiceProtocol& keychain;
        AuditLogServiceProtocol& auditLog;
        const Clock& clock;
    };

    explicit OrganizationService(Dependencies dependencies);

    // Makes an organization owned by the user, with key version 1 and the user as its one
    // member, and returns its local record (inserted into `context`).
    //
    // The key is generated and stored in the keychain first, then the four documents (tenant,
    // owner's member document, the owner's membership, the slug claim) are committed in one
    // batch. A keychain failure therefore leaves nothing anywhere, and a failed batch takes the
    // stored key away again, so no organization ever exists without its key and a retry starts
    // clean. Throws invalidInput for any empty argument, or a slug that cannot stand as one
    // document id ("", ".", "..", or holding "/"), before anything is written; otherwise the
    // keychain's error or the database's error. A slug already claimed throws slugTaken before
    // anything is written: a claim is created, never replaced. A failed local save is logged and
    // passed over; so is a failed audit write.
    Task<std::shared_ptr<Organization>>
    createOrganization(QString name, QString slug, QString ownerId, QString ownerDisplayName,
                       QString ownerEmail, ModelContext& context);

private:
    FirestoreServiceProtocol& m_firestore;
    EncryptionService& m_encryption;
    KeychainServiceProtocol& m_keychain;
    AuditLogServiceProtocol& m_auditLog;
    const Clock& m_clock;
};

} // namespace penwick
