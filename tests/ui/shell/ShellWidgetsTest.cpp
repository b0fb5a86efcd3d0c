#include "ShellFixture.h"

#include "kit/PWColorSliderBar.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "model/TemplateCategory.h"
#include "templates/TemplateStore.h"
#include "ui/shell/ContentView.h"
#include "ui/shell/ContentViewModel.h"
#include "ui/shell/PWCollectionPill.h"
#include "ui/shell/PWSidebarView.h"
#include "ui/shell/PWTeamSwitcher.h"
#include "ui/shell/PlaceholderScreens.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

using namespace penwick;
using namespace penwick::test;

namespace {

class ShellWidgetsTest : public ShellFixture {
protected:
    ContentViewModel model{manager, nullptr, notifications};
};

TEST_F(ShellWidgetsTest, SidebarRowsCarryTheirIdentifiersAndFollowTheActiveDestination) {
    ContentView view(model, manager);
    PWSidebarView& sidebar = *view.sidebar();
    EXPECT_EQ(sidebar.width(), 180);
    QStringList ids;
    for (PWSidebarNavRow* row : sidebar.navRows()) {
        ids.append(row->identifier());
    }
    EXPECT_EQ(ids,
              (QStringList{"sidebar_nav_templates", "sidebar_nav_styles", "sidebar_nav_playbook"}));
    EXPECT_TRUE(sidebar.navRows()[0]->isSelected());
    sidebar.navRows()[1]->activate();
    EXPECT_EQ(model.activeDestination(), SidebarDestination::styles);
    EXPECT_FALSE(sidebar.navRows()[0]->isSelected());
    EXPECT_TRUE(sidebar.navRows()[1]->isSelected());
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("styles_screen"));

    EXPECT_EQ(sidebar.learnRow()->identifier(), QStringLiteral("sidebar_button_learn"));
    EXPECT_EQ(sidebar.learnRow()->accessibleName(), QStringLiteral("Learn Penwick"));
    EXPECT_EQ(sidebar.learnRow()->accessibleDescription(), QStringLiteral("Opens video lessons"));
    EXPECT_EQ(sidebar.settingsRow()->identifier(), QStringLiteral("sidebar_button_settings"));
    EXPECT_FALSE(sidebar.settingsRow()->isEnabled()) << "no settings screen to open yet";
}

TEST_F(ShellWidgetsTest, TheTeamSwitcherRowsSwitchTheWorkspaceAndTheScreen) {
    ContentView view(model, manager);
    PWTeamSwitcher& switcher = *view.sidebar()->teamSwitcher();
    ASSERT_EQ(switcher.rows().size(), 2);
    EXPECT_EQ(switcher.rows()[1]->identifier(),
              QStringLiteral("sidebar_teamSwitcher_team-placeholder"));
    EXPECT_EQ(switcher.rows()[1]->accessibleName(), QStringLiteral("Team, personal workspace"));
    switcher.rows()[1]->activate();
    QCoreApplication::processEvents(); // the click is handled on the next turn
    EXPECT_EQ(manager.currentWorkspace(), Workspace::teamPlaceholder());
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("team_coming_soon"));
    ASSERT_EQ(switcher.rows().size(), 2);
    EXPECT_TRUE(switcher.rows()[1]->isSelected());
    EXPECT_FALSE(switcher.rows()[0]->isSelected());
}

// The window's gradient is drawn only around the sidebar's and panel's rounded corners: every
// pixel still comes out painted (none shows what lay beneath), the corners show the gradient.
TEST_F(ShellWidgetsTest, TheGradientShowsAroundTheCornersAndNothingBeneathShowsAnywhere) {
    ContentView view(model, manager);
    view.resize(900, 600);
    view.layout()->activate();
    const auto rendered = [&view](const QColor& beneath) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(beneath);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage painted = rendered(Qt::magenta);
    EXPECT_TRUE(painted == rendered(Qt::cyan)) << "what lay beneath shows";
    const auto near = [](QRgb pixel, const QColor& color) {
        return std::abs(qRed(pixel) - color.red()) <= 2 &&
               std::abs(qGreen(pixel) - color.green()) <= 2 &&
               std::abs(qBlue(pixel) - color.blue()) <= 2;
    };
    const auto stops = model.gradientColors();
    EXPECT_TRUE(near(painted.pixel(0, 0), stops[0])) << "beyond the sidebar's rounded corner";
    EXPECT_TRUE(near(painted.pixel(view.width() - 1, view.height() - 1), stops[2]))
        << "beyond the panel's rounded corner";
    EXPECT_EQ(painted.pixel(view.width() / 2, view.height() / 2), qRgb(255, 255, 255));
}

