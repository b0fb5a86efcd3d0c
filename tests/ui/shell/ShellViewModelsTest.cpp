#include "ShellFixture.h"

#include "templates/TemplateStore.h"
#include "ui/shell/CollectionPillModel.h"
#include "ui/shell/ContentViewModel.h"
#include "ui/shell/SidebarViewModel.h"
#include "ui/shell/TeamSwitcherViewModel.h"

#include <QSignalSpy>

using namespace penwick;
using namespace penwick::test;

namespace {

QStringList labels(const QList<Workspace>& workspaces) {
    QStringList out;
    for (const Workspace& w : workspaces) {
        out.append(w.name);
    }
    return out;
}

TEST(SidebarViewModel, ShowsThreeDestinationsAndWritesOnlyTheClickedOne) {
    QStringList shown;
    for (const SidebarNavRowModel& row : SidebarViewModel::rows()) {
        shown.append(row.label + QLatin1Char('=') + row.accessibilityID + QLatin1Char('=') +
                     row.icon);
    }
    EXPECT_EQ(shown, (QStringList{"Templates=sidebar_nav_templates=Icons/layout-template",
                                  "Styles=sidebar_nav_styles=Icons/lucide-sparkles",
                                  "Playbook=sidebar_nav_playbook=Icons/lucide-book-open"}));
    EXPECT_EQ(SidebarViewModel::row(SidebarDestination::tools).accessibilityID,
              QStringLiteral("sidebar_nav_tools"));

    SidebarViewModel model;
    QSignalSpy changes(&model, &SidebarViewModel::activeDestinationChanged);
    QSignalSpy learn(&model, &SidebarViewModel::learnRequested);
    QSignalSpy settings(&model, &SidebarViewModel::settingsRequested);
    EXPECT_TRUE(model.isActive(SidebarDestination::templates));
    model.select(SidebarDestination::styles);
    model.select(SidebarDestination::styles);
    EXPECT_EQ(changes.count(), 1) << "writing the active value again notifies nobody";
    model.learnTapped();
    model.settingsTapped();
    EXPECT_EQ(learn.count(), 1);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(model.activeDestination(), SidebarDestination::styles);
    model.setActiveDestination(SidebarDestination::tools);
    for (const SidebarNavRowModel& row : SidebarViewModel::rows()) {
        EXPECT_FALSE(model.isActive(row.destination)) << "no row stands for tools";
    }
}

class TeamSwitcherTest : public ShellFixture {};

TEST_F(TeamSwitcherTest, OffersPersonalAndTheTeamPlaceholderAndSwitchesThroughTheManager) {
    TeamSwitcherViewModel model(manager);
    QSignalSpy changed(&model, &TeamSwitcherViewModel::changed);
    const QList<Workspace> shown = model.displayedWorkspaces();
    EXPECT_EQ(labels(shown), (QStringList{"Personal", "Team"}));
    EXPECT_EQ(TeamSwitcherViewModel::identifier(shown[0]),
              QStringLiteral("sidebar_teamSwitcher_personal"));
    EXPECT_EQ(TeamSwitcherViewModel::identifier(shown[1]),
              QStringLiteral("sidebar_teamSwitcher_team-placeholder"));
    EXPECT_EQ(TeamSwitcherViewModel::iconName(shown[1]), QStringLiteral("Icons/user"));
    EXPECT_EQ(TeamSwitcherViewModel::accessibilityLabel(shown[0]),
              QStringLiteral("Personal, personal workspace"));
    EXPECT_EQ(TeamSwitcherViewModel::accessibilityLabel(shown[1]),
              QStringLiteral("Team, personal workspace"));
    EXPECT_EQ(model.selectedIndex(), 0);

    const auto storeBefore = manager.currentStore();
    model.select(shown[1]);
    EXPECT_EQ(manager.currentWorkspace(), Workspace::teamPlaceholder());
    EXPECT_EQ(model.selectedIndex(), 1);
    EXPECT_EQ(manager.currentStore(), storeBefore) << "the placeholder keeps the stores";
    model.select(shown[1]);
    model.select(shown[0]);
    EXPECT_EQ(manager.currentWorkspace(), Workspace::personal());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(TeamSwitcherTest, FollowsTheManagersListAndRefusesOrganizations) {
    TeamSwitcherViewModel model(manager);
    manager.setAvailableWorkspaces({});
    EXPECT_EQ(labels(model.displayedWorkspaces()), QStringList{"Team"});
    EXPECT_EQ(model.selectedIndex(), -1) << "the current workspace equals no row";

    const Workspace acme = organization(QStringLiteral("org-1"));
    manager.setAvailableWorkspaces({Workspace::personal(), Workspace::teamPlaceholder(), acme});
    EXPECT_EQ(labels(model.displayedWorkspaces()), (QStringList{"Personal", "Team", "Acme"}))
        << "no second placeholder";
    EXPECT_EQ(TeamSwitcherViewModel::iconName(acme), QStringLiteral("Icons/users"));
    EXPECT_EQ(TeamSwitcherViewModel::accessibilityLabel(acme),
              QStringLiteral("Acme, team workspace"));
    model.select(acme);
    EXPECT_EQ(manager.currentWorkspace(), Workspace::personal());
    EXPECT_TRUE(log.contains(QStringLiteral("Teams disabled")));
}

TEST(CollectionPillModel, IdentifiersHintsAndMenus) {
    EXPECT_EQ(CollectionPillModel::accessibilityIdentifier(QStringLiteral("My Work Stuff")),
              QStringLiteral("collections_pill_my_work_stuff"));
    EXPECT_EQ(CollectionPillModel::accessibilityIdentifier(QStringLiteral("Q3-Reports")),
              QStringLiteral("collections_pill_q3-reports"));
    EXPECT_EQ(CollectionPillModel::accessibilityIdentifier(QString()),
              QStringLiteral("collections_pill_"));

    using Item = CollectionPillModel::MenuItem;
    struct Case {
        bool rename, color, remove;
        const char* description;
        QList<Item> menu;
        const char* hint;
    };
    const QString menuHint = QStringLiteral("Right-click to rename, change color, or delete");
    const std::vector<Case> cases = {
        {false, false, false, nullptr, {}, ""},
        {false, false, false, "Sales", {}, "Sales"},
        {false, false, true, nullptr, {Item::divider, Item::remove}, "menu"},
        {true, false, false, "Sales", {Item::rename}, "Sales. menu"},
        {true,
         true,
         true,
         nullptr,
         {Item::colorSlider, Item::divider, Item::rename, Item::divider, Item::remove},
         "menu"},
        {false, true, false, nullptr, {Item::colorSlider}, "menu"},
    };
    for (const Case& c : cases) {
        CollectionPillModel pill;
        if (c.rename) {
            pill.onRename = [] {};
        }
        if (c.color) {
            pill.onChangeColor = [](const QString&) {};
        }
        if (c.remove) {
            pill.onDelete = [] {};
        }
        if (c.description) {
            pill.accessibilityDescription = QString::fromLatin1(c.description);
        }
        EXPECT_EQ(pill.menuItems(), c.menu);
        EXPECT_EQ(pill.accessibilityHint(),
                  QString::fromLatin1(c.hint).replace(QStringLiteral("menu"), menuHint));
    }
}

TEST(CollectionPillModel, LooksFollowTheAppearanceAndTheActiveState) {
    CollectionPillModel pill;
    EXPECT_EQ(pill.fillColor(), QColor(0xF2, 0xF3, 0xF5));
    EXPECT_EQ(pill.textColor(), QColor(0x6B, 0x6F, 0x76));
    EXPECT_EQ(pill.scale(), 1.0);
    EXPECT_EQ(pill.horizontalPadding(), 14);
    pill.isActive = true;
    EXPECT_EQ(pill.fillColor(), QColor(0x38, 0x39, 0x3D));
    EXPECT_EQ(pill.textColor(), QColor(Qt::white));
    EXPECT_EQ(pill.scale(), 1.05);
    pill.appearance = CollectionPillModel::Appearance::surfaceControl;
    EXPECT_EQ(pill.scale(), 1.0) << "a surface control keeps its size";
    EXPECT_EQ(pill.metrics().height, 30);
    EXPECT_EQ(pill.metrics().borderWidth, 1.0);

    pill.categoryColor = QColor(0x00, 0x7A, 0xFF);
    EXPECT_EQ(pill.horizontalPadding(), 12);
    EXPECT_EQ(pill.fillColor().rgb(), QColor(0x00, 0x7A, 0xFF).rgb());
    EXPECT_NEAR(pill.fillColor().alphaF(), 0.125, 0.001);
    const QColor text = pill.textColor();
    EXPECT_EQ(text.hsvHue(), QColor(0x00, 0x7A, 0xFF).hsvHue());
    EXPECT_NEAR(text.valueF(), 0.63, 0.005);
    EXPECT_DOUBLE_EQ(text.alphaF(), 1.0);

    pill.iconAsBackground = true;
    EXPECT_EQ(pill.minimumWidth(), 90);
}

class ContentViewModelTest : public ShellFixture {};

TEST_F(ContentViewModelTest, TheTeamPlaceholderShowsItsScreenWhateverTheDestination) {
    ContentViewModel model(manager, nullptr, notifications);
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::templates);
    model.sidebar().select(SidebarDestination::styles);
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::styles);
    manager.switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::teamComingSoon);
    EXPECT_EQ(model.gradientColors(), Workspace::teamPlaceholder().gradientColors());
    manager.switchWorkspace(Workspace::personal());
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::styles) << "destination kept";
    model.sidebar().select(SidebarDestination::playbook);
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::playbook);
    model.sidebar().setActiveDestination(SidebarDestination::tools);
    EXPECT_EQ(model.shownScreen(), ContentViewModel::Screen::tools);
}

