#pragma once

// The accounts subsystem built by its assembly on the embedded backends, as the app builds it,
// with no network: local accounts, the local document database, the local Google identity, an
// in-memory keychain standing in for the desktop's, and the model store.

#include "AccountsTestUtil.h"
#include "DelayingAuthClient.h"
#include "accounts/AccountsAssembly.h"
#include "accounts/AuthService.h"
#include "accounts/FirestoreService.h"
#include "accounts/KeyBackupEncryption.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "model/UserProfile.h"
#include "model/WorkspaceManager.h"
#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/cloud/LocalGoogleSignInClient.h"
#include "platform/keychain/InMemoryKeychain.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QTemporaryDir>

namespace penwick::test {

// Records what the key backup was given instead of sealing anything.
class RecordingKeyBackup final : public KeyBackupEncryption {
public:
    QStringList passwords;
    Task<QByteArray> retrieveOrgKey(QString, QString) override { co_return QByteArray(32, '\x07'); }
    Task<DocumentFields> wrapKeyWithPassword(QByteArray key, QString password,
                                             qint64 keyVersion) override {
        passwords << password;
        co_return DocumentFields{{QStringLiteral("wrappedKey"), fields::bytes(key)},
                                 {QStringLiteral("keyVersion"), keyVersion}};
    }
    Error keyDerivationFailed() const override {
        return Error(QStringLiteral("penwick.encryption"), 2,
                     QStringLiteral("keyDerivationFailed"));
    }
};

inline Task<std::optional<LocalIdentity>> chooseIdentity(std::optional<LocalIdentity> identity) {
    co_return identity;
}

inline const LocalIdentity kGail{QStringLiteral("google-sub-gail"),
                                 QStringLiteral("gail@example.com"), QStringLiteral("Gail")};

// One run of the app's accounts stack over the store files in `dir`.
struct AccountsStack {
    AccountsStack(const QString& dir, VirtualScheduler& scheduler, InMemoryKeychain& keychain,
                  UserDefaults& defaults)
        : auth(
              [&] {
                  LocalAuthClient::Options o;
                  o.databasePath = dir + QStringLiteral("/auth.sqlite");
                  o.outboxDir = dir + QStringLiteral("/outbox");
                  o.passwordIterations = 1000;
                  return o;
              }(),
              scheduler, scheduler),
          slowAuth(auth, scheduler),
          documents(dir + QStringLiteral("/documents.sqlite"), scheduler, scheduler),
          google([] { return chooseIdentity(kGail); }),
          models(WorkspaceManager::modelSchema(),
                 ModelConfiguration::file(dir + QStringLiteral("/penwick.store"))),
          accounts({slowAuth, google, documents, keychain, defaults, scheduler, &keyBackup}) {}

    LocalAuthClient auth;
    DelayingAuthClient slowAuth;
    LocalDocumentDatabase documents;
    LocalGoogleSignInClient google;
    RecordingKeyBackup keyBackup;
    ModelContainer models;
    AccountsAssembly accounts;
    FirestoreService& firestore = *accounts.firestore;
    AuthService& service = *accounts.auth;

    // What the sign-in form does for the Google button.
    void signInWithGoogle() { run(service.signInWithGoogle()); }
    int profileCount() { return int(models.mainContext().fetch<UserProfile>().size()); }
};

} // namespace penwick::test

namespace penwick {

// The states no flow of this release reaches: onboarding, and a user of a provider this platform
// cannot sign in with.
class AuthServiceTestAccess {
public:
    static void enterOnboarding(AuthService& service) {
        service.m_authState = AuthState::onboarding;
    }
    static void adoptUser(AuthService& service, AuthUserPtr user) {
        service.m_currentUser = std::move(user);
    }
};

} // namespace penwick
