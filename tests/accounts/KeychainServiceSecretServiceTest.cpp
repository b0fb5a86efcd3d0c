// The keychain service over a real Secret Service (a throwaway gnome-keyring under
// scripts/with-keyring.sh), whose calls are D-Bus round trips that may finish in any order.
#include "accounts/KeychainService.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// Both asked for before either finishes, as a key rotation does. Returns the failure, if any:
// QCoro::waitFor must not see an exception.
Task<QString> removeThenSave(KeychainService& service, QString item, QString account,
                             QByteArray key) {
    auto removal = service.remove(item, account);
    auto save = service.save(key, item, account);
    try {
        co_await std::move(removal);
        co_await std::move(save);
    } catch (const Error& error) {
        co_return error.userMessage();
    }
    co_return QString();
}

TEST(KeychainServiceOnSecretService, ASaveAskedForRightAfterARemovalKeepsTheSavedKey) {
    SecretServiceKeychain keychain;
    KeychainService service(keychain);
    const QString item = QStringLiteral("com.vantu.penwick.test.") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString account = QStringLiteral("org:user");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const QByteArray key = QByteArray(32, char(round));
        QCoro::waitFor(service.save("old key", item, account));
        const QString failure = QCoro::waitFor(removeThenSave(service, item, account, key));
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(QCoro::waitFor(service.load(item, account)), key);
    }
    QCoro::waitFor(service.remove(item, account));
}

// A reset removes a service's items and those of the services under it, and nothing else.
TEST(KeychainServiceOnSecretService, RemoveAllTakesTheServiceAndTheServicesUnderIt) {
    SecretServiceKeychain keychain;
    const QString base = QStringLiteral("com.vantu.penwick.test.") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString sub = base + QStringLiteral(".orgkey");
    const QString neighbour = base + QStringLiteral("ish");
    for (const QString& service : {base, sub, neighbour}) {
        ASSERT_TRUE(QCoro::waitFor(keychain.add(service, QStringLiteral("a"), "1")).ok());
    }
    ASSERT_TRUE(QCoro::waitFor(keychain.add(sub, QStringLiteral("b"), "2")).ok());
    const KeychainResult removed = QCoro::waitFor(keychain.removeAll(base));
    EXPECT_TRUE(removed.ok()) << removed.message.toStdString();
    EXPECT_EQ(QCoro::waitFor(keychain.read(base, QStringLiteral("a"))).status,
              keychainstatus::kItemNotFound);
    EXPECT_EQ(QCoro::waitFor(keychain.read(sub, QStringLiteral("a"))).status,
              keychainstatus::kItemNotFound);
    EXPECT_EQ(QCoro::waitFor(keychain.read(sub, QStringLiteral("b"))).status,
              keychainstatus::kItemNotFound);
    EXPECT_TRUE(QCoro::waitFor(keychain.read(neighbour, QStringLiteral("a"))).ok());
    QCoro::waitFor(keychain.remove(neighbour, QStringLiteral("a")));
}

} // namespace
