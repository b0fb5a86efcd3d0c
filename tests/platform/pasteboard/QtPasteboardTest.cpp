// The system clipboard through QClipboard on a real X server, with another program (the text
// field helper) reading and writing it.
#include "platform/pasteboard/QtPasteboard.h"

#include "support/CrossAppTestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

TEST(QtPasteboard, AnotherProgramFetchingOurContentIsADelivery) {
    QtPasteboard pasteboard;
    QSignalSpy delivered(&pasteboard, &Pasteboard::delivered);
    // Qt does not say who asked: every fetch is the paste target's too, so a paste waiting for
    // its target hears of it.
    QSignalSpy targetFetches(&pasteboard, &Pasteboard::targetDelivered);
    PasteboardItem item;
    item.setString("from penwick");
    item.set(PasteboardType::Html, "<b>from</b> penwick");
    item.set(PasteboardType::Own, "{}");
    pasteboard.write(item);
    ASSERT_TRUE(waitUntil([&] { return pasteboard.ownsContents(); }));

    // Our own reads are no deliveries.
    EXPECT_EQ(pasteboard.contents(), item);
    EXPECT_EQ(pasteboard.string(), QString("from penwick"));
    EXPECT_EQ(pasteboard.deliveryCount(), 0);

    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    const QString answer = helper.ask("clipboard");
    EXPECT_TRUE(answer.endsWith("|from penwick")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("text/html")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("com.vantu.penwick.clipboard")) << answer.toStdString();
    ASSERT_TRUE(waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_GE(pasteboard.deliveryCount(), 1);
    ASSERT_TRUE(waitUntil([&] { return !targetFetches.isEmpty(); }));
    EXPECT_EQ(pasteboard.targetDeliveryCount(), pasteboard.deliveryCount());
}

TEST(QtPasteboard, SavesEveryFlavourOfAnotherProgramsContentAndPutsItBack) {
    QtPasteboard pasteboard;
    QSignalSpy changed(&pasteboard, &Pasteboard::changed);
    OtherApplication helper(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    ASSERT_EQ(helper.ask("copy copied elsewhere"), "ok");
    // The change is announced when the server's ownership notice arrives, which may come after
    // the content itself can be read.
    ASSERT_TRUE(waitUntil([&] {
        return !changed.isEmpty() && pasteboard.string() == QString("copied elsewhere") &&
               !pasteboard.ownsContents();
    }));
    const qint64 changes = pasteboard.changeCount();

    const PasteboardItem saved = pasteboard.contents();
    EXPECT_EQ(saved.string(), QString("copied elsewhere"));
    EXPECT_FALSE(saved.types().contains("application/x-qt-image"));

    PasteboardItem ours;
    ours.setString("snippet body");
    pasteboard.write(ours);
    EXPECT_GT(pasteboard.changeCount(), changes);
    EXPECT_TRUE(helper.ask("clipboard").endsWith("|snippet body"));

    pasteboard.write(saved);
    EXPECT_TRUE(helper.ask("clipboard").endsWith("|copied elsewhere"));
    pasteboard.clear();
    EXPECT_FALSE(pasteboard.ownsContents());
    EXPECT_TRUE(helper.ask("clipboard").endsWith("|")) << "nothing left on the clipboard";
}

} // namespace
