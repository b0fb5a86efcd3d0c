#include "ui/helper/CopiedToastWindow.h"

#include "foundation/VirtualScheduler.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace penwick::test {
namespace {

TEST(CopiedToastTest, ANewToastReplacesTheOldAndOnlyItsOwnTimerEndsIt) {
    VirtualScheduler scheduler;
    CopiedToasts toasts(scheduler, [] { return false; });
    toasts.show();
    QPointer<CopiedToastWindow> first = toasts.current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    scheduler.advance(std::chrono::milliseconds(1000));
    toasts.show();
    CopiedToastWindow* second = toasts.current();
    ASSERT_NE(second, first.data());
    EXPECT_TRUE(!first || !first->isVisible()) << "the first toast goes at once";

    // The first toast's timer (at 2.0 s) leaves the second one current.
    scheduler.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(toasts.current(), second);
    EXPECT_TRUE(second->isVisible());
    scheduler.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(toasts.current(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(CopiedToastTest, SitsCentredWithItsCentreAThirdOfTheWayDown) {
    VirtualScheduler scheduler;
    CopiedToasts toasts(scheduler, [] { return false; });
    toasts.show();
    ASSERT_TRUE(toasts.current());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = toasts.current()->geometry();
    EXPECT_NEAR(frame.center().x(), area.center().x(), 1);
    EXPECT_NEAR(frame.center().y(), area.top() + 0.35 * area.height(), 1);
}

// The toast names the paste key of the program the copy is for, on screen and to a screen reader,
// and makes room for it.
TEST(CopiedToastTest, NamesThePasteKeyOfTheProgramInFront) {
    const CopiedToastWindow plain(false);
    EXPECT_EQ(plain.keys(), "Ctrl+V");
    EXPECT_EQ(plain.accessibleName(), "Copied. Press Control V to paste.");
    const CopiedToastWindow terminal(false, {}, QStringLiteral("Shift+Insert"));
    EXPECT_EQ(terminal.accessibleName(), "Copied. Press Shift Insert to paste.");
    EXPECT_GT(terminal.sizeHint().width(), plain.sizeHint().width());
    const CopiedToastWindow vte(false, {}, QStringLiteral("Ctrl+Shift+V"));
    EXPECT_EQ(vte.accessibleName(), "Copied. Press Control Shift V to paste.");
}

} // namespace
} // namespace penwick::test
