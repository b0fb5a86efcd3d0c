// Organization keys in a real Secret Service (a throwaway gnome-keyring under
// scripts/with-keyring.sh), with the crypto worker on a thread of its own.
#include "accounts/KeychainService.h"
#include "foundation/Clock.h"
#include "foundation/QtScheduler.h"
#include "organizations/EncryptionService.h"
#include "organizations/KeyWrapping.h"
#include "platform/crypto/RandomSource.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/log/SystemLog.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// The key read back, or the failure's text: QCoro::waitFor must not see an exception.
Task<QString> storeThenRetrieve(EncryptionService& encryption, QByteArray key, QString orgId,
                                QString userId, QByteArray* out) {
    try {
        co_await encryption.storeOrgKey(SecureBytes::copyOf(key), orgId, userId);
        *out = co_await encryption.retrieveOrgKey(orgId, userId);
    } catch (const Error& error) {
        co_return error.userMessage();
    }
    co_return QString();
}

Task<QString> failureOfRetrieve(EncryptionService& encryption, QString orgId, QString userId) {
    try {
        co_await encryption.retrieveOrgKey(orgId, userId);
    } catch (const Error& error) {
        co_return error.userMessage();
    }
    co_return QString();
}

TEST(OrganizationKeyOnSecretService, StoresReplacesReadsAndDeletesAKey) {
    SystemLog::shared().setEchoEnabled(false);
    SecretServiceKeychain keychain;
    KeychainService keychainService(keychain);
    EncryptionService encryption(keychainService, QtScheduler::main(), SystemClock::instance(),
                                 SystemRandomSource::instance());
    const QString orgId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString userId = QStringLiteral("user-1");

    const SecureBytes generated = QCoro::waitFor(encryption.generateOrgKey());
    ASSERT_EQ(generated.size(), 32);
    QByteArray readBack;
    ASSERT_EQ(QCoro::waitFor(
                  storeThenRetrieve(encryption, generated.toByteArray(), orgId, userId, &readBack)),
              QString());
    EXPECT_EQ(readBack, generated.toByteArray());
    const QByteArray other(32, '\xA5');
    ASSERT_EQ(QCoro::waitFor(storeThenRetrieve(encryption, other, orgId, userId, &readBack)),
              QString());
    EXPECT_EQ(readBack, other);

    // The item is the one other tools see: service and "orgId:userId" account.
    const auto item = QCoro::waitFor(
        keychain.read(EncryptionService::kOrgKeyService, orgId + QStringLiteral(":") + userId));
    EXPECT_EQ(item.data, other);

    // The backup of it is sealed on the worker thread while the event loop runs.
    const DocumentFields record =
        QCoro::waitFor(encryption.wrapKeyWithPassword(readBack, QStringLiteral("pw"), 1));
    const SecureBytes unwrapped = keywrapping::unwrapKeyWithPassword(
        record.value(QStringLiteral("wrappedKey")).toByteArray(),
        record.value(QStringLiteral("salt")).toByteArray(), "pw", keywrapping::kWrapIterations);
    EXPECT_EQ(unwrapped.toByteArray(), other);

    QCoro::waitFor(encryption.deleteOrgKey(orgId, userId));
    EXPECT_EQ(QCoro::waitFor(failureOfRetrieve(encryption, orgId, userId)),
              QStringLiteral("Keychain item not found"));

    // A value of the wrong size left by something else is refused.
    QCoro::waitFor(keychain.add(EncryptionService::kOrgKeyService,
                                orgId + QStringLiteral(":") + userId, QByteArray(16, 'x')));
    EXPECT_EQ(QCoro::waitFor(failureOfRetrieve(encryption, orgId, userId)),
              QStringLiteral("Failed to convert keychain data"));
    QCoro::waitFor(encryption.deleteOrgKey(orgId, userId));
}

} // namespace
