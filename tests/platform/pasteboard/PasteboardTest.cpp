#include "platform/pasteboard/InMemoryPasteboard.h"

#include "foundation/VirtualScheduler.h"
#include "support/TaskTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace penwick;
using namespace std::chrono_literals;

namespace {

TEST(PasteboardItem, KeepsFlavoursInTheOrderFirstSet) {
    PasteboardItem item;
    item.setString("plain");
    item.set(PasteboardType::Rtf, "{\\rtf1}");
    item.set(PasteboardType::Html, "<b>x</b>");
    item.set(PasteboardType::Rtf, "{\\rtf1 new}");
    EXPECT_EQ(item.types(),
              (QStringList{PasteboardType::Plain, PasteboardType::Rtf, PasteboardType::Html}));
    EXPECT_EQ(item.data(PasteboardType::Rtf), QByteArray("{\\rtf1 new}"));
    EXPECT_EQ(item.string(), QString("plain"));
    EXPECT_FALSE(item.data(PasteboardType::Png));
    EXPECT_EQ(item.byteCount(), 5 + 11 + 8);
}

TEST(Pasteboard, WaitForDeliveryEndsAtTheFirstFetchOrAtTheDeadline) {
    VirtualScheduler scheduler;
    InMemoryPasteboard pasteboard;
    PasteboardItem item;
    item.setString("snippet");
    pasteboard.write(item);

    auto fetched = test::start(pasteboard.waitForDelivery(scheduler, pasteboard.deliveryCount(),
                                                          std::chrono::milliseconds(500)));
    scheduler.advance(100ms);
    EXPECT_FALSE(fetched->finished);
    pasteboard.fetch(PasteboardType::Plain);
    ASSERT_TRUE(fetched->finished);
    EXPECT_TRUE(*fetched->value);
    EXPECT_EQ(scheduler.pendingCount(), 0u); // the deadline is cancelled

    const qint64 since = pasteboard.deliveryCount();
    auto late = test::start(pasteboard.waitForDelivery(scheduler, since, 500ms));
    scheduler.advance(499ms);
    EXPECT_FALSE(late->finished);
    scheduler.advance(1ms);
    ASSERT_TRUE(late->finished);
    EXPECT_FALSE(*late->value);
    // A fetch after the deadline changes nothing.
    pasteboard.fetch(PasteboardType::Plain);

    // A fetch that happened before the wait began counts at once.
    auto already = test::start(pasteboard.waitForDelivery(scheduler, since, 500ms));
    ASSERT_TRUE(already->finished);
    EXPECT_TRUE(*already->value);
}

TEST(InMemoryPasteboard, CountsChangesAndDeliversOnlyItsOwnContent) {
    InMemoryPasteboard pasteboard;
    PasteboardItem item;
    item.setString("x");
    pasteboard.write(item);
    EXPECT_TRUE(pasteboard.ownsContents());
    PasteboardItem foreign;
    foreign.set(PasteboardType::Html, "<i>y</i>");
    pasteboard.putFromElsewhere(foreign);
    EXPECT_FALSE(pasteboard.ownsContents());
    EXPECT_FALSE(pasteboard.fetch(PasteboardType::Html));
    EXPECT_EQ(pasteboard.changeCount(), 2);
    EXPECT_EQ(pasteboard.contents(), foreign);
}

} // namespace