// A sign-in builds the screen it shows: every other destination's on its first visit, once, and
// a styles screen given after that visit takes the placeholder's place where it stands.
TEST_F(ShellWidgetsTest, EachDestinationsScreenIsBuiltOnItsFirstVisitOnly) {
    ContentView view(model, manager);
    const auto screens = [&view] { return view.findChildren<QStackedWidget*>().first()->count(); };
    EXPECT_EQ(screens(), 1) << "only the templates screen at the start";
    EXPECT_FALSE(view.findChild<PlaybookScreenView*>());
    model.sidebar().select(SidebarDestination::playbook);
    QWidget* playbook = view.currentScreen();
    EXPECT_EQ(playbook->objectName(), QStringLiteral("playbook_screen"));
    model.sidebar().select(SidebarDestination::templates);
    model.sidebar().select(SidebarDestination::playbook);
    EXPECT_EQ(view.currentScreen(), playbook) << "a second visit built it again";
    EXPECT_EQ(screens(), 2);

    model.sidebar().select(SidebarDestination::styles);
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("styles_screen"));
    int built = 0;
    view.setStylesScreen([&built](QWidget* parent) {
        ++built;
        auto* screen = new QWidget(parent);
        screen->setObjectName(QStringLiteral("real_styles"));
        return screen;
    });
    EXPECT_EQ(view.currentScreen()->objectName(), QStringLiteral("real_styles"));
    EXPECT_EQ(screens(), 3) << "the placeholder stayed";
    model.sidebar().select(SidebarDestination::templates);
    model.sidebar().select(SidebarDestination::styles);
    EXPECT_EQ(built, 1);
}

TEST_F(ShellWidgetsTest, PlaceholderScreensCarryTheirAccessibility) {
    PlaybookScreenView playbook;
    EXPECT_EQ(playbook.objectName(), QStringLiteral("playbook_screen"));
    auto* title = playbook.findChild<QLabel*>(QStringLiteral("playbook_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("Playbook"));
    auto* pill = playbook.findChild<QLabel*>(QStringLiteral("playbook_pill_coming_soon"));
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->accessibleName(), QStringLiteral("Playbook is coming soon"));

    TeamComingSoonView team;
    EXPECT_EQ(team.objectName(), QStringLiteral("team_coming_soon"));
    EXPECT_EQ(team.accessibleName(),
              QStringLiteral("Team workspace is coming soon. Team management features are not "
                             "yet available."));
    const auto titles = team.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](QLabel* label) {
        return label->text() == QStringLiteral("Soon\u2026");
    }));
    ToolsScreenView tools;
    EXPECT_TRUE(tools.objectName().isEmpty());
}

TEST_F(ShellWidgetsTest, APillMenuClosesBeforeItsCallbackAndOpensNothingWithoutCallbacks) {
    PWContextMenuPanel panel(PWContextMenuPanel::Environment::system());
    QStringList calls;
    CollectionPillModel model;
    model.label = QStringLiteral("My Work Stuff");
    PWCollectionPill plain(model);
    plain.setMenuPanel(&panel);
    EXPECT_EQ(plain.identifier(), QStringLiteral("collections_pill_my_work_stuff"));
    plain.showContextMenu();
    EXPECT_EQ(panel.panel(), nullptr);

    model.onDelete = [&] { calls.append(panel.isWatching() ? "delete, open" : "delete, closed"); };
    PWCollectionPill pill(model);
    pill.setMenuPanel(&panel);
    pill.showContextMenu();
    ASSERT_NE(panel.panel(), nullptr);
    auto* remove = panel.panel()->findChild<PWPopoverMenuRow*>(
        PWPopoverMenuRow::identifierFor(QStringLiteral("Delete")));
    ASSERT_NE(remove, nullptr);
    EXPECT_TRUE(remove->isDestructive());
    remove->activate();
    EXPECT_EQ(calls, QStringList{"delete, closed"});

    // From the keyboard, Shift+F10 or the Menu key on the focused pill, the same menu opens
    // under it; a pill without one lets the key go on.
    panel.close();
    QWidget window;
    auto* holder = new QHBoxLayout(&window);
    auto* focused = new PWCollectionPill(model);
    focused->setMenuPanel(&panel);
    holder->addWidget(focused);
    window.show();
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        panel.close();
        QTest::keyClick(focused, key, modifiers);
        ASSERT_TRUE(panel.isWatching()) << int(key);
        EXPECT_EQ(panel.panel()->accessibleName(), CollectionPillModel::menuLabel());
        EXPECT_EQ(panel.panel()->pos().y(), focused->mapToGlobal(QPoint(0, focused->height())).y());
    }
    panel.close();
    QKeyEvent menuKey(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
    QCoreApplication::sendEvent(&plain, &menuKey);
    EXPECT_FALSE(menuKey.isAccepted());
}

