#include "kit/PWDropdownPicker.h"
#include "kit/PWIconMenuButtons.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"
#include "kit/PWRightClickOverlay.h"
#include "kit/PWSortButton.h"

#include "KitTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::accessible;

namespace {

PWPopoverMenuRow* rowIn(QWidget* menu, const QString& label) {
    return menu->findChild<PWPopoverMenuRow*>(PWPopoverMenuRow::identifierFor(label));
}

TEST(PopoverMenu, IsAtLeast180WideAndAsWideAsItsLongestRowWhichEveryRowFills) {
    PWPopoverMenuView shortMenu(QStringLiteral("Select option"),
                                {new PWPopoverMenuRow(QStringLiteral("A"), {}),
                                 new PWPopoverMenuRow(QStringLiteral("B"), {})});
    shortMenu.resize(shortMenu.sizeHint());
    shortMenu.show();
    EXPECT_EQ(shortMenu.width(), 180);

    const QString longLabel(60, QLatin1Char('m'));
    auto* shortRow = new PWPopoverMenuRow(QStringLiteral("A"), {});
    auto* longRow = new PWPopoverMenuRow(longLabel, {});
    PWPopoverMenuView longMenu(QStringLiteral("Select option"), {shortRow, longRow});
    longMenu.resize(longMenu.sizeHint());
    longMenu.show();
    EXPECT_GT(longMenu.width(), 180);
    // Padding 6 each side; the rows are as wide as the card's inside and never shortened.
    EXPECT_EQ(longRow->width(), longMenu.width() - 12);
    EXPECT_EQ(shortRow->width(), longRow->width());
    EXPECT_GE(longRow->width(), longRow->sizeHint().width());
    EXPECT_EQ(shortRow->height(), 32);
    EXPECT_EQ(shortRow->x(), 6);
}

TEST(PopoverMenu, RowsCarryTheirIdentifierLabelsHintAndSelectedState) {
    QStringList calls;
    PWPopoverMenuRow row(QStringLiteral("Delete"), [&] { calls << "action"; },
                         {.icon = QStringLiteral("trash"),
                          .colorDot = QColor(Qt::green),
                          .isSelected = true,
                          .isDestructive = true});
    row.setDismissAction([&] { calls << "dismiss"; });
    EXPECT_EQ(row.objectName(), "popoverMenu_row_Delete");
    QAccessibleInterface* face = accessible(&row);
    EXPECT_EQ(face->role(), QAccessible::Button);
    EXPECT_EQ(face->text(QAccessible::Name), "Delete");
    EXPECT_EQ(face->text(QAccessible::Description), "Destructive action");
    EXPECT_TRUE(face->state().selected);
    row.activate();
    EXPECT_EQ(calls, (QStringList{"dismiss", "action"}));

    PWPopoverMenuRow plain(QString(), {});
    EXPECT_EQ(plain.objectName(), "popoverMenu_row_");
    EXPECT_TRUE(accessible(&plain)->text(QAccessible::Description).isEmpty());
    EXPECT_FALSE(accessible(&plain)->state().selected);
    // Dot, icon and checkmark each add their room.
    PWPopoverMenuRow bare(QStringLiteral("Delete"), {});
    EXPECT_GE(row.sizeHint().width() - bare.sizeHint().width(), 10 + 8 + 14 + 8 + 16 + 11);
}

TEST(PopoverMenu, HeadingsDividersAndScrollBodies) {
    PWPopoverMenuSectionLabel heading(QStringLiteral("Sort By"));
    EXPECT_EQ(heading.displayedText(), "SORT BY");
    EXPECT_EQ(accessible(&heading)->role(), QAccessible::Heading);
    EXPECT_EQ(accessible(&heading)->text(QAccessible::Name), "SORT BY");
    EXPECT_EQ(heading.focusPolicy(), Qt::NoFocus);

    PWPopoverMenuDivider divider;
    EXPECT_EQ(divider.sizeHint().height(), 5);
    EXPECT_EQ(accessible(&divider)->role(), QAccessible::Separator);

    auto rows = [](int count) {
        QList<QWidget*> out;
        for (int i = 0; i < count; ++i)
            out << new PWPopoverMenuRow(QStringLiteral("Row %1").arg(i), {});
        return out;
    };
    PWPopoverMenuScroll few(9, rows(5));
    EXPECT_EQ(few.sizeHint().height(), 160);
    PWPopoverMenuScroll many(9, rows(20));
    EXPECT_EQ(many.sizeHint().height(), 288);
    many.resize(many.sizeHint());
    many.show();
    EXPECT_TRUE(many.verticalScrollBar()->isVisible());
    EXPECT_GT(many.verticalScrollBar()->maximum(), 0);
}

// A window holding one control, with a panel over fakes for its menus.
class MenuButtonTest : public ::testing::Test {
protected:
    template <typename Control> Control* place(Control* control) {
        window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(window.get());
        layout->setContentsMargins(40, 30, 40, 30);
        layout->addWidget(control);
        layout->addStretch();
        window->move(300, 200);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        control->setMenuPanel(panel.get());
        return control;
    }
    QPoint expectedMenuOrigin(QWidget* control) const {
        return control->mapToGlobal(QPoint(0, control->height()));
    }

