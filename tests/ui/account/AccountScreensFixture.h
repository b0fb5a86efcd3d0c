#pragma once

// A computer running the app on the embedded backends (the organizations tests' device), with
// what the account screens add: accounts that are not verified yet, the onboarding state no flow
// of this release enters, and the gate's dependencies.

#include "DeviceFixture.h"
#include "organizations/KeyRecoveryService.h"
#include "ui/account/AuthGate.h"

#include <QDir>
#include <QFile>

namespace penwick {

// Reaches the authentication states no flow of this release enters.
class AuthServiceTestAccess {
public:
    static void enterOnboarding(AuthService& service) {
        service.m_authState = AuthState::onboarding;
    }
    static void enterLoading(AuthService& service) { service.m_authState = AuthState::loading; }
};

} // namespace penwick

namespace penwick::test {

class AccountScreensTest : public ::testing::Test {
protected:
    VirtualScheduler scheduler;
    LogCapture log;
    QTemporaryDir dir;
    LocalDocumentDatabase cloud{QString(), scheduler, scheduler};
    ScriptedDocumentDatabase documents{cloud, scheduler};
    Device ann{dir.filePath(QStringLiteral("ann")), scheduler, documents};

    AuthService& auth() { return ann.service(); }

    // An e-mail account whose address is not confirmed yet, signed in: the verification state.
    QString signInUnverified(const QString& email = QStringLiteral("ann@example.com")) {
        run(ann.auth.createUser(email, QStringLiteral("password-1"), QStringLiteral("Ann")));
        auth().startListening(ann.context());
        scheduler.runPending();
        run(auth().signIn(email, QStringLiteral("password-1")));
        scheduler.runPending();
        EXPECT_EQ(auth().authState(), AuthState::emailVerification);
        return auth().currentUser()->uid();
    }

    // The mails the local service wrote, oldest first.
    QStringList outbox() {
        QDir folder(ann.auth.outboxDir());
        QStringList out;
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile mail(folder.filePath(name));
            if (mail.open(QIODevice::ReadOnly)) {
                out << QString::fromUtf8(mail.readAll());
            }
        }
        return out;
    }

    // Follows the link of the last mail, as the user's browser would.
    void followLastLink() {
        const QStringList mails = outbox();
        ASSERT_FALSE(mails.isEmpty());
        ann.auth.applyActionCode(
            mails.constLast().section(QStringLiteral("oobCode="), 1).trimmed());
    }

    AuthGate::Dependencies gateDependencies() {
        return {ann.service(),
                ann.workspaces(),
                *ann.orgs.organizations,
                *ann.orgs.invites,
                *ann.orgs.keyRecovery,
                ann.accounts.sync.get(),
                scheduler,
                scheduler,
                ann.defaults,
                nullptr};
    }
};

} // namespace penwick::test
