// The onboarding model: slugs, creating an organization once, and going on in the personal
// workspace.
#include "ui/account/OnboardingViewModel.h"
#include "AccountScreensFixture.h"
#include "model/Organization.h"

using namespace penwick;
using namespace penwick::test;

namespace {

class OnboardingViewModelTest : public AccountScreensTest {
protected:
    std::unique_ptr<OnboardingViewModel> screen() {
        return std::make_unique<OnboardingViewModel>(auth(), ann.workspaces(),
                                                     *ann.orgs.organizations);
    }
    QString onboardedUser() {
        const QString uid = ann.signUp(QStringLiteral("ann@example.com"),
                                       QStringLiteral("password-1"), QStringLiteral("Ann"));
        AuthServiceTestAccess::enterOnboarding(auth());
        return uid;
    }
    int organizations() { return int(ann.context().fetch<Organization>().size()); }
};

TEST(OnboardingSlugTest, NamesBecomeSlugs) {
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("Acme Corp"), QStringLiteral("acme-corp")},
        {QStringLiteral(" Acme "), QStringLiteral("-acme-")},
        {QStringLiteral("  Acme Co.  "), QStringLiteral("--acme-co--")},
        {QStringLiteral("a  b"), QStringLiteral("a--b")},
        {QStringLiteral("R&D 2024!"), QStringLiteral("rd-2024")},
        {QStringLiteral("Caf\u00e9 2"), QStringLiteral("caf\u00e9-2")},
        {QStringLiteral("!!!"), QString()},
        {QStringLiteral("\u6771\u4eac Team"), QStringLiteral("\u6771\u4eac-team")},
        {QStringLiteral("a/b..c"), QStringLiteral("abc")},
        {QStringLiteral("x\U0001D400y"), QStringLiteral("x\U0001D400y")}, // a letter beyond the BMP
    };
    for (const auto& [name, slug] : table) {
        EXPECT_EQ(OnboardingViewModel::slugFor(name), slug) << name.toStdString();
    }
}

TEST_F(OnboardingViewModelTest, CreatingWithoutAUserCallsNothing) {
    auto model = screen();
    model->setOrgName(QStringLiteral("Acme"));
    run(model->createOrganization());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Not signed in"));
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(documents.commits, 0);
}

TEST_F(OnboardingViewModelTest, CreatingAnOrganizationCompletesOnboardingInThePersonalWorkspace) {
    const QString uid = onboardedUser();
    ann.workspaces().setAvailableWorkspaces({Workspace::personal(), Workspace::teamPlaceholder()});
    auto model = screen();
    model->setSelectedOption(OnboardingViewModel::OnboardingOption::createOrg);
    model->setOrgName(QStringLiteral("Acme Corp"));
    run(model->createOrganization());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(auth().authState(), AuthState::authenticated);
    EXPECT_EQ(ann.workspaces().availableWorkspaces(), QList<Workspace>{Workspace::personal()});
    EXPECT_EQ(ann.workspaces().currentWorkspace(), Workspace::personal());
    const auto created = ann.context().fetch<Organization>();
    ASSERT_EQ(created.size(), 1u);
    const QString orgId = created.front()->firestoreId();
    EXPECT_EQ(fields::string(cloud.readDocument(QStringLiteral("slugs/acme-corp")).data,
                             QStringLiteral("orgId")),
              orgId);
    EXPECT_TRUE(cloud.readDocument(QStringLiteral("users/%1/keyBackups/%2").arg(uid, orgId)).exists)
        << "the new key was not backed up";
}

TEST_F(OnboardingViewModelTest, ASecondCreateWhileOneRunsDoesNothing) {
    onboardedUser();
    auto model = screen();
    model->setOrgName(QStringLiteral("Acme"));
    documents.readDelay = seconds(1);
    auto first = start(model->createOrganization());
    auto second = start(model->createOrganization());
    EXPECT_TRUE(second->finished);
    EXPECT_TRUE(model->isLoading());
    scheduler.advanceSeconds(5);
    EXPECT_TRUE(first->finished);
    EXPECT_EQ(organizations(), 1) << "two organizations, keys and slug claims for one click";
}

TEST_F(OnboardingViewModelTest, AClaimedSlugIsNeverTakenOver) {
    onboardedUser();
    cloud.commitWrites({DocumentWrite::set(QStringLiteral("slugs/acme"),
                                           {{QStringLiteral("orgId"), QStringLiteral("OTHER")}})});
    auto model = screen();
    model->setOrgName(QStringLiteral("Acme"));
    run(model->createOrganization());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("An organization with this name already "
                                                    "exists. Choose another name."));
    EXPECT_EQ(fields::string(cloud.readDocument(QStringLiteral("slugs/acme")).data,
                             QStringLiteral("orgId")),
              QStringLiteral("OTHER"));
    EXPECT_EQ(organizations(), 0);
    EXPECT_EQ(auth().authState(), AuthState::onboarding);
    EXPECT_EQ(model->orgName(), QStringLiteral("Acme")) << "the name stays to be corrected";
}

TEST_F(OnboardingViewModelTest, TheServiceRefusalIsShown) {
    onboardedUser();
    auto model = screen();
    model->setOrgName(QStringLiteral("!!!"));
    run(model->createOrganization());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid input parameters"));
    EXPECT_FALSE(model->isLoading());
}

TEST_F(OnboardingViewModelTest, JoiningByCodeOnlyPointsToTheLink) {
    auto model = screen();
    for (const QString& code : {QString(), QStringLiteral("ABC-123")}) {
        model->setInviteCode(code);
        run(model->joinOrganization());
        EXPECT_EQ(model->errorMessage(), OnboardingViewModel::joinNotice());
        EXPECT_EQ(model->inviteCode(), code);
        EXPECT_FALSE(model->isLoading());
    }
}

TEST_F(OnboardingViewModelTest, SkippingSaysWhyItCannotCompleteYet) {
    auto model = screen();
    model->skipToPersonalWorkspace();
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Onboarding is not in progress."));
    onboardedUser();
    model->skipToPersonalWorkspace();
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(auth().authState(), AuthState::authenticated);
}

TEST_F(OnboardingViewModelTest, SkippingWithAnUnverifiedAddressSaysSo) {
    signInUnverified();
    AuthServiceTestAccess::enterOnboarding(auth());
    auto model = screen();
    model->skipToPersonalWorkspace();
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Verify your email address before continuing."));
    EXPECT_EQ(auth().authState(), AuthState::onboarding);
}

} // namespace