TEST_F(ShellWidgetsTest, ThePillsColourRowStartsAtTheCollectionsColourAndSendsEachMove) {
    PWContextMenuPanel panel(PWContextMenuPanel::Environment::system());
    QStringList sent;
    CollectionPillModel model;
    model.label = QStringLiteral("Sales");
    model.onChangeColor = [&](const QString& hex) { sent.append(hex); };
    model.onRename = [] {};
    PWCollectionPill pill(model);
    pill.setMenuPanel(&panel);
    pill.showContextMenu();
    ASSERT_NE(panel.panel(), nullptr);
    auto* slider = panel.panel()->findChild<PWColorSliderBar*>();
    ASSERT_NE(slider, nullptr);
    EXPECT_NEAR(slider->fractionAt(slider->thumbX() + 6), 0.5, 0.1) << "no colour: the middle";
    EXPECT_TRUE(sent.isEmpty()) << "opening the menu sends nothing";
    auto rows = panel.panel()->findChildren<PWPopoverMenuRow*>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()->label(), QStringLiteral("Rename"));
    ASSERT_EQ(panel.panel()->findChildren<PWPopoverMenuDivider*>().size(), 1);

    // A press on the bar moves the thumb there and sends the palette colour under it.
    slider->resize(200, 12);
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(20, 6));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front(), PWColorSliderBar::hex(slider->fractionAt(20)));
    EXPECT_EQ(sent.front().size(), 6);
    panel.close();

    model.categoryColorHex = QStringLiteral("FF3B30");
    PWCollectionPill red(model);
    red.setMenuPanel(&panel);
    red.showContextMenu();
    auto* redSlider = panel.panel()->findChild<PWColorSliderBar*>();
    ASSERT_NE(redSlider, nullptr);
    EXPECT_EQ(sent.size(), 1);
}

// A layer over the content that gives the keyboard back as it closes, as Learn and Settings do.
class FocusBackLayer final : public QWidget {
public:
    explicit FocusBackLayer(QWidget* host) : QWidget(host) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void showEvent(QShowEvent*) override {
        m_previous = QApplication::focusWidget();
        setFocus(Qt::OtherFocusReason);
    }
    void hideEvent(QHideEvent*) override {
        if (m_previous)
            m_previous->setFocus(Qt::OtherFocusReason);
    }

private:
    QPointer<QWidget> m_previous;
};

// Learn opened from its sidebar row: closing it gives the keyboard back to that row, which the
// sidebar, kept from input while the layer shows, lets take it again (a disabled row takes none).
TEST_F(ShellWidgetsTest, AClosingLayerGivesTheKeyboardBackToTheRowThatOpenedIt) {
    ContentView view(model, manager);
    view.setLearnLayer(
        [](QWidget* host, std::function<void()>) -> QWidget* { return new FocusBackLayer(host); });
    view.resize(900, 600);
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    PWControl* row = view.sidebar()->learnRow();
    row->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(row->hasFocus());
    row->activate();
    ASSERT_TRUE(model.showLearn());
    EXPECT_FALSE(view.sidebar()->isEnabled());
    EXPECT_FALSE(row->hasFocus());
    model.dismissLearn();
    EXPECT_TRUE(view.sidebar()->isEnabled());
    EXPECT_TRUE(row->hasFocus()) << (QApplication::focusWidget()
                                         ? qPrintable(QApplication::focusWidget()->objectName())
                                         : "no focus");
}

} // namespace
