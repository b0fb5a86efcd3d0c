// The settings pages' own behaviour: the permission row, and the Team page's invitation link.
#include "ui/settings/ImportDropZoneView.h"
#include "ui/settings/PermissionStatusView.h"
#include "ui/settings/SettingsAboutPage.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsDataPage.h"
#include "ui/settings/SettingsTeamPage.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/TeamSettingsViewModel.h"

#include "editor/core/RichTextCodec.h"
#include "expansion/ExpansionAssembly.h"
#include "expansion/PasteService.h"
#include "foundation/UserDefaults.h"
#include "foundation/VirtualScheduler.h"
#include "helper/PermissionManager.h"
#include "kit/PWButtons.h"
#include "kit/PWToggle.h"
#include "platform/pasteboard/InMemoryPasteboard.h"
#include "settings/RecordingAnalytics.h"
#include "settings/SettingsManager.h"
#include "support/LogCapture.h"
#include "updater/UpdaterManager.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>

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

// An update source that records what it is asked.
class FakeUpdater final : public UpdaterBackend {
public:
    bool checks = false;
    int userChecks = 0;
    std::optional<QUrl> feed;
    void start(UpdaterCallbacks*) override {}
    bool canCheckForUpdates() const override { return true; }
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool v) override { checks = v; }
    bool automaticallyDownloadsUpdates() const override { return false; }
    void setAutomaticallyDownloadsUpdates(bool) override {}
    std::optional<QUrl> feedURL() const override { return feed; }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return std::nullopt; }
    void checkForUpdates() override {
        ++userChecks;
        Q_EMIT userNotice(QStringLiteral("Penwick is up to date."));
    }
};

struct AboutFixture {
    explicit AboutFixture(bool withFeed, QString host = QStringLiteral("example.org")) {
        auto backend = std::make_unique<FakeUpdater>();
        if (withFeed) {
            backend->feed = QUrl(QStringLiteral("https://example.org/appcast.xml"));
        }
        fake = backend.get();
        updater = std::make_unique<UpdaterManager>(std::move(backend));
        settings.setAnalyticsService(&analytics.service);
        page = std::make_unique<SettingsAboutPage>(SettingsAboutPage::Dependencies{
            updater.get(), &settings, host, [this](const QUrl& url) { opened.append(url); }});
    }
    QStringList events() const {
        QStringList out;
        for (const auto& [name, properties] : analytics.events()) {
            QString line = name;
            for (const char* key : {"action", "detail", "setting_name", "new_value"}) {
                if (properties && properties->contains(QLatin1String(key))) {
                    line += QLatin1Char(' ') + properties->value(QLatin1String(key)).toString();
                }
            }
            out.append(line);
        }
        return out;
    }
    template <typename T> T* find(const char* name) const { return page->findChild<T*>(name); }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    test::RecordingAnalytics analytics;
    SettingsManager settings{defaults, scheduler};
    FakeUpdater* fake = nullptr;
    std::unique_ptr<UpdaterManager> updater;
    QList<QUrl> opened;
    std::unique_ptr<SettingsAboutPage> page;
};

TEST(SettingsAboutPageTest, CheckNowReportsAsksAndShowsTheAnswer) {
    AboutFixture f(true);
    EXPECT_TRUE(SettingsAboutPage::versionLine().startsWith(QStringLiteral("Version ")));
    auto* notice = f.find<QLabel>("settings_update_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isHidden());
    f.find<PWButton>("settings_button_checkNow")->activate();
    EXPECT_EQ(f.fake->userChecks, 1);
    EXPECT_EQ(f.events(), QStringList{QStringLiteral("Settings Action Performed update_check")});
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->text(), QStringLiteral("Penwick is up to date."));
}

