#include "kit/PWContextMenuPanel.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"

#include "KitTestSupport.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace penwick;

namespace {

// A window with a focused line edit and a button, and a panel over fakes.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new QLineEdit;
        button = new QPushButton(QStringLiteral("Other"));
        layout->addWidget(edit);
        layout->addWidget(button);
        window->setGeometry(100, 100, 300, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        edit->setFocus();
        panel = std::make_unique<PWContextMenuPanel>(fakes.environment());
    }
    void TearDown() override {
        panel.reset();
        window.reset();
    }

    // A menu of two rows; the first closes the menu as clients' rows do.
    MenuContent rows() {
        return [this] {
            return QList<QWidget*>{
                new PWPopoverMenuRow(QStringLiteral("Rename"),
                                     [this] {
                                         ++chosen;
                                         panel->close();
                                     }),
                new PWPopoverMenuRow(QStringLiteral("Keep open"), [this] { ++chosen; }),
            };
        };
    }
    QWidget* showMenu(std::optional<QRect> anchor = QRect(200, 200, 80, 30)) {
        panel->show(QStringLiteral("Template actions"), anchor, rows());
        return panel->panel();
    }
    PWPopoverMenuRow* row(QWidget* menu, const QString& label) {
        return menu->findChild<PWPopoverMenuRow*>(PWPopoverMenuRow::identifierFor(label));
    }

    test::PanelFakes fakes;
    std::unique_ptr<QWidget> window;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    std::unique_ptr<PWContextMenuPanel> panel;
    int chosen = 0;
};

TEST_F(PanelTest, OpensUnderTheAnchorInAWindowThatTakesNoFocus) {
    QWidget* menu = showMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), QPoint(200, 230));
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(menu->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(menu->windowType(), Qt::Tool);
    EXPECT_EQ(menu->accessibleName(), "Template actions");
    auto* view = menu->findChild<PWPopoverMenuView*>(PWPopoverMenuView::identifier());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->accessibleName(), "Template actions");
    EXPECT_GE(menu->width(), 180);
    // That the focus stays in the window is seen on a real display (the X11 suite): the
    // offscreen platform activates every window it shows.
    EXPECT_TRUE(menu->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(panel->isWatching());
    EXPECT_TRUE(fakes.hasRunningObserver());
}

TEST_F(PanelTest, OpensAtThePointerWithoutAnAnchor) {
    fakes.pointer = QPoint(640, 400);
    QWidget* menu = showMenu(std::nullopt);
    EXPECT_EQ(menu->pos(), QPoint(640, 400));
    // Near the bottom: it stands on the pointer.
    fakes.pointer = QPoint(640, 1050);
    menu = showMenu(std::nullopt);
    EXPECT_EQ(menu->pos(), QPoint(640, 1050 - menu->height()));
}

TEST_F(PanelTest, ReplacesTheMenuThatIsUp) {
    QWidget* first = showMenu();
    const QPointer<QWidget> firstAlive(first);
    QWidget* second = showMenu(QRect(500, 300, 40, 20));
    EXPECT_NE(first, second);
    EXPECT_EQ(panel->panel(), second);
    // The first fades out and goes; the second stays up after that.
    EXPECT_TRUE(firstAlive);
    fakes.finishFades();
    EXPECT_FALSE(firstAlive);
    EXPECT_EQ(panel->panel(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(panel->isWatching());
}

TEST_F(PanelTest, ClosingTwiceOrWithNoMenuIsHarmless) {
    panel->close();
    EXPECT_EQ(panel->panel(), nullptr);
    QWidget* menu = showMenu();
    const QPointer<QWidget> alive(menu);
    panel->close();
    EXPECT_FALSE(panel->isWatching());
    EXPECT_FALSE(fakes.hasRunningObserver());
    // Still fading: a second close fades it again.
    EXPECT_EQ(panel->panel(), menu);
    panel->close();
    fakes.finishFades();
    EXPECT_FALSE(alive);
    EXPECT_EQ(panel->panel(), nullptr);
    panel->close();
}

TEST_F(PanelTest, EscapeClosesAndIsConsumedWhileOtherKeysReachTheFocusedField) {
    QShortcut escapeShortcut(QKeySequence(Qt::Key_Escape), window.get());
    QSignalSpy shortcutFired(&escapeShortcut, &QShortcut::activated);
    showMenu();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), "ab");
    EXPECT_TRUE(panel->isWatching());
    // The line edit would clear its undo state or the shortcut fire on a delivered Escape.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(panel->isWatching());
    EXPECT_EQ(shortcutFired.count(), 0);
    QTest::keyClicks(edit, QStringLiteral("c"));
    EXPECT_EQ(edit->text(), "abc");
    // With no menu up Escape is the application's again.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(shortcutFired.count(), 1);
}

