#pragma once

// The accounts subsystem wired on the embedded backends, as the app wires it, with no network:
// local accounts, the local document database, the local Google identity, an in-memory keychain
// standing in for the desktop's, and the model store.

#include "AccountsTestUtil.h"
#include "DelayingAuthClient.h"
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
    DocumentFields wrapKeyWithPassword(const QByteArray& key, const QString& password,
                                       qint64 keyVersion) override {
        passwords << password;
        return {{QStringLiteral("wrappedKey"), fields::bytes(key)},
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
          firestore(documents), google([] { return chooseIdentity(kGail); }),
          models(WorkspaceManager::modelSchema(),
                 ModelConfiguration::file(dir + QStringLiteral("/penwick.store"))),
          service(AuthService::Dependencies{
              &slowAuth, &google, &keychain, nullptr, &firestore, &keyBackup, &defaults, {}, {}}) {}

    LocalAuthClient auth;
    DelayingAuthClient slowAuth;
    LocalDocumentDatabase documents;
    FirestoreService firestore;
    LocalGoogleSignInClient google;
    RecordingKeyBackup keyBackup;
    ModelContainer models;
    AuthService service;

    // What the sign-in form does for the Google button.
    void signInWithGoogle() {
        service.setCurrentUser(run(service.providerManager().google().signIn()));
    }
    int profileCount() { return int(models.mainContext().fetch<UserProfile>().size()); }
};

} // namespace penwick::test