TEST(SettingsAboutPageTest, AutomaticUpdatesOnlyWithAFeedAndEachChangeReported) {
    {
        AboutFixture f(false);
        EXPECT_EQ(f.find<PWToggle>("settings_toggle_automaticUpdates"), nullptr)
            << "the package manager decides";
    }
    AboutFixture f(true);
    auto* toggle = f.find<PWToggle>("settings_toggle_automaticUpdates");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(f.events().isEmpty()) << "opening the page reports nothing";
    toggle->activate();
    EXPECT_TRUE(f.fake->checks);
    f.updater->setAutomaticallyChecksForUpdates(false); // changed elsewhere
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(f.events(),
              (QStringList{QStringLiteral("Setting Changed automatic_updates_enabled true"),
                           QStringLiteral("Setting Changed automatic_updates_enabled false")}));
}

TEST(SettingsAboutPageTest, LinkRowsOpenTheHostsPagesAndGoWithoutAHost) {
    AboutFixture f(true);
    const struct {
        const char* row;
        const char* url;
    } rows[] = {
        {"settings_link_Website", "https://example.org"},
        {"settings_link_Privacy Policy", "https://example.org/privacy.html"},
        {"settings_link_Terms of Service", "https://example.org/terms.html"},
    };
    for (const auto& row : rows) {
        auto* control = f.find<SettingsRow>(row.row);
        ASSERT_NE(control, nullptr) << row.row;
        control->activate();
        EXPECT_EQ(f.opened.last(), QUrl(QLatin1String(row.url)));
    }
    EXPECT_EQ(f.events().last(), QStringLiteral("Settings Action Performed external_link "
                                                "Terms of Service"));
    AboutFixture none(true, QString());
    EXPECT_TRUE(
        none.page->findChildren<SettingsRow*>(QRegularExpression("^settings_link_")).isEmpty());
}

TEST(SettingsDataPageTest, ResetAsksFirstAndCancelChangesNothing) {
    int resets = 0;
    SettingsDataPage page([&] { ++resets; });
    page.findChild<PWControl*>("settings_button_reset")->activate();
    EXPECT_TRUE(page.isConfirming());
    page.findChild<PWControl*>("settings_button_resetCancel")->activate();
    EXPECT_FALSE(page.isConfirming());
    EXPECT_EQ(resets, 0);
    page.findChild<PWControl*>("settings_button_reset")->activate();
    page.findChild<PWControl*>("settings_button_resetConfirm")->activate();
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(page.isConfirming());

    SettingsDataPage inert({});
    EXPECT_FALSE(inert.findChild<PWControl*>("settings_button_reset")->isEnabled());
}

// An import that takes a second of `clock` and brings two templates, one snippet skipped.
Task<ImportResult> slowImport(VirtualScheduler& clock, QStringList& imported, QUrl url) {
    imported << url.toLocalFile();
    auto sleep = clock.sleep(std::chrono::seconds(1));
    co_await sleep;
    co_return ImportResult{2, 1, QStringLiteral("Journey Snippets"), true};
}