TEST_F(ContentViewModelTest, TheOpenStylesNotificationSwitchesTheDestination) {
    ContentViewModel model(manager, nullptr, notifications);
    model.setSettingsLayerAvailable(true);
    model.openSettings();
    notifications.post(ContentViewModel::kOpenStylesScreen);
    EXPECT_EQ(model.activeDestination(), SidebarDestination::styles);
    EXPECT_TRUE(model.showSettings()) << "no layer is closed";
}

// "Open in editor" (the helper panel's) names a template by its identifier: the library comes to
// the front and asks for that template's editor; anything else changes nothing.
TEST_F(ContentViewModelTest, TheOpenInEditorNotificationOpensOnlyATemplate) {
    ContentViewModel model(manager, nullptr, notifications);
    QList<PersistentIdentifier> asked;
    QObject::connect(&model, &ContentViewModel::openTemplateRequested,
                     [&](const PersistentIdentifier& id) { asked << id; });
    auto store = TemplatesAssembly::currentStore(manager);
    ASSERT_FALSE(store->categories().empty());
    const auto category = store->categories().front();
    ASSERT_FALSE(category->templates().empty());
    const PersistentIdentifier item = category->templates().front()->persistentModelID();
    PersistentIdentifier gone = item;
    gone.rowId += 100000;
    model.sidebar().setActiveDestination(SidebarDestination::styles);

    for (const QVariant& object :
         {QVariant(), QVariant(QStringLiteral("not an identifier")),
          QVariant::fromValue(category->persistentModelID()), QVariant::fromValue(gone)}) {
        notifications.post(ContentViewModel::kOpenInEditor, object);
        EXPECT_EQ(model.activeDestination(), SidebarDestination::styles);
    }
    EXPECT_TRUE(asked.isEmpty());

    notifications.post(ContentViewModel::kOpenInEditor, QVariant::fromValue(item));
    EXPECT_EQ(model.activeDestination(), SidebarDestination::templates);
    EXPECT_EQ(asked, QList<PersistentIdentifier>{item});
}

