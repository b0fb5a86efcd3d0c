// The organizations journey's stand-in for a team's administration console, which this program
// does not have: it works on the embedded document database of the first desk (its
// $XDG_DATA_HOME) and on the session's keyring, as an owner's other device would.
//   create <name> <slug> <owner id> <owner e-mail> <invitee e-mail>
//       creates the organization with the program's own organization service (the owner's key goes
//       into the keyring), writes an invitation for the invitee carrying the key sealed under its
//       token as the console does, and prints "org <id>", "link <invitation link>", "key <hex>"
//   key <organization id> <user id>
//       prints "key <hex>" of the key the keyring holds for that member, or "key none"
//   backup <organization id> <user id>
//       prints "backup yes" when the member's password backup of the key exists, else "backup no"

#include "accounts/FirestoreService.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "foundation/Task.h"
#include "model/Organization.h"
#include "model/WorkspaceManager.h"
#include "organizations/EncryptionService.h"
#include "organizations/OrganizationService.h"
#include "organizations/OrganizationsAssembly.h"
#include "organizations/OutsideProducer.h"
#include "platform/cloud/LocalDocumentDatabase.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/store/ModelContainer.h"
#include "platform/store/ModelContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>

#include <cstdio>

using namespace penwick;

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

Task<int> run(const QStringList& arguments, OrganizationsAssembly& organizations,
              LocalDocumentDatabase& documents, ModelContext& context, Clock& clock) {
    const QString command = arguments.value(0);
    if (command == QLatin1String("create") && arguments.size() == 6) {
        const QString ownerId = arguments[3];
        const auto organization = co_await organizations.organizations->createOrganization(
            arguments[1], arguments[2], ownerId, QStringLiteral("Owner"), arguments[4], context);
        const QString orgId = organization->firestoreId();
        const QByteArray key = co_await organizations.encryption->retrieveOrgKey(orgId, ownerId);
        test::ProducedInvitation invitation;
        invitation.orgId = orgId;
        invitation.inviteId = QStringLiteral("journey-invite");
        invitation.token =
            QStringLiteral("journey-token-%1").arg(clock.currentDateTime().toMSecsSinceEpoch());
        invitation.email = arguments[5];
        invitation.invitedBy = ownerId;
        invitation.expiresAt = clock.currentDateTime().addDays(7);
        invitation.write(documents, key);
        QUrl link(QStringLiteral("penwick://invite"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("org"), orgId);
        query.addQueryItem(QStringLiteral("id"), invitation.inviteId);
        query.addQueryItem(QStringLiteral("token"), invitation.token);
        link.setQuery(query);
        say(QStringLiteral("org ") + orgId);
        say(QStringLiteral("link ") + link.toString(QUrl::FullyEncoded));
        say(QStringLiteral("key ") + QString::fromLatin1(key.toHex()));
        co_return 0;
    }
    if (command == QLatin1String("key") && arguments.size() == 3) {
        try {
            const QByteArray key =
                co_await organizations.encryption->retrieveOrgKey(arguments[1], arguments[2]);
            say(QStringLiteral("key ") + QString::fromLatin1(key.toHex()));
        } catch (const std::exception&) {
            say(QStringLiteral("key none"));
        }
        co_return 0;
    }
    if (command == QLatin1String("backup") && arguments.size() == 3) {
        try {
            const DocumentFields backup =
                co_await organizations.firestore->loadKeyBackup(arguments[2], arguments[1]);
            say(backup.isEmpty() ? QStringLiteral("backup no") : QStringLiteral("backup yes"));
        } catch (const std::exception&) {
            say(QStringLiteral("backup no"));
        }
        co_return 0;
    }
    std::fprintf(stderr, "usage: create <name> <slug> <owner id> <owner e-mail> <invitee> | "
                         "key <org> <user> | backup <org> <user>\n");
    co_return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Scheduler& scheduler = QtScheduler::main();
    SystemClock& clock = SystemClock::instance();
    SecretServiceKeychain keychain;
    LocalDocumentDatabase documents(LocalDocumentDatabase::defaultFilePath(), scheduler, clock);
    const QString auditQueue = QDir::temp().filePath(
        QStringLiteral("penwick-journey-audit-%1.json").arg(QCoreApplication::applicationPid()));
    OrganizationsAssembly organizations(
        {keychain, documents, scheduler, clock, nullptr, auditQueue});
    ModelContainer container(WorkspaceManager::modelSchema(), ModelConfiguration::inMemory());
    int result = 1;
    spawn([&]() -> Task<void> {
        try {
            result = co_await run(app.arguments().mid(1), organizations, documents,
                                  container.mainContext(), clock);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "failed: %s\n", error.what());
        }
        QFile::remove(auditQueue);
        QTimer::singleShot(0, &app, [&] { app.exit(result); });
    });
    return app.exec();
}