// Import Templates: a picked export goes to the importer, the strip says "Importing…", then the
// outcome with Done, and is back to its prompt after Done; a dropped file of another kind is
// refused with the reason.
TEST(SettingsDataPageTest, ImportShowsProgressOutcomeAndRefusals) {
    VirtualScheduler clock;
    QStringList imported;
    const auto importer = [&](QUrl url, ImportProgress) {
        return slowImport(clock, imported, std::move(url));
    };
    EXPECT_EQ(SettingsDataPage({}).importZone(), nullptr) << "no importer, no import";
    SettingsDataPage page({}, importer, &clock);
    ImportDropZoneView* zone = page.importZone();
    ASSERT_NE(zone, nullptr);
    page.show();
    auto* status =
        zone->findChild<QLabel*>("com.vantu.penwick.settings.data.import.dropzone.label");
    auto* browse = zone->findChild<QAbstractButton*>(
        "com.vantu.penwick.settings.data.import.dropzone.browseButton");
    auto* done = zone->findChild<QAbstractButton*>(
        "com.vantu.penwick.settings.data.import.dropzone.doneButton");
    ASSERT_TRUE(status && browse && done);
    EXPECT_EQ(status->text(), QStringLiteral("Drag a .textexpander file here, or"));
    EXPECT_TRUE(browse->isVisible());
    EXPECT_FALSE(done->isVisible());

    zone->setFileChooser([](QWidget*, std::function<void(QString)> chosen) {
        chosen(QStringLiteral("/tmp/Journey Snippets.textexpander"));
    });
    browse->click();
    EXPECT_EQ(imported, QStringList{QStringLiteral("/tmp/Journey Snippets.textexpander")});
    EXPECT_EQ(status->text(), QStringLiteral("Importing\u2026"));
    EXPECT_FALSE(browse->isVisible());
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(status->text(),
              QStringLiteral("Imported 2 templates into Journey Snippets \u00B7 1 skipped"));
    EXPECT_TRUE(done->isVisible());
    done->click();
    EXPECT_EQ(status->text(), QStringLiteral("Drag a .textexpander file here, or"));
    EXPECT_TRUE(browse->isVisible());

    // A cancelled picker changes nothing.
    zone->setFileChooser([](QWidget*, std::function<void(QString)> chosen) { chosen({}); });
    browse->click();
    EXPECT_EQ(imported.size(), 1);

    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/notes.csv"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(zone->state().isDragOver());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &drop);
    EXPECT_FALSE(zone->state().isDragOver());
    EXPECT_EQ(status->text(), QStringLiteral("Only .textexpander files are supported."));
    EXPECT_EQ(imported.size(), 1);
    clock.advance(ImportDropZoneState::kRevertDelay);
    EXPECT_EQ(status->text(), QStringLiteral("Drag a .textexpander file here, or"));
    clock.runUntilIdle();
}

TEST(SettingsHeaderTest, ArrowsFollowTheTabsStacksAndSayWhenUnavailable) {
    QWidget host;
    host.resize(1100, 760);
    SettingsView view(
        {}, [] {}, &host);
    auto* back = view.findChild<PWControl*>("settings_button_back");
    auto* forward = view.findChild<PWControl*>("settings_button_forward");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(forward, nullptr);
    EXPECT_EQ(back->accessibleText(), QStringLiteral("Back, unavailable"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back"));
    view.model().viewModel().navigateGeneral(GeneralRoute::data);
    EXPECT_EQ(back->accessibleText(), QStringLiteral("Back"));
    EXPECT_EQ(forward->accessibleText(), QStringLiteral("Forward, unavailable"));
    back->activate();
    EXPECT_EQ(forward->accessibleText(), QStringLiteral("Forward"));
    EXPECT_EQ(forward->toolTip(), QStringLiteral("Forward"));
}

// The main window keeps its own close button; closing it with settings open ends the visit.
TEST(SettingsHeaderTest, ClosingTheMainWindowReportsTheSettingsClosed) {
    VirtualScheduler scheduler;
    UserDefaults defaults;
    test::RecordingAnalytics analytics;
    SettingsManager settings(defaults, scheduler);
    settings.setAnalyticsService(&analytics.service);
    QWidget window;
    auto* content = new QWidget(&window);
    window.resize(1000, 700);
    content->resize(1000, 700);
    QPointer<SettingsView> view;
    view = new SettingsView(
        {nullptr, &settings, &scheduler}, [&] { view->hide(); }, content);
    window.show();
    ASSERT_TRUE(view->isVisible());
    window.close();
    ASSERT_FALSE(analytics.events().empty());
    EXPECT_EQ(analytics.events().back().first, QStringLiteral("Settings Closed"));
    EXPECT_EQ(analytics.events().back().second->value(QStringLiteral("dismiss_method")).toString(),
              QStringLiteral("close_button"));
}

} // namespace
