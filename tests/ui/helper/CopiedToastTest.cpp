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

} // namespace
} // namespace penwick::test
