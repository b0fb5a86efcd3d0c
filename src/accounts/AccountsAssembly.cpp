#include "accounts/AccountsAssembly.h"

#include "accounts/AuthService.h"
#include "accounts/FirestoreService.h"
#include "accounts/KeychainService.h"
#include "accounts/NetworkMonitor.h"
#include "accounts/SyncService.h"

#include <QPointer>

namespace penwick {

namespace {

Task<void> backUpKeyAfterRotation(QPointer<AuthService> auth, QString orgId, qint64 keyVersion) {
    if (auth)
        co_await auth->createInitialKeyBackup(orgId, keyVersion);
}

} // namespace

AccountsAssembly::AccountsAssembly(Collaborators c)
    : keychainService(std::make_unique<KeychainService>(c.keychain)),
      firestore(std::make_unique<FirestoreService>(c.documents)),
      auth(std::make_shared<AuthService>(AuthService::Dependencies{
          &c.authClient, &c.googleClient, &c.keychain, keychainService.get(), firestore.get(),
          c.encryption, &c.defaults, std::move(c.appleStateQuery), std::move(c.hasWindow)})),
      syncNetworkMonitor(std::make_unique<NetworkMonitor>(std::move(c.networkPath), c.mainThread)),
      sync(std::make_shared<SyncService>(*firestore, *syncNetworkMonitor)) {}

AccountsAssembly::~AccountsAssembly() = default;

void AccountsAssembly::linkSyncToAuth() const {
    const QPointer<AuthService> weak(auth.get());
    sync->setOnKeyRotationApplied([weak](QString orgId, qint64 keyVersion) {
        return backUpKeyAfterRotation(weak, std::move(orgId), keyVersion);
    });
}

} // namespace penwick
