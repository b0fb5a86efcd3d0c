// Renaming the signed-in user on the embedded backends: what is kept, and what a failure leaves.
#include "AccountsFixture.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

TEST(DisplayNameTest, TrimsTabsAndSpaceSeparatorsButNotLineBreaks) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("  Ada  "), QStringLiteral("Ada")},
        {QStringLiteral("\tAda\u00a0\u2003"), QStringLiteral("Ada")},
        {QStringLiteral("\nAda\n"), QStringLiteral("\nAda\n")},
        {QStringLiteral(" \t "), QString()},
        {QStringLiteral("Ada Lovelace"), QStringLiteral("Ada Lovelace")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmedOfSpaces(c.in), c.out) << c.in.toStdString();
    }
}

TEST(DisplayNameTest, SavedNameSurvivesRestartAndTheNextSignIn) {
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    QString uid;
    {
        AccountsStack first(dir.path(), scheduler, keychain, defaults);
        first.service.startListening(first.models.mainContext());
        scheduler.runPending();
        first.signInWithGoogle();
        scheduler.runPending();
        ASSERT_EQ(first.service.authState(), AuthState::authenticated);
        uid = first.service.currentUser()->uid();
        int notified = 0;
        QObject::connect(&first.service, &AuthService::userProfileChanged, [&] { ++notified; });
        run(first.service.updateDisplayName(QStringLiteral("  Gail Renamed\t")));
        EXPECT_EQ(first.service.userProfile()->displayName(), QStringLiteral("Gail Renamed"));
        EXPECT_EQ(first.service.currentUser()->displayName(), QStringLiteral("Gail Renamed"));
        EXPECT_EQ(notified, 1);
        EXPECT_THROW(run(first.service.updateDisplayName(QStringLiteral(" \t"))), Error);
        EXPECT_EQ(first.service.userProfile()->displayName(), QStringLiteral("Gail Renamed"));
    }
    {
        // After a restart the stored profile holds the name.
        AccountsStack second(dir.path(), scheduler, keychain, defaults);
        second.service.startListening(second.models.mainContext());
        scheduler.runPending();
        ASSERT_EQ(second.service.authState(), AuthState::authenticated);
        EXPECT_EQ(second.service.userProfile()->displayName(), QStringLiteral("Gail Renamed"));
        second.service.signOut();
        scheduler.runPending();
    }
    // A new sign-in syncs the account's name, which is the new one too.
    AccountsStack third(dir.path(), scheduler, keychain, defaults);
    third.service.startListening(third.models.mainContext());
    scheduler.runPending();
    third.signInWithGoogle();
    scheduler.runPending();
    ASSERT_EQ(third.service.authState(), AuthState::authenticated);
    EXPECT_EQ(third.service.userProfile()->displayName(), QStringLiteral("Gail Renamed"));
    EXPECT_EQ(third.auth.currentUser()->displayName(), QStringLiteral("Gail Renamed"));
}

// An account the service cannot rename: the local profile keeps its name.
class UnrenamableUser final : public AuthUser {
public:
    explicit UnrenamableUser(AuthUserPtr inner) : m_inner(std::move(inner)) {}
    QString uid() const override { return m_inner->uid(); }
    std::optional<QString> email() const override { return m_inner->email(); }
    std::optional<QString> displayName() const override { return m_inner->displayName(); }
    bool isEmailVerified() const override { return m_inner->isEmailVerified(); }
    QList<AuthProviderInfo> providerData() const override { return m_inner->providerData(); }
    Task<IdTokenResult> getIdTokenResult(bool force) override {
        return m_inner->getIdTokenResult(force);
    }
    Task<void> reload() override { return m_inner->reload(); }
    Task<void> sendEmailVerification() override { return m_inner->sendEmailVerification(); }

private:
    AuthUserPtr m_inner;
};

TEST(DisplayNameTest, AFailedAccountUpdateLeavesTheProfileAsItWas) {
    QTemporaryDir dir;
    VirtualScheduler scheduler;
    InMemoryKeychain keychain;
    UserDefaults defaults;
    AccountsStack stack(dir.path(), scheduler, keychain, defaults);
    stack.service.startListening(stack.models.mainContext());
    scheduler.runPending();
    stack.signInWithGoogle();
    scheduler.runPending();
    ASSERT_EQ(stack.service.authState(), AuthState::authenticated);
    const QString before = stack.service.userProfile()->displayName();
    AuthServiceTestAccess::adoptUser(
        stack.service, std::make_shared<UnrenamableUser>(stack.service.currentUser()));
    EXPECT_THROW(run(stack.service.updateDisplayName(QStringLiteral("Other"))), Error);
    EXPECT_EQ(stack.service.userProfile()->displayName(), before);
}

} // namespace
