#include "accounts/GoogleKeychainHelper.h"
#include "accounts/KeychainService.h"

#include "AccountsTestUtil.h"
#include "DelayingKeychain.h"
#include "foundation/VirtualScheduler.h"
#include "platform/keychain/InMemoryKeychain.h"

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::run;
using Op = InMemoryKeychain::Op;

namespace {

const QString kService = QStringLiteral("com.vantu.penwick.orgkey");

TEST(KeychainServiceTest, SavingTwiceUpdatesTheOneItem) {
    test::LogCapture log;
    InMemoryKeychain keychain;
    KeychainService service(keychain);
    run(service.save(QByteArray(32, '\x01'), kService, QStringLiteral("org:user")));
    run(service.save(QByteArray(32, '\x02'), kService, QStringLiteral("org:user")));
    EXPECT_EQ(keychain.size(), 1u);
    EXPECT_EQ(run(service.load(kService, QStringLiteral("org:user"))), QByteArray(32, '\x02'));
    EXPECT_TRUE(log.contains(QStringLiteral("Item exists, updating"), QStringLiteral("keychain")));
    EXPECT_TRUE(log.contains(QStringLiteral("Item updated successfully")));
    EXPECT_TRUE(log.contains(QStringLiteral("dataSize=32 bytes")));
    for (const QString& line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("\x02"))) << "never the stored bytes";
    }
}

TEST(KeychainServiceTest, MissingItemsAndFailuresHaveTheirErrors) {
    test::LogCapture log;
    InMemoryKeychain keychain;
    KeychainService service(keychain);
    auto missing = test::start(service.load(kService, QStringLiteral("none")));
    ASSERT_TRUE(missing->errorAs<KeychainError>());
    EXPECT_EQ(missing->errorAs<KeychainError>()->userMessage(),
              QStringLiteral("Keychain item not found"));
    run(service.remove(kService, QStringLiteral("none")));
    EXPECT_TRUE(log.contains(QStringLiteral("Item already absent (no-op delete)")));

    keychain.failNext(Op::Add, keychainstatus::kMissingEntitlement);
    auto failed = test::start(service.save("x", kService, QStringLiteral("a")));
    ASSERT_TRUE(failed->errorAs<KeychainError>());
    EXPECT_EQ(failed->errorAs<KeychainError>()->userMessage(),
              QStringLiteral("Keyring error: -34018 (missingEntitlement)"));
    EXPECT_FALSE(keychain.item(kService, QStringLiteral("a")).has_value());
}

TEST(KeychainServiceTest, StatusNames) {
    EXPECT_EQ(KeychainService::statusName(-25308), QStringLiteral("interactionNotAllowed"));
    EXPECT_EQ(KeychainService::statusName(-128), QStringLiteral("userCanceled"));
    EXPECT_EQ(KeychainService::statusName(0), QStringLiteral("success"));
    EXPECT_EQ(KeychainService::statusName(12345), QStringLiteral("unknown"));
}

// Operations asked for one after another, without waiting, over a keychain whose calls finish
// late and out of order: each must see the effect of those asked for before it.
TEST(KeychainServiceTest, OperationsRunOneAtATimeInTheOrderTheyWereAsked) {
    struct Case {
        const char* name;
        std::map<Op, Duration> delays;
        bool removeFirst; // remove then save, or save then remove
        std::optional<QByteArray> stored;
    };
    const QList<Case> cases{
        {"a slow removal before a save", {{Op::Remove, seconds(5)}}, true, QByteArray("new")},
        {"a slow save before a removal",
         {{Op::Add, seconds(5)}, {Op::Update, seconds(5)}},
         false,
         std::nullopt},
        {"every call slow",
         {{Op::Remove, seconds(3)}, {Op::Add, seconds(1)}, {Op::Update, seconds(2)}},
         true,
         QByteArray("new")},
    };
    const QString account = QStringLiteral("org:user");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualScheduler scheduler;
        test::DelayingKeychain keychain(scheduler);
        keychain.delays = c.delays;
        keychain.inner.setItem(kService, account, "old");
        KeychainService service(keychain);

        auto first = c.removeFirst ? test::start(service.remove(kService, account))
                                   : test::start(service.save("new", kService, account));
        auto second = c.removeFirst ? test::start(service.save("new", kService, account))
                                    : test::start(service.remove(kService, account));
        auto loaded = test::start(service.load(kService, account));
        scheduler.advanceSeconds(60);
        ASSERT_TRUE(first->finished && !first->error);
        ASSERT_TRUE(second->finished && !second->error);
        ASSERT_TRUE(loaded->finished);
        EXPECT_EQ(keychain.inner.item(kService, account), c.stored);
        if (c.stored) {
            EXPECT_EQ(loaded->value, c.stored) << "the load came after both";
        } else {
            EXPECT_TRUE(loaded->failedWith<KeychainError>()) << "the load came after both";
        }
    }
}

class GoogleKeychainTest : public ::testing::Test {
protected:
    test::LogCapture log;
    InMemoryKeychain keychain;
    std::shared_ptr<GoogleKeychainHelper> shared =
        std::make_shared<GoogleKeychainHelper>(keychain, QSet{QStringLiteral("group.example")});
    GoogleKeychainHelper& helper = *shared;
    const QString service = GoogleKeychainTokenStore::kItemName;
};

