// What a screen reader hears of the keyboard's moves in kit controls, through the program's own
// accessibility handling and Qt's bridge to the desktop's bus.

#include "kit/KeyboardFocus.h"
#include "kit/PWContextMenuPanel.h"
#include "kit/PWPopoverMenuRow.h"
#include "kit/PWPopoverMenuView.h"

#include "support/AccessibleFocusRecorder.h"
#include "support/X11TestUtil.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace penwick;
using penwick::test::waitUntil;

namespace {

QPushButton* button(const QString& name) {
    auto* made = new QPushButton(name);
    made->setAccessibleName(name);
    return made;
}

class KitAccessibleX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        KeyboardFocus::install();
        ASSERT_TRUE(told.isActive()) << "no accessibility bus";
        window.resize(600, 300);
        window.move(100, 100);
    }
    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    test::AccessibleFocusRecorder told;
    QWidget window;
};

// A widget that gives the focus up, or takes it while not on screen, says nothing; one that takes
// it where it shows is told.
TEST_F(KitAccessibleX11Test, OnlyWhatHoldsTheKeyboardOnScreenIsToldAsFocused) {
    auto* row = new QHBoxLayout(&window);
    QPushButton* shown = button(QStringLiteral("Shown"));
    QPushButton* other = button(QStringLiteral("Other"));
    QPushButton* hidden = button(QStringLiteral("Hidden page"));
    row->addWidget(shown);
    row->addWidget(other);
    row->addWidget(hidden);
    hidden->hide();
    show();
    other->setFocus(Qt::TabFocusReason);
    told.clear();
    shown->setFocus(Qt::TabFocusReason);
    shown->clearFocus();
    hidden->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(told.names().join(u'|').toStdString(), "Shown");
}

// A menu opened from the keyboard never takes the focus, yet its rows are told as the keyboard
// moves over them, and closing it tells the field under it again.
TEST_F(KitAccessibleX11Test, TheRowsOfAMenuOpenedFromTheKeyboardAreToldAndTheFocusAfter) {
    auto* row = new QHBoxLayout(&window);
    auto* field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Template name"));
    row->addWidget(field);
    show();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_F20); // the keyboard is in use
    told.clear();
    PWContextMenuPanel& menus = PWContextMenuPanel::shared();
    int chosen = 0;
    menus.show(QStringLiteral("Template actions"), QRect(field->mapToGlobal(QPoint()), QSize(1, 1)),
               [&chosen] {
                   return QList<QWidget*>{
                       new PWPopoverMenuRow(QStringLiteral("Edit"), [&chosen] { chosen = 1; }),
                       new PWPopoverMenuRow(QStringLiteral("Duplicate"), [&chosen] { chosen = 2; }),
                   };
               });
    EXPECT_EQ(told.lastName().toStdString(), "Edit");
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(told.lastName().toStdString(), "Duplicate");
    EXPECT_TRUE(field->hasFocus()) << "the menu never takes the focus";
    QAccessibleInterface* duplicate = QAccessible::queryAccessibleInterface(
        menus.menu()->findChild<PWPopoverMenuRow*>(PWPopoverMenuRow::identifierFor("Duplicate")));
    ASSERT_TRUE(duplicate);
    EXPECT_TRUE(duplicate->state().focused);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return told.lastName() == QStringLiteral("Template name"); }))
        << told.names().join(u'|').toStdString();
    EXPECT_EQ(chosen, 0);
    EXPECT_FALSE(duplicate->isValid() && duplicate->state().focused);
}

} // namespace
