// The settings pages' own behaviour: the permission row, and the Team page's invitation link.
#include "ui/settings/PermissionStatusView.h"
#include "ui/settings/SettingsTeamPage.h"
#include "ui/settings/TeamSettingsViewModel.h"

#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PasteService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/PermissionManager.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "support/LogCapture.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

TEST(PermissionStatusViewTest, ShowsWhatIsMissingOnlyWhileThePageNeedsIt) {
    VirtualScheduler scheduler;
    bool trusted = false;
    PermissionManager manager([&] { return trusted; }, scheduler);
    manager.startPolling();
    const QString missing = QStringLiteral("needs X11");
    PermissionStatusView notNeeded(&manager, false, nullptr, [&] { return missing; });
    PermissionStatusView needed(&manager, true, nullptr, [&] { return missing; });
    PermissionStatusView noManager(nullptr, true, nullptr, [&] { return missing; });
    EXPECT_TRUE(notNeeded.text().isEmpty());
    EXPECT_TRUE(noManager.text().isEmpty());
    EXPECT_EQ(needed.text(), missing);
    EXPECT_TRUE(needed.findChildren<QAbstractButton*>().isEmpty()) << "nothing to open here";

    // The poll finds the session usable: the row goes by itself.
    trusted = true;
    scheduler.advance(PermissionManager::PollInterval);
    EXPECT_TRUE(needed.text().isEmpty());
    EXPECT_TRUE(needed.isHidden());
    trusted = false;
    scheduler.advance(PermissionManager::PollInterval);
    EXPECT_EQ(needed.text(), missing);
    EXPECT_TRUE(notNeeded.text().isEmpty());
}

TEST(PermissionStatusViewTest, NamesTheSessionOrTheMissingExtension) {
    EXPECT_EQ(PermissionStatusView::missingSentence(QStringLiteral("This Wayland session…")),
              QStringLiteral("This Wayland session…"));
    const QString xtest = PermissionStatusView::missingSentence(QString());
    EXPECT_TRUE(xtest.contains(QStringLiteral("XTEST"))) << xtest.toStdString();
}

TEST(TeamSettingsViewModelTest, StartsEmptyAndLoadingAndNotifiesOnlyChanges) {
    TeamSettingsViewModel vm({});
    EXPECT_TRUE(vm.isLoadingTeamData());
    EXPECT_EQ(vm.inviteRole(), MemberRole::editor);
    EXPECT_FALSE(vm.showCreateOrgForm() || vm.isCreatingOrg() || vm.showInviteForm() ||
                 vm.showDeleteOrgConfirm() || vm.isLeavingOrg() || vm.isEditingOrgName());
    EXPECT_TRUE(vm.orgName().isEmpty() && vm.transferPassword().isEmpty());
    EXPECT_FALSE(vm.slugError() || vm.inviteError() || vm.teamErrorMessage() ||
                 vm.lastInviteDeepLink());
    EXPECT_EQ(vm.confirmRemoveMember(), nullptr);
    EXPECT_TRUE(vm.orgMembers().empty() && vm.pendingInvitations().empty());

    int links = 0;
    int changes = 0;
    QObject::connect(&vm, &TeamSettingsViewModel::lastInviteDeepLinkChanged, [&] { ++links; });
    QObject::connect(&vm, &TeamSettingsViewModel::changed, [&] { ++changes; });
    vm.setLastInviteDeepLink(std::nullopt);
    vm.setInviteRole(MemberRole::editor);
    EXPECT_EQ(links + changes, 0);
    vm.setLastInviteDeepLink(QStringLiteral("penwick://invite/1"));
    vm.setLastInviteDeepLink(QStringLiteral("penwick://invite/1"));
    EXPECT_EQ(links, 1);
}

struct TeamPageFixture {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    InMemoryPasteboard pasteboard;
    PlatformRichTextCodec codec;
    PasteService paste{{&pasteboard, nullptr, nullptr, &codec, defaultHtmlConverters(), &defaults,
                        &scheduler, nullptr, false}};
    TeamSettingsViewModel* vm = new TeamSettingsViewModel({});
    TeamSettingsView page{vm, [] {}, &paste};
};

TEST(TeamSettingsViewTest, EachPublishedLinkIsCopiedOnceAndCleared) {
    TeamPageFixture f;
    const QString link = QStringLiteral("penwick://invite/abc");
    f.vm->setLastInviteDeepLink(link);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pasteboard.string(), link);
    EXPECT_FALSE(f.vm->lastInviteDeepLink().has_value());

    // The clearing write copies nothing; the same link published again is copied again.
    f.pasteboard.clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.pasteboard.string().has_value());
    f.vm->setLastInviteDeepLink(link);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.pasteboard.string(), link);

    test::LogCapture log;
    f.pasteboard.clear();
    f.vm->setLastInviteDeepLink(QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.pasteboard.string().has_value());
    EXPECT_FALSE(f.vm->lastInviteDeepLink().has_value());
    EXPECT_TRUE(
        log.contains(QStringLiteral("Failed to copy invite link to clipboard {error=emptyContent}"),
                     QStringLiteral("invite")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
