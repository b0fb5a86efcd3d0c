#include "organizations/OrganizationService.h"

#include "accounts/FirestoreService.h"
#include "foundation/Clock.h"
#include "foundation/RandomUuid.h"
#include "logging/Log.h"
#include "model/ModelEnums.h"
#include "model/Organization.h"
#include "model/OrganizationMember.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"
#include "platform/store/ModelContext.h"
#include "platform/store/StoreError.h"

#include <exception>

namespace penwick {

namespace {

constexpr auto kCategory = Log::Category::org;

QString describe(OrganizationError::Kind kind) {
    switch (kind) {
    case OrganizationError::insufficientPermissions:
        return QStringLiteral("Insufficient permissions for this action");
    case OrganizationError::cannotPromoteToOwner:
        return QStringLiteral("Cannot promote to owner. Use transfer ownership instead.");
    case OrganizationError::ownerCannotLeave:
        return QStringLiteral("Owner cannot leave the organization. Transfer ownership first.");
    case OrganizationError::cannotRemoveOwner:
        return QStringLiteral("Cannot remove the owner. Transfer ownership first.");
    case OrganizationError::targetMustBeAdmin:
        return QStringLiteral("Ownership can only be transferred to an admin.");
    case OrganizationError::orgNotFound:
        return QStringLiteral("Organization not found");
    case OrganizationError::slugTaken:
        return QStringLiteral("An organization with this name already exists. Choose another "
                              "name.");
    case OrganizationError::invalidInput:
        break;
    }
    return QStringLiteral("Invalid input parameters");
}

} // namespace

OrganizationError::OrganizationError(Kind kind)
    : Error(QStringLiteral("penwick.organization"), kind, describe(kind)) {}

OrganizationService::OrganizationService(Dependencies d)
    : m_firestore(d.firestore), m_encryption(d.encryption), m_keychain(d.keychain),
      m_auditLog(d.auditLog), m_clock(d.clock) {}

Task<std::shared_ptr<Organization>>
OrganizationService::createOrganization(QString name, QString slug, QString ownerId,
                                        QString ownerDisplayName, QString ownerEmail,
                                        ModelContext& context) {
    if (name.isEmpty() || slug.isEmpty() || ownerId.isEmpty() || ownerDisplayName.isEmpty() ||
        ownerEmail.isEmpty()) {
        throw OrganizationError(OrganizationError::invalidInput);
    }
    // The slug is the user's text and becomes a document id: "a/b" would name a document
    // elsewhere in the database.
    if (!documentpath::isValidSegment(slug) || !documentpath::isValidSegment(ownerId)) {
        throw OrganizationError(OrganizationError::invalidInput);
    }
    const std::optional<DocumentFields> claim = co_await m_firestore.getSlugClaim(slug);
    if (claim) {
        Log::warning(kCategory, QStringLiteral("Slug already claimed — not creating"));
        throw OrganizationError(OrganizationError::slugTaken);
    }
    const QString orgId = randomUuid().toString(QUuid::WithoutBraces).toUpper();
    // The name and slug are the user's words; the id says which organization it was.
    Log::info(kCategory, QStringLiteral("Creating organization"),
              {{QStringLiteral("orgId"), orgId}});
    const QDateTime now = m_clock.currentDateTime();

    Log::debug(kCategory, QStringLiteral("Step 1/5: Generating encryption key"));
    SecureBytes key = co_await m_encryption.generateOrgKey();
    co_await m_encryption.storeOrgKey(std::move(key), orgId, ownerId);
    Log::debug(kCategory, QStringLiteral("Step 1/5: Encryption key stored"));

    const FieldValue at = fields::timestamp(now);
    const QString owner = rawValue(MemberRole::owner);
    const QList<FirestoreBatchOp> batch{
        FirestoreBatchOp::set(QStringLiteral("tenants/") + orgId,
                              {{QStringLiteral("name"), name},
                               {QStringLiteral("slug"), slug},
                               {QStringLiteral("ownerId"), ownerId},
                               {QStringLiteral("memberCount"), 1},
                               {QStringLiteral("encryptionKeyVersion"), 1},
                               {QStringLiteral("createdAt"), at},
                               {QStringLiteral("updatedAt"), at}},
                              false),
        FirestoreBatchOp::set(QStringLiteral("tenants/%1/members/%2").arg(orgId, ownerId),
                              {{QStringLiteral("role"), owner},
                               {QStringLiteral("displayName"), ownerDisplayName},
                               {QStringLiteral("email"), ownerEmail},
                               {QStringLiteral("joinedAt"), at}},
                              false),
        FirestoreBatchOp::set(QStringLiteral("users/%1/memberships/%2").arg(ownerId, orgId),
                              {{QStringLiteral("role"), owner},
                               {QStringLiteral("orgName"), name},
                               {QStringLiteral("joinedAt"), at}},
                              false),
        FirestoreBatchOp::set(QStringLiteral("slugs/") + slug,
                              {{QStringLiteral("orgId"), orgId}, {QStringLiteral("claimedAt"), at}},
                              false),
    };
    Log::debug(
        kCategory,
        QStringLiteral("Step 2/5: Creating tenant + member + membership + slug claim (batched)"));
    std::exception_ptr batchFailure;
    try {
        co_await m_firestore.executeBatch(batch);
    } catch (...) {
        batchFailure = std::current_exception();
    }
    if (batchFailure) {
        // Nothing of the batch was written: the key would belong to no organization.
        Log::warning(kCategory, QStringLiteral("Batch failed — removing the new org key"),
                     {{QStringLiteral("orgId"), orgId}});
        try {
            co_await m_encryption.deleteOrgKey(orgId, ownerId);
        } catch (const std::exception& error) {
            Log::error(kCategory,
                       QStringLiteral("Failed to remove the org key of a failed creation"),
                       LogError(error),
                       {{QStringLiteral("orgId"), orgId},
                        {QStringLiteral("error"), LogError(error).description()}});
        }
        std::rethrow_exception(batchFailure);
    }
    Log::debug(kCategory, QStringLiteral("Step 2/5: Batch committed"));

    Log::debug(kCategory, QStringLiteral("Step 3/5: Creating local model records"));
    auto organization = context.insert(Organization::create(orgId, name, slug, ownerId, 1));
    context.insert(OrganizationMember::create(orgId, ownerId, MemberRole::owner, ownerDisplayName,
                                              ownerEmail, std::nullopt));
    try {
        context.save();
    } catch (const StoreError& error) {
        Log::error(kCategory, QStringLiteral("Saving the local store failed"), error,
                   {{QStringLiteral("op"), QStringLiteral("createOrganization")},
                    {QStringLiteral("error"), error.detail()}});
    }
    Log::debug(kCategory, QStringLiteral("Step 3/5: Local models saved"));

    Log::debug(kCategory, QStringLiteral("Step 4/5: Writing audit log"));
    // Named, not braced in the call: g++ 12 miscompiles an initializer list inside co_await.
    const QMap<QString, QString> details{{QStringLiteral("orgName"), name}};
    co_await m_auditLog.writeEntry(orgId, QStringLiteral("org.created"), ownerId, details);

    Log::info(kCategory, QStringLiteral("Organization created successfully"),
              {{QStringLiteral("orgId"), orgId}});
    co_return organization;
}

} // namespace penwick