// "Open settings" (the AI tools' way to the AI provider) opens the settings layer at the place
// it names, once.
TEST_F(ContentViewModelTest, TheOpenSettingsNotificationOpensTheNamedTab) {
    ContentViewModel model(manager, nullptr, notifications);
    model.setSettingsLayerAvailable(true);
    notifications.post(ContentViewModel::kOpenSettings, QStringLiteral("tools"));
    EXPECT_TRUE(model.showSettings());
    EXPECT_EQ(model.takeRequestedSettingsTab(), SettingsTab::tools);
    EXPECT_EQ(model.takeRequestedSettingsTab(), std::nullopt) << "taken once";
    model.dismissSettings();
    model.openSettings();
    EXPECT_EQ(model.takeRequestedSettingsTab(), std::nullopt) << "the sidebar's opens as ever";

    // A section of a tab: asked for while the settings are shown, the shown layer is told.
    int told = 0;
    QObject::connect(&model, &ContentViewModel::settingsPlaceRequested, [&] {
        ++told;
        EXPECT_EQ(model.takeRequestedSettingsTab(), SettingsTab::tools);
        EXPECT_EQ(model.takeRequestedSettingsSection(), QStringLiteral("aiProvider"));
    });
    notifications.post(ContentViewModel::kOpenSettings, QStringLiteral("tools/aiProvider"));
    EXPECT_EQ(told, 1);
    model.dismissSettings();
    notifications.post(ContentViewModel::kOpenSettings, QStringLiteral("tools/aiProvider"));
    EXPECT_EQ(told, 1) << "a layer built now takes it";
    EXPECT_EQ(model.takeRequestedSettingsTab(), SettingsTab::tools);
    EXPECT_EQ(model.takeRequestedSettingsSection(), QStringLiteral("aiProvider"));
}

