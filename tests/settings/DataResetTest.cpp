// Erasing Penwick's data on this computer: its folders, its temporary items and its keychain
// items go; what is not Penwick's stays; what could not go is named.
#include "settings/DataReset.h"

#include "platform/keychain/InMemoryKeychain.h"
#include "support/TaskTestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// A keyring whose items cannot be removed (locked, say), however often it is asked.
class LockedKeychain final : public Keychain {
public:
    Task<KeychainReadResult> read(QString, QString) override { co_return KeychainReadResult{}; }
    Task<KeychainResult> add(QString, QString, QByteArray) override { co_return locked(); }
    Task<KeychainResult> update(QString, QString, QByteArray) override { co_return locked(); }
    Task<KeychainResult> remove(QString, QString) override { co_return locked(); }
    Task<KeychainResult> removeAll(QString) override {
        ++removals;
        co_return locked();
    }
    int removals = 0;

private:
    static KeychainResult locked() { return {keychainstatus::kInteractionNotAllowed, {}}; }
};

QStringList erase(const DataResetTargets& targets, Keychain& keychain) {
    auto outcome = test::start(eraseLocalData(targets, keychain));
    EXPECT_TRUE(outcome->finished);
    return outcome->value.value_or(QStringList{QStringLiteral("not finished")});
}

TEST(DataResetTest, ErasesPenwickFoldersTempItemsAndKeychainItemsOnly) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data/Penwick"));
    const QString config = root.filePath(QStringLiteral("config/Penwick"));
    const QString other = root.filePath(QStringLiteral("data/Other"));
    const QString temp = root.filePath(QStringLiteral("tmp"));
    touch(data + QStringLiteral("/penwick.store"));
    touch(data + QStringLiteral("/cloud/outbox/mail.eml"));
    touch(data + QStringLiteral("/Favicons/a.png"));
    touch(config + QStringLiteral("/preferences.json"));
    touch(other + QStringLiteral("/keep.txt"));
    touch(temp + QStringLiteral("/penwick-voice-abc/chunk.wav"));
    touch(temp + QStringLiteral("/someone-else.txt"));

    InMemoryKeychain keychain;
    keychain.setItem(QStringLiteral("com.vantu.penwick.auth-session"), QStringLiteral("s"), "1");
    keychain.setItem(QStringLiteral("com.vantu.penwick.orgkey"), QStringLiteral("org:u"), "2");
    keychain.setItem(QStringLiteral("com.vantu.penwick"), QStringLiteral("x"), "3");
    keychain.setItem(QStringLiteral("com.vantu.penwickish"), QStringLiteral("x"), "4");
    keychain.setItem(QStringLiteral("org.example.mail"), QStringLiteral("me"), "5");

    DataResetTargets targets;
    // A folder that does not name Penwick is never removed, even when listed.
    targets.folders = {data, config, other};
    targets.tempDir = temp;
    targets.tempPatterns = {QStringLiteral("penwick-*")};
    targets.keychainService = QStringLiteral("com.vantu.penwick");
    // The embedded service's account files are the service's, not this computer's.
    targets.keep = {data + QStringLiteral("/cloud")};
    EXPECT_EQ(erase(targets, keychain), QStringList());

    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/cloud/outbox/mail.eml")));
    EXPECT_EQ(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("cloud")});
    EXPECT_FALSE(QFileInfo::exists(config));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/keep.txt")));
    EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/penwick-voice-abc")));
    EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/someone-else.txt")));
    EXPECT_EQ(keychain.size(), 2u);
    EXPECT_TRUE(keychain.item(QStringLiteral("com.vantu.penwickish"), QStringLiteral("x")));
    EXPECT_TRUE(keychain.item(QStringLiteral("org.example.mail"), QStringLiteral("me")));

    // Nothing left to erase is no failure.
    EXPECT_EQ(erase(targets, keychain), QStringList());
}

TEST(DataResetTest, NamesWhatStayed) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Penwick"));
    touch(data + QStringLiteral("/locked/file"));
    QFile::setPermissions(data + QStringLiteral("/locked"), QFile::ReadOwner | QFile::ExeOwner);
    LockedKeychain keychain;
    DataResetTargets targets;
    targets.folders = {data};
    targets.keychainService = QStringLiteral("com.vantu.penwick");
    const QStringList kept = erase(targets, keychain);
    QFile::setPermissions(data + QStringLiteral("/locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() == 0) {
        // The superuser removes a read-only folder's files all the same.
        ASSERT_EQ(kept.size(), 1);
    } else {
        ASSERT_EQ(kept.size(), 2);
        EXPECT_TRUE(kept.first().contains(QDir::toNativeSeparators(data)));
    }
    EXPECT_TRUE(kept.last().startsWith(QStringLiteral("Some keyring items were kept")));
    EXPECT_EQ(keychain.removals, 2);
}

// The sign-out before a reset removes its session item while the erase runs; the keyring then
// fails that pass for an item that is gone. Nothing stays, so nothing is named.
TEST(DataResetTest, AnItemGoneDuringThePassIsNotNamed) {
    InMemoryKeychain keychain;
    keychain.setItem(QStringLiteral("com.vantu.penwick.google-auth"), QStringLiteral("s"), "1");
    keychain.setItem(QStringLiteral("com.vantu.penwick.ai-backend"), QStringLiteral("k"), "2");
    keychain.failNext(InMemoryKeychain::Op::Remove, keychainstatus::kInteractionNotAllowed);
    DataResetTargets targets;
    targets.keychainService = QStringLiteral("com.vantu.penwick");
    EXPECT_EQ(erase(targets, keychain), QStringList());
    EXPECT_EQ(keychain.size(), 0u);
}

} // namespace