// The sort menu as the library shows it, worked from the keyboard: it starts on the selected row,
// the arrows wrap round, Home and End go to the ends, typing moves by label, Return chooses.
TEST_F(PanelTest, TheKeyboardMovesOverTheRowsAndChoosesOne) {
    QStringList chosenLabels;
    const auto sortMenu = [&] {
        QList<QWidget*> rows{new PWPopoverMenuSectionLabel(QStringLiteral("Sort By"))};
        for (const QString& label :
             {QStringLiteral("Alphabetical"), QStringLiteral("Recently Used"),
              QStringLiteral("Most Used"), QStringLiteral("Manual")}) {
            PWPopoverMenuRow::Options options;
            options.isSelected = label == QStringLiteral("Most Used");
            rows << new PWPopoverMenuRow(
                label,
                [&, label] {
                    chosenLabels << label;
                    panel->close();
                },
                options);
        }
        rows.insert(4, new PWPopoverMenuDivider());
        return rows;
    };
    const auto current = [&]() -> QString {
        PWPopoverMenuView* view = panel->menu();
        return view && view->currentRow() ? view->currentRow()->label() : QStringLiteral("<none>");
    };
    QTest::keyClick(edit, Qt::Key_F20); // the keyboard is in use
    panel->show(QStringLiteral("Sort templates"), QRect(200, 200, 80, 30), sortMenu);
    EXPECT_EQ(current().toStdString(), "Most Used");
    const std::vector<std::pair<Qt::Key, const char*>> moves{{Qt::Key_Down, "Manual"},
                                                             {Qt::Key_Down, "Alphabetical"},
                                                             {Qt::Key_Up, "Manual"},
                                                             {Qt::Key_Home, "Alphabetical"},
                                                             {Qt::Key_End, "Manual"}};
    for (const auto& [key, expected] : moves) {
        QTest::keyClick(edit, key);
        EXPECT_EQ(current().toStdString(), expected) << int(key);
    }
    QTest::keyClicks(edit, QStringLiteral("r"));
    EXPECT_EQ(current().toStdString(), "Recently Used");
    // Letters that follow each other spell a label's start; the field under the menu gets none.
    QTest::keyClicks(edit, QStringLiteral("ma"));
    EXPECT_EQ(current().toStdString(), "Manual");
    EXPECT_TRUE(edit->text().isEmpty());
    fakes.scheduler.advance(std::chrono::seconds(2));
    QTest::keyClicks(edit, QStringLiteral("m"));
    EXPECT_EQ(current().toStdString(), "Most Used");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(chosenLabels, QStringList{QStringLiteral("Most Used")});
    EXPECT_FALSE(panel->isWatching());

    // Opened with the mouse: no row is current, letters go to the field, an arrow starts on the
    // first row.
    QTest::mouseClick(button, Qt::LeftButton);
    edit->setFocus();
    panel->show(QStringLiteral("Sort templates"), QRect(200, 200, 80, 30), sortMenu);
    EXPECT_EQ(current().toStdString(), "<none>");
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), "ab");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(panel->isWatching()) << "Return with no row chosen is the field's";
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(current().toStdString(), "Alphabetical");
    // Tab moves on and closes the menu, which would take the next Return.
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(panel->isWatching());
    EXPECT_EQ(chosenLabels.size(), 1);
}

TEST_F(PanelTest, AnOutsidePressClosesAndStillReachesItsTarget) {
    QSignalSpy clicked(button, &QPushButton::clicked);
    showMenu();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(panel->isWatching());
    EXPECT_EQ(clicked.count(), 1);
    // During the fade-out a press closes nothing more and goes through.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 2);

    showMenu();
    QTest::mouseClick(edit, Qt::RightButton);
    EXPECT_FALSE(panel->isWatching());
}

TEST_F(PanelTest, MiddlePressesAndPressesInsideLeaveItOpen) {
    QWidget* menu = showMenu();
    QTest::mouseClick(button, Qt::MiddleButton);
    EXPECT_TRUE(panel->isWatching());
    // On the card's padding and with the right button on a row: open.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseClick(row(menu, "Keep open"), Qt::RightButton);
    EXPECT_TRUE(panel->isWatching());
    // A row whose action does not close leaves it open; one that does closes it.
    QTest::mouseClick(row(menu, "Keep open"), Qt::LeftButton);
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(panel->isWatching());
    QTest::mouseClick(row(menu, "Rename"), Qt::LeftButton);
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(panel->isWatching());
}

TEST_F(PanelTest, PressesInOtherApplicationsCloseIt) {
    QWidget* menu = showMenu();
    // The middle button and presses on the menu itself are not outside presses.
    EXPECT_TRUE(fakes.pressElsewhere(QPoint(900, 900), 2));
    EXPECT_TRUE(fakes.pressElsewhere(menu->frameGeometry().center(), 1));
    EXPECT_TRUE(panel->isWatching());
    EXPECT_TRUE(fakes.pressElsewhere(QPoint(900, 900), 3));
    EXPECT_FALSE(panel->isWatching());
    // The watch ends with the menu.
    EXPECT_FALSE(fakes.pressElsewhere(QPoint(900, 900), 1));
    EXPECT_EQ(fakes.observersMade(), 1);
}

TEST_F(PanelTest, WorksWithoutAWatchOnOtherApplications) {
    test::LogCapture log;
    fakes.observerAvailable = false;
    showMenu();
    EXPECT_TRUE(panel->isWatching());
    EXPECT_TRUE(log.contains("Menu panel cannot watch other applications"));
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(panel->isWatching());
    showMenu();
    EXPECT_EQ(log.lines("ui").filter("cannot watch").size(), 1);
}

} // namespace
