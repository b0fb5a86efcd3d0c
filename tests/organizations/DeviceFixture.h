#pragma once

// One computer running the app, as the app builds it on the embedded backends: its own keychain,
// preferences, local account service and library, with the organization, workspace and accounts
// services built by their assemblies and connected as the app connects them. Several devices share
// one document database, standing in for the hosted one.

#include "OrganizationsFixture.h"
#include "accounts/AccountsAssembly.h"
#include "accounts/AuthService.h"
#include "accounts/SyncService.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "model/WorkspaceAssembly.h"
#include "organizations/InviteService.h"
#include "organizations/KeyRecoveryService.h"
#include "organizations/OrganizationService.h"
#include "platform/cloud/LocalAuthClient.h"
#include "platform/cloud/LocalGoogleSignInClient.h"
#include "templates/TemplatesAssembly.h"

#include <QDir>
#include <QFile>

namespace penwick::test {

inline Task<std::optional<LocalIdentity>> nobodyChosen() {
    co_return std::nullopt;
}

struct Device {
    Device(const QString& dir, VirtualScheduler& scheduler, DocumentDatabase& cloud)
        : m_scheduler(scheduler), auth(
                                      [&] {
                                          LocalAuthClient::Options o;
                                          o.databasePath = dir + QStringLiteral("/auth.sqlite");
                                          o.outboxDir = dir + QStringLiteral("/outbox");
                                          o.passwordIterations = 1000;
                                          return o;
                                      }(),
                                      scheduler, scheduler),
          google([] { return nobodyChosen(); }),
          orgs({keychain, cloud, scheduler, scheduler, nullptr,
                dir + QStringLiteral("/pendingAuditEntries.json")}),
          templates(scheduler, defaults, notifications),
          workspace({std::make_unique<ModelContainer>(WorkspaceManager::modelSchema(),
                                                      ModelConfiguration::inMemory()),
                     false},
                    templates.storeFactory(), defaults),
          accounts({auth, google, cloud, keychain, defaults, scheduler, orgs.encryption.get()}) {
        workspace.connect({accounts.auth, accounts.sync, orgs.encryption, {}, {}, {}});
    }

    // Makes the account and signs in with its password, which the session keeps for the key
    // backup; the listener makes the local profile.
    QString signUp(const QString& email, const QString& password, const QString& name) {
        const AuthUserPtr user = run(auth.createUser(email, password, name));
        // The address is confirmed from the mail the local service wrote into its outbox.
        run(user->sendEmailVerification());
        QDir outbox(auth.outboxDir());
        QFile mail(outbox.filePath(outbox.entryList(QDir::Files, QDir::Name).constLast()));
        EXPECT_TRUE(mail.open(QIODevice::ReadOnly));
        auth.applyActionCode(
            QString::fromUtf8(mail.readAll()).section(QStringLiteral("oobCode="), 1).trimmed());
        service().startListening(context());
        m_scheduler.runPending();
        run(service().signIn(email, password));
        m_scheduler.runPending();
        EXPECT_EQ(service().authState(), AuthState::authenticated);
        EXPECT_TRUE(service().userProfile());
        return service().currentUser()->uid();
    }

    AuthService& service() { return *accounts.auth; }
    WorkspaceManager& workspaces() { return *workspace.manager; }
    ModelContext& context() { return workspaces().container().mainContext(); }
    std::optional<QByteArray> storedKey(const QString& orgId, const QString& userId) const {
        return keychain.item(EncryptionService::kOrgKeyService,
                             EncryptionService::orgKeyAccount(orgId, userId));
    }

    VirtualScheduler& m_scheduler;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    LocalAuthClient auth;
    LocalGoogleSignInClient google;
    OrganizationsAssembly orgs;
    NotificationCenter notifications;
    TemplatesAssembly templates;
    WorkspaceAssembly workspace;
    AccountsAssembly accounts;
};

} // namespace penwick::test