TEST_F(ContentViewModelTest, AWorkspaceChangeKeepsTheLibrarySelectionPerWorkspace) {
    ContentViewModel model(manager, nullptr, notifications);
    auto store = TemplatesAssembly::currentStore(manager);
    ASSERT_FALSE(store->categories().empty());
    store->setSelectedCategory(store->categories().front());
    store->selection().setIsActive(true);
    manager.switchToPlaceholderWorkspace(Workspace::teamPlaceholder());
    EXPECT_FALSE(store->selection().isActive()) << "selection mode ends";
    EXPECT_EQ(store->selectedCategory(), nullptr) << "the placeholder had nothing open";
    manager.switchWorkspace(Workspace::personal());
    const auto reopened = TemplatesAssembly::currentStore(manager);
    ASSERT_NE(reopened->selectedCategory(), nullptr);
    EXPECT_EQ(reopened->selectedCategory()->name(), store->categories().front()->name());
}

TEST_F(ContentViewModelTest, LayersOpenOnlyOnceTheirScreensExistAndBlockInput) {
    ContentViewModel model(manager, nullptr, notifications);
    model.sidebar().settingsTapped();
    model.sidebar().learnTapped();
    EXPECT_FALSE(model.showSettings());
    EXPECT_FALSE(model.isAnyOverlayPresented());
    model.setSettingsLayerAvailable(true);
    model.sidebar().settingsTapped();
    EXPECT_TRUE(model.showSettings());
    EXPECT_TRUE(model.isAnyOverlayPresented());
    model.dismissSettings();
    EXPECT_FALSE(model.isAnyOverlayPresented());
    EXPECT_EQ(model.activeDestination(), SidebarDestination::templates);
}

} // namespace
