// Runs against a real Secret Service (a throwaway gnome-keyring under scripts/with-keyring.sh).
#include "platform/keychain/SecretServiceKeychain.h"

#include <QCoro/QCoroTask>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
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

    static QDBusMessage call(const QString& interface, const QString& method,
                             const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }
    static QDBusObjectPath defaultCollection() {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.Secret.Service"),
                                        QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        return reply.arguments().value(0).value<QDBusObjectPath>();
    }
    // Locks the throwaway keyring, as a screen lock would.
    static bool lock() {
        const QDBusMessage reply =
            call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                 {QVariant::fromValue(QList<QDBusObjectPath>{defaultCollection()})});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    // Unlocks it with the password scripts/with-keyring.sh gave it (a line break), without the
    // prompter that no test display has.
    static bool unlock() {
        const QDBusMessage session =
            call(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
                 {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2) {
            return false;
        }
        QDBusArgument secret;
        secret.beginStructure();
        secret << session.arguments().at(1).value<QDBusObjectPath>() << QByteArray()
               << QByteArray("\n") << QStringLiteral("text/plain");
        secret.endStructure();
        const QDBusMessage reply =
            call(QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                 QStringLiteral("UnlockWithMasterPassword"),
                 {QVariant::fromValue(defaultCollection()), QVariant::fromValue(secret)});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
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

// A locked keyring hides its items from reads, but a sign-out that removes one must not take that
// for "already gone": the item stays, and the removal says it failed.
TEST_F(SecretServiceKeychainTest, RemovingAnItemOfALockedKeyringFailsAndKeepsIt) {
    const QString account = QStringLiteral("acct");
    ASSERT_TRUE(QCoro::waitFor(keychain.add(service, account, "key")).ok());
    ASSERT_TRUE(lock());
    const KeychainResult removed = QCoro::waitFor(keychain.remove(service, account));
    const KeychainResult missing =
        QCoro::waitFor(keychain.remove(service, QStringLiteral("nobody")));
    ASSERT_TRUE(unlock()) << "the keyring stays locked for the tests after this one";
    EXPECT_EQ(removed.status, kInteractionNotAllowed) << removed.message.toStdString();
    EXPECT_EQ(missing.status, kItemNotFound) << "an item that is not there is still just absent";
    EXPECT_EQ(QCoro::waitFor(keychain.read(service, account)).data, QByteArray("key"));
    EXPECT_TRUE(QCoro::waitFor(keychain.remove(service, account)).ok());
}

// A reset while the keyring is locked cannot remove the program's items: they stay, the answer
// counts them and says how to get them removed, and once unlocked they all go.
TEST_F(SecretServiceKeychainTest, RemoveAllOfALockedKeyringKeepsItsItemsAndSaysWhy) {
    const QString under = service + QStringLiteral(".session");
    ASSERT_TRUE(QCoro::waitFor(keychain.add(service, QStringLiteral("acct"), "one")).ok());
    ASSERT_TRUE(QCoro::waitFor(keychain.add(under, QStringLiteral("acct"), "two")).ok());
    ASSERT_TRUE(lock());
    const KeychainResult locked = QCoro::waitFor(keychain.removeAll(service));
    ASSERT_TRUE(unlock()) << "the keyring stays locked for the tests after this one";
    EXPECT_EQ(locked.status, kInteractionNotAllowed);
    EXPECT_EQ(locked.message, QStringLiteral("2 item(s) could not be removed because their "
                                             "keyring is locked. Unlock the keyring and try "
                                             "again."));
    EXPECT_TRUE(QCoro::waitFor(keychain.read(under, QStringLiteral("acct"))).ok());

    EXPECT_TRUE(QCoro::waitFor(keychain.removeAll(service)).ok());
    EXPECT_EQ(QCoro::waitFor(keychain.read(service, QStringLiteral("acct"))).status, kItemNotFound);
    EXPECT_EQ(QCoro::waitFor(keychain.read(under, QStringLiteral("acct"))).status, kItemNotFound);
}

} // namespace