TEST_F(GoogleKeychainTest, TextRoundTripsAndBadBytesFailTheTextRead) {
    run(helper.saveText(QStringLiteral("tökens"), service));
    EXPECT_EQ(keychain.item(service, QStringLiteral("OAuth")), QStringLiteral("tökens").toUtf8());
    EXPECT_EQ(run(helper.readText(service)), QStringLiteral("tökens"));
    EXPECT_TRUE(log.contains(QStringLiteral("[GoogleKeychain] Item saved successfully")));
    EXPECT_EQ(helper.keychainAttributes(), QSet<QString>{QStringLiteral("group.example")});

    run(helper.saveData(QByteArray("\xff\xfe", 2), service));
    auto bad = test::start(helper.readText(service));
    ASSERT_TRUE(bad->errorAs<GoogleKeychainError>());
    EXPECT_EQ(bad->errorAs<GoogleKeychainError>()->kind(),
              GoogleKeychainError::unexpectedPasswordData);
    EXPECT_TRUE(
        log.contains(QStringLiteral("[GoogleKeychain] Failed to decode password data as UTF-8")));
}

TEST_F(GoogleKeychainTest, EachFailureHasItsRole) {
    struct Case {
        std::function<Task<void>()> call;
        GoogleKeychainError::Kind kind;
    };
    const QList<Case> cases{
        {[&] { return helper.saveData("x", QString()); }, GoogleKeychainError::noService},
        {[&]() -> Task<void> { co_await helper.readData(service); },
         GoogleKeychainError::passwordNotFound},
        {[&] { return helper.remove(service); },
         GoogleKeychainError::failedToDeletePasswordItemNotFound},
    };
    for (const Case& c : cases) {
        auto outcome = test::start(c.call());
        ASSERT_TRUE(outcome->errorAs<GoogleKeychainError>());
        EXPECT_EQ(outcome->errorAs<GoogleKeychainError>()->kind(), c.kind);
    }
    EXPECT_EQ(log.count(QStringLiteral("failed")), 0) << "item-not-found is only a debug line";

    keychain.failNext(Op::Read, keychainstatus::kInteractionNotAllowed);
    auto locked = test::start(helper.readData(service));
    EXPECT_EQ(locked->errorAs<GoogleKeychainError>()->kind(), GoogleKeychainError::unhandledStatus);
    EXPECT_EQ(locked->errorAs<GoogleKeychainError>()->status(),
              keychainstatus::kInteractionNotAllowed);
    EXPECT_TRUE(log.contains(QStringLiteral("statusDesc=interactionNotAllowed")));
}

TEST_F(GoogleKeychainTest, AFailedSaveKeepsThePreviousSession) {
    run(helper.saveData("old session", service));
    keychain.failNext(Op::Update, keychainstatus::kDiskFull);
    auto outcome = test::start(helper.saveData("new session", service));
    ASSERT_TRUE(outcome->errorAs<GoogleKeychainError>());
    EXPECT_EQ(outcome->errorAs<GoogleKeychainError>()->kind(),
              GoogleKeychainError::failedToSetPassword);
    EXPECT_EQ(keychain.item(service, QStringLiteral("OAuth")), QByteArray("old session"));

    run(helper.saveData("new session", service));
    EXPECT_EQ(keychain.item(service, QStringLiteral("OAuth")), QByteArray("new session"));
    EXPECT_TRUE(log.contains(QStringLiteral("[GoogleKeychain] Duplicate item, updating instead")));
}

TEST_F(GoogleKeychainTest, SavingEmptyDataRemovesTheSession) {
    run(helper.saveData("session", service));
    run(helper.saveData(QByteArray(), service));
    EXPECT_FALSE(keychain.item(service, QStringLiteral("OAuth")).has_value());
    run(helper.saveData(QByteArray(), service));
}

TEST(GoogleKeychainOrderTest, ASlowSignOutRemovalNeverDeletesASessionSavedAfterIt) {
    VirtualScheduler scheduler;
    test::DelayingKeychain keychain(scheduler);
    keychain.delays[Op::Remove] = seconds(5);
    GoogleKeychainTokenStore store(std::make_shared<GoogleKeychainHelper>(keychain));
    const QString item = GoogleKeychainTokenStore::kItemName;
    keychain.inner.setItem(item, GoogleKeychainHelper::kAccountName, "old session");

    auto removal = test::start(store.remove());
    auto save = test::start(store.save("new session"));
    EXPECT_FALSE(save->finished) << "the save waits for the removal before it";
    scheduler.advanceSeconds(5);
    scheduler.runUntilIdle();
    ASSERT_TRUE(removal->finished && !removal->error);
    ASSERT_TRUE(save->finished && !save->error);
    EXPECT_EQ(keychain.inner.item(item, GoogleKeychainHelper::kAccountName),
              QByteArray("new session"));

    // A removal asked for after the save still wins, and the queue keeps working afterwards.
    auto secondRemoval = test::start(store.remove());
    scheduler.advanceSeconds(5);
    ASSERT_TRUE(secondRemoval->finished && !secondRemoval->error);
    EXPECT_FALSE(keychain.inner.item(item, GoogleKeychainHelper::kAccountName).has_value());
    run(store.save("third session"));
    EXPECT_EQ(keychain.inner.item(item, GoogleKeychainHelper::kAccountName),
              QByteArray("third session"));
}

TEST_F(GoogleKeychainTest, TheTokenStoreUsesItsItemNameAndTreatsAMissingItemAsRemoved) {
    GoogleKeychainTokenStore store(shared);
    run(store.save(QByteArray(1024, 'a')));
    EXPECT_TRUE(log.contains(QStringLiteral("dataSize=1024 bytes")));
    EXPECT_EQ(run(store.read())->size(), 1024);
    run(store.remove());
    run(store.remove());
    EXPECT_FALSE(run(store.read()).has_value());
    keychain.failNext(Op::Read, keychainstatus::kInteractionNotAllowed);
    EXPECT_TRUE(test::start(store.read())->failedWith<GoogleKeychainError>());
    EXPECT_EQ(keychain.size(), 0u);
}

} // namespace
