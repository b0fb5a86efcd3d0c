// The settings window's models on the virtual scheduler: navigation stacks, dismissal, what is
// reported, and the profile actions against the embedded accounts stack.
#include "ui/settings/SettingsViewModel.h"
#include "accounts/AccountsFixture.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

using namespace penwick;
using namespace penwick::test;

namespace {

TEST(SettingsNavigationTest, StacksPerTab) {
    SettingsViewModel vm(nullptr);
    int changes = 0;
    QObject::connect(&vm, &SettingsViewModel::changed, [&] { ++changes; });

    vm.navigateGeneral(GeneralRoute::templates);
    vm.navigateGeneral(GeneralRoute::data);
    EXPECT_TRUE(vm.canGoBack(SettingsTab::general));
    EXPECT_FALSE(vm.canGoBack(SettingsTab::tools));
    vm.goBack(SettingsTab::general);
    EXPECT_TRUE(vm.canGoForward(SettingsTab::general));
    vm.goForward(SettingsTab::general);
    ASSERT_EQ(vm.generalStack().size(), 2u);
    EXPECT_EQ(vm.generalStack().back(), GeneralRoute::data);

    vm.goBack(SettingsTab::general);
    vm.navigateGeneral(GeneralRoute::helperWick);
    EXPECT_FALSE(vm.canGoForward(SettingsTab::general)) << "a push empties the forward stack";

    // The same route pushed twice takes two steps back.
    vm.navigateTools(ToolsRoute::translate);
    vm.navigateTools(ToolsRoute::translate);
    vm.goBack(SettingsTab::tools);
    EXPECT_TRUE(vm.canGoBack(SettingsTab::tools));
    vm.goBack(SettingsTab::tools);
    EXPECT_FALSE(vm.canGoBack(SettingsTab::tools));

    // Tabs without stacks, and an empty stack, change nothing.
    const int before = changes;
    for (SettingsTab tab : {SettingsTab::team, SettingsTab::shortcuts, SettingsTab::about}) {
        vm.goBack(tab);
        vm.goForward(tab);
        EXPECT_FALSE(vm.canGoBack(tab));
        EXPECT_FALSE(vm.canGoForward(tab));
    }
    vm.goBack(SettingsTab::tools);
    vm.goBack(SettingsTab::profile);
    EXPECT_EQ(changes, before);

    vm.resetNavigation();
    for (SettingsTab tab : {SettingsTab::profile, SettingsTab::general, SettingsTab::tools}) {
        EXPECT_FALSE(vm.canGoBack(tab));
        EXPECT_FALSE(vm.canGoForward(tab));
    }
}

TEST(SettingsNavigationTest, OnlyAChangedFlagNotifies) {
    SettingsViewModel vm(nullptr);
    int changes = 0;
    QObject::connect(&vm, &SettingsViewModel::changed, [&] { ++changes; });
    vm.dismissInnerModals();
    vm.setEditedName(QString());
    EXPECT_EQ(changes, 0);
    vm.setShowRuleEditorModal(true);
    EXPECT_TRUE(vm.isInnerModalPresented());
    EXPECT_EQ(changes, 1);
    vm.dismissInnerModals();
    EXPECT_FALSE(vm.isInnerModalPresented());
    EXPECT_EQ(changes, 2);
}

// A window model over a recording analytics service and the virtual clock.
struct WindowFixture {
    WindowFixture() : settings(defaults, scheduler) {
        settings.setAnalyticsService(&analytics.service);
    }
    std::unique_ptr<SettingsWindowModel> make(AuthService* auth = nullptr) {
        return std::make_unique<SettingsWindowModel>(
            SettingsWindowModel::Dependencies{auth, &settings, &scheduler},
            [this] { ++dismissals; });
    }
    QStringList names() const {
        QStringList out;
        for (const auto& [name, properties] : analytics.events()) {
            QString line = name;
            if (properties) {
                for (const QString& key :
                     {QStringLiteral("screen_name"), QStringLiteral("initial_tab"),
                      QStringLiteral("dismiss_method"), QStringLiteral("action")}) {
                    if (properties->contains(key)) {
                        line += QLatin1Char(' ') + properties->value(key).toString();
                    }
                }
            }
            out << line;
        }
        return out;
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    SettingsManager settings;
    RecordingAnalytics analytics;
    int dismissals = 0;
};

TEST(SettingsWindowModelTest, DismissalClosesTheDialogFirstExceptForTheCloseButton) {
    enum class How { backdrop, escape, close };
    const struct {
        How how;
        bool modalOpen;
        bool windowDismissed;
        const char* method;
    } cases[] = {
        {How::backdrop, false, true, "close_button"}, {How::backdrop, true, false, "close_button"},
        {How::escape, false, true, "escape"},         {How::escape, true, false, "close_button"},
        {How::close, false, true, "close_button"},    {How::close, true, true, "close_button"},
    };
    for (const auto& c : cases) {
        WindowFixture f;
        auto model = f.make();
        model->appeared();
        if (c.modalOpen) {
            model->viewModel().openEditNameModal();
            ASSERT_TRUE(model->viewModel().isInnerModalPresented());
        }
        switch (c.how) {
        case How::backdrop:
            model->backdropClicked();
            break;
        case How::escape:
            model->escapePressed();
            break;
        case How::close:
            model->closeClicked();
            break;
        }
        SCOPED_TRACE(int(c.how) * 2 + int(c.modalOpen));
        EXPECT_EQ(f.dismissals, c.windowDismissed ? 1 : 0);
        if (c.modalOpen && !c.windowDismissed) {
            EXPECT_FALSE(model->viewModel().isInnerModalPresented());
        }
        model->disappeared();
        EXPECT_EQ(f.names().last(),
                  QStringLiteral("Settings Closed ") + QString::fromLatin1(c.method));
    }
}

TEST(SettingsWindowModelTest, ReportsOpeningTabsPagesAndDwell) {
    WindowFixture f;
    auto model = f.make();
    EXPECT_EQ(model->selectedTab(), SettingsTab::general);
    model->appeared();
    model->viewModel().navigateGeneral(GeneralRoute::snippetExpansion);
    EXPECT_EQ(model->pageTitle(), QStringLiteral("Snippet Expansion"));
    model->viewModel().navigateGeneral(GeneralRoute::data);
    model->goBack();
    model->goBack(); // emptied: nothing reported
    model->goForward();
    model->selectTab(SettingsTab::general); // same tab: back to the root, nothing reported
    EXPECT_EQ(model->pageTitle(), QStringLiteral("Settings"));
    model->selectTab(SettingsTab::tools);
    f.scheduler.advanceSeconds(1.9996);
    model->escapePressed();
    model->disappeared();
    model->disappeared(); // reported once

    EXPECT_EQ(f.names(), (QStringList{
                             QStringLiteral("Settings Opened general"),
                             QStringLiteral("Screen Viewed settings_general"),
                             QStringLiteral("Screen Viewed settings_general_snippet_expansion"),
                             QStringLiteral("Screen Viewed settings_general_data"),
                             QStringLiteral("Screen Viewed settings_general_snippet_expansion"),
                             QStringLiteral("Screen Viewed settings_general_snippet_expansion"),
                             QStringLiteral("Screen Viewed settings_tools"),
                             QStringLiteral("Settings Closed escape"),
                         }));
    const auto& closed = f.analytics.events().back().second;
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->value(QStringLiteral("dwell_ms")).toLongLong(), 1999);
    EXPECT_EQ(closed->value(QStringLiteral("last_tab")).toString(), QStringLiteral("tools"));
}

TEST(SettingsWindowModelTest, WithoutAnalyticsNothingIsSentAndAllStillWorks) {
    WindowFixture f;
    f.settings.setAnalyticsService(nullptr);
    auto model = f.make();
    model->appeared();
    model->selectTab(SettingsTab::about);
    model->closeClicked();
    model->disappeared();
    EXPECT_EQ(f.dismissals, 1);
    EXPECT_TRUE(f.analytics.events().empty());
}

// The profile actions against the embedded accounts, signed in with Google.
struct SignedInFixture : WindowFixture {
    SignedInFixture() : stack(dir.path(), scheduler, keychain, defaults) {
        stack.service.startListening(stack.models.mainContext());
        scheduler.runPending();
        stack.signInWithGoogle();
        scheduler.runPending();
    }
    QTemporaryDir dir;
    InMemoryKeychain keychain;
    AccountsStack stack;
};

TEST(SettingsProfileTest, EditNameSavesTrimmedNameAndReportsIt) {
    SignedInFixture f;
    ASSERT_EQ(f.stack.service.authState(), AuthState::authenticated);
    auto model = f.make(&f.stack.service);
    SettingsViewModel& vm = model->viewModel();
    model->appeared();
    vm.openEditNameModal();
    EXPECT_EQ(vm.editedName(), kGail.displayName);
    vm.setEditedName(QStringLiteral(" \t "));
    EXPECT_FALSE(vm.canSaveName());
    run(model->saveName());
    EXPECT_TRUE(vm.showEditNameModal()) << "nothing to save keeps the sheet";

    vm.setEditedName(QStringLiteral("  Gail Ng\t"));
    EXPECT_TRUE(vm.canSaveName());
    run(model->saveName());
    EXPECT_FALSE(vm.showEditNameModal());
    EXPECT_EQ(f.stack.service.userProfile()->displayName(), QStringLiteral("Gail Ng"));
    EXPECT_EQ(f.names().count(QStringLiteral("Settings Action Performed display_name_changed")), 1);
}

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

TEST(SettingsProfileTest, AFailedRenameKeepsTheSheetWithTheReasonAndReportsNothing) {
    SignedInFixture f;
    ASSERT_EQ(f.stack.service.authState(), AuthState::authenticated);
    AuthServiceTestAccess::adoptUser(
        f.stack.service, std::make_shared<UnrenamableUser>(f.stack.service.currentUser()));
    auto model = f.make(&f.stack.service);
    SettingsViewModel& vm = model->viewModel();
    vm.openEditNameModal();
    vm.setEditedName(QStringLiteral("Someone Else"));
    run(model->saveName());
    EXPECT_TRUE(vm.showEditNameModal());
    ASSERT_TRUE(vm.nameError().has_value());
    EXPECT_FALSE(vm.nameError()->isEmpty());
    EXPECT_EQ(f.stack.service.userProfile()->displayName(), kGail.displayName);
    EXPECT_EQ(f.names().count(QStringLiteral("Settings Action Performed display_name_changed")), 0);
    // Reopening starts from the stored name without the old error.
    vm.dismissInnerModals();
    vm.openEditNameModal();
    EXPECT_EQ(vm.editedName(), kGail.displayName);
    EXPECT_FALSE(vm.nameError().has_value());
}

TEST(SettingsProfileTest, SignOutReportsThenSignsOutAndCloses) {
    SignedInFixture f;
    ASSERT_EQ(f.stack.service.authState(), AuthState::authenticated);
    auto model = f.make(&f.stack.service);
    model->appeared();
    model->signOut();
    EXPECT_EQ(f.stack.service.authState(), AuthState::unauthenticated);
    EXPECT_EQ(f.dismissals, 1);
    model->disappeared();
    const QStringList names = f.names();
    EXPECT_EQ(names.mid(names.size() - 2),
              (QStringList{QStringLiteral("Settings Action Performed sign_out"),
                           QStringLiteral("Settings Closed sign_out")}));
}

} // namespace
