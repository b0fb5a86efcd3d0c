// The wiring the accounts assembly adds between its services.
#include "AccountsFixture.h"

#include "accounts/SyncService.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

TEST(AccountsAssemblyTest, AKeyRotationAsksForTheKeyBackupWhileTheServiceLives) {
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    LogCapture log;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    AccountsStack stack(dir.path(), scheduler, keychain, defaults);
    EXPECT_FALSE(stack.accounts.sync->onKeyRotationApplied()) << "linked only when asked";

    stack.accounts.linkSyncToAuth();
    stack.auth.createUser(QStringLiteral("pat@example.com"), QStringLiteral("pats secret"));
    run(stack.service.signIn(QStringLiteral("pat@example.com"), QStringLiteral("pats secret")));
    run(stack.accounts.sync->onKeyRotationApplied()(QStringLiteral("ORG-1"), 3));
    EXPECT_EQ(stack.keyBackup.passwords, QStringList{QStringLiteral("pats secret")});

    auto other = std::make_unique<AccountsAssembly>(
        AccountsAssembly::Collaborators{stack.slowAuth, stack.google, stack.documents, keychain,
                                        defaults, scheduler, &stack.keyBackup});
    other->linkSyncToAuth();
    const SyncService::KeyRotationHook hook = other->sync->onKeyRotationApplied();
    other.reset();
    run(hook(QStringLiteral("ORG-2"), 1));
    EXPECT_EQ(stack.keyBackup.passwords.size(), 1) << "a gone service is not asked";
}

} // namespace
