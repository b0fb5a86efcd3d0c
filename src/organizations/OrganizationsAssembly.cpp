#include "organizations/OrganizationsAssembly.h"

#include "accounts/FirestoreService.h"
#include "accounts/KeychainService.h"
#include "organizations/AuditLogService.h"
#include "organizations/EncryptionService.h"
#include "organizations/InviteService.h"
#include "organizations/KeyRecoveryService.h"
#include "organizations/OrganizationService.h"
#include "platform/crypto/RandomSource.h"

namespace penwick {

OrganizationsAssembly::OrganizationsAssembly(Collaborators c)
    : keychainService(std::make_unique<KeychainService>(c.keychain)),
      firestore(std::make_unique<FirestoreService>(c.documents)),
      encryption(std::make_shared<EncryptionService>(*keychainService, c.mainThread, c.clock,
                                                     c.random ? *c.random
                                                              : SystemRandomSource::instance())),
      auditLog(std::make_unique<AuditLogService>(*firestore, c.mainThread, c.clock,
                                                 std::move(c.auditQueueFile))),
      organizations(std::make_unique<OrganizationService>(OrganizationService::Dependencies{
          *firestore, *encryption, *keychainService, *auditLog, c.clock})),
      invites(std::make_unique<InviteService>(InviteService::Dependencies{
          *firestore, *encryption, *auditLog, c.clock, std::move(c.webHost)})),
      keyRecovery(std::make_unique<KeyRecoveryService>(KeyRecoveryService::Dependencies{
          *firestore, *encryption, *auditLog, c.mainThread, c.clock})) {}

OrganizationsAssembly::~OrganizationsAssembly() = default;

} // namespace penwick