    test::PanelFakes fakes;
    std::unique_ptr<PWContextMenuPanel> panel =
        std::make_unique<PWContextMenuPanel>(fakes.environment());
    std::unique_ptr<QWidget> window;
};

MenuContent sortRows(int* chosen = nullptr) {
    return [chosen] {
        return QList<QWidget*>{
            new PWPopoverMenuSectionLabel(QStringLiteral("Sort By")),
            new PWPopoverMenuRow(QStringLiteral("Most Used"),
                                 [chosen] {
                                     if (chosen)
                                         ++*chosen;
                                 }),
        };
    };
}

TEST_F(MenuButtonTest, SortButtonOpensUnderItselfWhereverTheWindowHasMoved) {
    auto* sort = place(new PWSortButton(QStringLiteral("Recently Created"),
                                        QStringLiteral("Sort templates"), sortRows()));
    QTest::mouseClick(sort, Qt::LeftButton);
    ASSERT_NE(panel->panel(), nullptr);
    EXPECT_EQ(panel->panel()->pos(), expectedMenuOrigin(sort));
    EXPECT_EQ(panel->panel()->accessibleName(), "Sort templates");

    // The window moves, then the button moves inside it: the next menu still opens under it.
    window->move(700, 450);
    QTest::mouseClick(sort, Qt::LeftButton);
    EXPECT_EQ(panel->panel()->pos(), expectedMenuOrigin(sort));
    window->layout()->setContentsMargins(120, 60, 0, 0);
    window->layout()->activate();
    QTest::mouseClick(sort, Qt::LeftButton);
    EXPECT_EQ(panel->panel()->pos(), expectedMenuOrigin(sort));
    EXPECT_EQ(sort->screenRect().topLeft(), sort->mapToGlobal(QPoint(0, 0)));
}

TEST(PWSortButton, IdentifierFollowsTheLabelAndTheWidthItsContent) {
    const std::pair<const char*, const char*> cases[] = {
        {"Recently Created", "sortButton_recently_created"},
        {"Most Used", "sortButton_most_used"},
        {"A → Z", "sortButton_a_→_z"},
        {"Tab\there", "sortButton_tab\there"},
        {"", "sortButton_"},
    };
    for (const auto& [label, identifier] : cases) {
        PWSortButton button(QString::fromUtf8(label), QStringLiteral("Sort"), {});
        EXPECT_EQ(button.objectName(), QString::fromUtf8(identifier)) << label;
        EXPECT_EQ(accessible(&button)->text(QAccessible::Name), "Sort");
        EXPECT_EQ(button.sizeHint().height(), 30);
    }
    PWSortButton empty(QString(), QStringLiteral("Sort"), {});
    // 10 + 13 + 6 + 6 + 10 + 10: the icons and their spacing.
    EXPECT_EQ(empty.sizeHint().width(), 55);
    PWSortButton button(QStringLiteral("A"), QStringLiteral("Sort"), {});
    button.setLabel(QStringLiteral("Most Used"));
    EXPECT_EQ(button.objectName(), "sortButton_most_used");
    EXPECT_GT(button.sizeHint().width(), empty.sizeHint().width());
}

TEST_F(MenuButtonTest, IconButtonsOpenTheirMenuLabelledLikeThemselves) {
    auto* filter = place(new PWFilterIconButton(QStringLiteral("Filter styles"), sortRows()));
    EXPECT_EQ(filter->objectName(), "filterIconButton");
    EXPECT_EQ(filter->sizeHint(), QSize(30, 30));
    filter->activate();
    ASSERT_NE(panel->panel(), nullptr);
    EXPECT_EQ(panel->panel()->accessibleName(), "Filter styles");
    EXPECT_EQ(panel->panel()->pos(), expectedMenuOrigin(filter));

    PWActionsIconButton sample(QStringLiteral("Sample 2 actions"), 24, 11, 6, sortRows());
    EXPECT_EQ(sample.objectName(), "actionsIconButton");
    EXPECT_EQ(sample.sizeHint(), QSize(24, 24));
    EXPECT_EQ(sample.style().cornerRadius, 6);
    EXPECT_EQ(sample.style().icon.size, 11);
    EXPECT_EQ(accessible(&sample)->text(QAccessible::Name), "Sample 2 actions");
    // Not shown: a click opens nothing.
    sample.setMenuPanel(panel.get());
    panel->close();
    fakes.finishFades();
    sample.activate();
    EXPECT_EQ(panel->panel(), nullptr);
}

TEST_F(MenuButtonTest, DropdownPickerShowsItsSelectionAndChoosingARowClosesThenWrites) {
    auto label = [](const QVariant& value) {
        return QStringLiteral("Option %1").arg(value.toInt());
    };
    auto* picker = place(new PWDropdownPicker({1, 2, 3}, 2, label));
    EXPECT_EQ(picker->currentText(), "Option 2");
    EXPECT_EQ(accessible(picker)->text(QAccessible::Name), "Option 2");
    QList<QVariant> written;
    QObject::connect(picker, &PWDropdownPicker::selectionChanged,
                     [&](const QVariant& value) { written << value; });

    QTest::mouseClick(picker, Qt::LeftButton);
    QWidget* menu = panel->panel();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->accessibleName(), "Select option");
    EXPECT_EQ(menu->pos(), expectedMenuOrigin(picker));
    EXPECT_TRUE(rowIn(menu, "Option 2")->isSelected());
    EXPECT_FALSE(rowIn(menu, "Option 1")->isSelected());
    QTest::mouseClick(rowIn(menu, "Option 3"), Qt::LeftButton);
    EXPECT_FALSE(panel->isWatching());
    EXPECT_EQ(picker->selection(), 3);
    EXPECT_EQ(written, QList<QVariant>{3});

