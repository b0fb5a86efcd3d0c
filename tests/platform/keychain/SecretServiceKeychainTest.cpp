// Runs against a real Secret Service (a throwaway gnome-keyring under scripts/with-keyring.sh).
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroTask>
#include <QUuid>

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::keychainstatus;

namespace {

class SecretServiceKeychainTest : public ::testing::Test {
protected:
    SecretServiceKeychain keychain;
    // A fresh service per test, so runs never see each other's items.
    const QString service = QStringLiteral("com.vantu.penwick.test.") +
                            QUuid::createUuid().toString(QUuid::WithoutBraces);

    void TearDown() override { QCoro::waitFor(keychain.remove(service, QStringLiteral("acct"))); }
};

TEST_F(SecretServiceKeychainTest, BinaryValuesRoundTripExactly) {
    QByteArray value;
    for (int i = 0; i < 256; ++i) {
        value.append(char(i));
    }
    value.append(QByteArray("\x00\x00 trailing zeros \x00", 20));
    const auto added = QCoro::waitFor(keychain.add(service, QStringLiteral("acct"), value));
    ASSERT_TRUE(added.ok()) << added.message.toStdString();
    const auto read = QCoro::waitFor(keychain.read(service, QStringLiteral("acct")));
    ASSERT_TRUE(read.ok()) << read.message.toStdString();
    EXPECT_EQ(read.data, value);
}

TEST_F(SecretServiceKeychainTest, AddRefusesADuplicateAndUpdateReplacesInPlace) {
    const QString account = QStringLiteral("acct");
    ASSERT_TRUE(QCoro::waitFor(keychain.add(service, account, "one")).ok());
    EXPECT_EQ(QCoro::waitFor(keychain.add(service, account, "two")).status, kDuplicateItem);
    ASSERT_TRUE(QCoro::waitFor(keychain.update(service, account, "three")).ok());
    EXPECT_EQ(QCoro::waitFor(keychain.read(service, account)).data, QByteArray("three"));
    EXPECT_EQ(QCoro::waitFor(keychain.update(service, QStringLiteral("other"), "x")).status,
              kItemNotFound);
}

TEST_F(SecretServiceKeychainTest, MissingItemsReadAsNotFoundAndRemoveIsFinal) {
    const QString account = QStringLiteral("acct");
    EXPECT_EQ(QCoro::waitFor(keychain.read(service, account)).status, kItemNotFound);
    ASSERT_TRUE(QCoro::waitFor(keychain.add(service, account, "secret")).ok());
    EXPECT_TRUE(QCoro::waitFor(keychain.remove(service, account)).ok());
    EXPECT_EQ(QCoro::waitFor(keychain.read(service, account)).status, kItemNotFound);
    EXPECT_EQ(QCoro::waitFor(keychain.remove(service, account)).status, kItemNotFound);
}

} // namespace