    // The row already selected closes the menu and writes the same value: nobody is told.
    QTest::mouseClick(picker, Qt::LeftButton);
    QTest::mouseClick(rowIn(panel->panel(), "Option 3"), Qt::LeftButton);
    EXPECT_FALSE(panel->isWatching());
    EXPECT_EQ(written.size(), 1);

    // A selection that is no option shows its own text and marks no row.
    picker->setSelection(7);
    EXPECT_EQ(picker->currentText(), "Option 7");
    QTest::mouseClick(picker, Qt::LeftButton);
    for (PWPopoverMenuRow* row : panel->panel()->findChildren<PWPopoverMenuRow*>())
        EXPECT_FALSE(row->isSelected());
}

TEST_F(MenuButtonTest, DropdownPickerWithoutOptionsOpensAnEmptyMenu) {
    auto* picker = place(new PWDropdownPicker({}, QStringLiteral("None"), {}));
    picker->activate();
    ASSERT_NE(panel->panel(), nullptr);
    EXPECT_TRUE(panel->panel()->findChildren<PWPopoverMenuRow*>().isEmpty());
    EXPECT_EQ(picker->currentText(), "None");
}

// Counts the presses and context-menu requests that reach it.
class PressCounter final : public QLabel {
public:
    using QLabel::QLabel;
    int leftPresses = 0;
    int rightPresses = 0;
    int contextMenus = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        (event->button() == Qt::RightButton ? rightPresses : leftPresses)++;
    }
    void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
};

TEST(PWRightClickOverlay, TakesRightPressesInsideTheTargetAndLeavesEverythingElse) {
    QWidget window;
    auto* card = new QWidget(&window);
    card->setGeometry(0, 0, 200, 100);
    auto* child = new PressCounter(QStringLiteral("child"), card);
    child->setGeometry(10, 10, 80, 40);
    auto* inner = new PressCounter(QStringLiteral("inner"), card);
    inner->setGeometry(100, 10, 80, 40);
    auto* outside = new PressCounter(QStringLiteral("outside"), &window);
    outside->setGeometry(0, 120, 80, 40);
    window.resize(220, 180);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    int cardActions = 0;
    int innerActions = 0;
    PWRightClickOverlay::install(card, [&] { ++cardActions; });
    PWRightClickOverlay::install(inner, [&] { ++innerActions; });

    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_EQ(cardActions, 1);
    EXPECT_EQ(child->rightPresses, 0);
    // Qt follows a right press with a context-menu request; it goes no further either.
    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(5, 5),
                              child->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(child, &request);
    EXPECT_EQ(child->contextMenus, 0);
    // The keyboard's menu key is not a right click.
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5),
                               child->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(child, &keyboard);
    EXPECT_EQ(child->contextMenus, 1);

    QTest::mouseClick(child, Qt::LeftButton);
    QTest::mouseDClick(child, Qt::LeftButton);
    EXPECT_GE(child->leftPresses, 2);
    EXPECT_EQ(cardActions, 1);

    // The innermost target acts; outside the targets nothing changes.
    QTest::mouseClick(inner, Qt::RightButton);
    EXPECT_EQ(innerActions, 1);
    EXPECT_EQ(cardActions, 1);
    QTest::mouseClick(outside, Qt::RightButton);
    EXPECT_EQ(outside->rightPresses, 1);

    // A new action replaces the old; a removed one lets presses through again.
    int replaced = 0;
    PWRightClickOverlay::install(card, [&] { ++replaced; });
    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(cardActions, 1);
    PWRightClickOverlay::remove(card);
    QTest::mouseClick(child, Qt::RightButton);
    EXPECT_EQ(child->rightPresses, 1);

    delete inner;
    EXPECT_FALSE(PWRightClickOverlay::hasAction(inner));
}

} // namespace
