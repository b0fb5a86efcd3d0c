// The program's own selection owner on a real X server, with other programs (text field helpers,
// separate X clients) fetching and taking its selections: only the paste target's fetches count,
// large content goes by INCR, and a selection taken during a paste is taken back.
#include "platform/pasteboard/X11Pasteboard.h"
#include "platform/pasteboard/X11SelectionWatch.h"

#include "support/CrossAppTestUtil.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

using namespace penwick;
using test::OtherApplication;
using test::waitUntil;

namespace {

PasteboardItem textItem(const QString& text) {
    PasteboardItem item;
    item.setString(text);
    item.set(PasteboardType::Html, "<b>" + text.toUtf8() + "</b>");
    return item;
}

PasteTarget targetOf(OtherApplication& program) {
    return {quint32(program.windowId()), program.processId()};
}

class X11SelectionOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasteboard.isConnected()); }

    X11Pasteboard pasteboard;
    OtherApplication target{PENWICK_TEXT_FIELD_HELPER, {"--line"}};
    OtherApplication manager{PENWICK_TEXT_FIELD_HELPER, {"--line"}};
};

TEST_F(X11SelectionOwnerTest, OnlyTheTargetsFetchesAreTargetDeliveries) {
    pasteboard.setPasteTarget(targetOf(target));
    pasteboard.write(textItem("for the target"));
    EXPECT_EQ(pasteboard.contents(), textItem("for the target")) << "our own read asks nobody";

    // The manager fetches first: served in full, but not the target's.
    EXPECT_EQ(manager.ask("clipboard").section('|', 1), "for the target");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.deliveryCount() >= 1; }));
    EXPECT_EQ(pasteboard.targetDeliveryCount(), 0);
    const QString formats = manager.ask("clipboard").section('|', 0, 0);
    EXPECT_TRUE(formats.contains("text/html")) << formats.toStdString();

    QSignalSpy targetFetches(&pasteboard, &Pasteboard::targetDelivered);
    EXPECT_EQ(target.ask("clipboard").section('|', 1), "for the target");
    ASSERT_TRUE(waitUntil([&] { return !targetFetches.isEmpty(); }));
    EXPECT_EQ(targetFetches.first().first().toString(), PasteboardType::Plain);
    EXPECT_GE(pasteboard.targetDeliveryCount(), 1);

    // Without a target every fetch counts, as where requestors cannot be told apart.
    pasteboard.setPasteTarget(std::nullopt);
    const qint64 before = pasteboard.targetDeliveryCount();
    manager.ask("clipboard");
    ASSERT_TRUE(waitUntil([&] { return pasteboard.targetDeliveryCount() > before; }));
}

// In a Wayland session the compositor asks what each write offers before Wayland programs
// hear of it (and GNOME's reads the text for its copy): a write is taken once that happened.
// The helper's read of the clipboard asks TARGETS and then the text, as the compositor does.
TEST_F(X11SelectionOwnerTest, BridgedToWaylandAWriteIsTakenOnceTheCompositorAskedForIt) {
    for (const bool keepsCopy : {false, true}) {
        SCOPED_TRACE(keepsCopy ? "keeps a copy" : "asks only");
        X11Pasteboard bridged;
        ASSERT_TRUE(bridged.isConnected());
        bridged.bridgeToWayland(keepsCopy);
        bridged.write(textItem("for Wayland"));
        EXPECT_FALSE(bridged.writesTaken());
        EXPECT_EQ(manager.ask("clipboard").section('|', 1), "for Wayland");
        EXPECT_TRUE(waitUntil([&] { return bridged.writesTaken(); }));
        bridged.write(textItem("again"));
        EXPECT_FALSE(bridged.writesTaken()) << "each write is asked for anew";
    }
    pasteboard.write(textItem("on X11"));
    EXPECT_TRUE(pasteboard.writesTaken()) << "X11's own clipboard needs nobody";
}

TEST_F(X11SelectionOwnerTest, LargeContentGoesWholeByIncr) {
    QString large;
    for (int i = 0; large.size() < 3 * X11SelectionOwner::IncrThreshold; ++i)
        large += QString("word %1 of a long paste ").arg(i);
    pasteboard.setPasteTarget(targetOf(target));
    PasteboardItem item;
    item.setString(large);
    pasteboard.write(item);
    QSignalSpy targetFetches(&pasteboard, &Pasteboard::targetDelivered);
    const QString fetched = target.ask("clipboard").section('|', 1);
    EXPECT_EQ(fetched.size(), large.size());
    EXPECT_TRUE(fetched == large.left(fetched.size())) << "arrived in order";
    // Counted once its last chunk went.
    ASSERT_TRUE(waitUntil([&] { return !targetFetches.isEmpty(); }));
}

TEST_F(X11SelectionOwnerTest, ASelectionTakenDuringAPasteIsTakenBackAndLostAfterwards) {
    pasteboard.setPasteTarget(targetOf(target));
    pasteboard.write(textItem("snippet"));
    QSignalSpy changed(&pasteboard, &Pasteboard::changed);
    // A manager reads the new content and re-owns the clipboard with it (or anything else): the
    // target must still paste the snippet. (The read also gives the manager a server time later
    // than our ownership; a stale time would not take the selection at all.)
    EXPECT_EQ(manager.ask("clipboard").section('|', 1), "snippet");
    ASSERT_EQ(manager.ask("copy stale"), "ok");
    // Taken back: once the manager has heard it lost the clipboard, it reads ours again.
    ASSERT_TRUE(waitUntil([&] { return manager.ask("clipboard").section('|', 1) == "snippet"; }));
    EXPECT_TRUE(changed.isEmpty()) << "for the program nothing changed";
    EXPECT_EQ(target.ask("clipboard").section('|', 1), "snippet");
    EXPECT_TRUE(pasteboard.ownsContents()) << "taken back";

    // The target taking the clipboard itself (the user copying there) wins.
    ASSERT_EQ(target.ask("copy the user's own"), "ok");
    ASSERT_TRUE(waitUntil([&] { return !pasteboard.ownsContents(); }));
    EXPECT_EQ(target.ask("clipboard").section('|', 1), "the user's own") << "and kept";

    // With no paste running, another program's copy wins.
    pasteboard.setPasteTarget(std::nullopt);
    pasteboard.write(textItem("restored"));
    EXPECT_EQ(manager.ask("clipboard").section('|', 1), "restored");
    // The helper copies with the time of the last event it saw, which the server refuses while
    // it is older than our ownership; it tries again, as a user would.
    ASSERT_TRUE(waitUntil([&] {
        return manager.ask("copy newer") == "ok" &&
               waitUntil([&] { return !pasteboard.ownsContents(); }, 200);
    }));
    // Between two Qt programs a read with a stale time is refused too: asked until it is not.
    EXPECT_TRUE(waitUntil([&] { return target.ask("clipboard").section('|', 1) == "newer"; }));
}

// A program whose copy the program replaces at once hears that it lost the clipboard: Qt drops a
// loss whose time is not later than its own copy's, and would go on holding its copy and reading
// the clipboard with the formats of an older one.
TEST_F(X11SelectionOwnerTest, AProgramWhoseCopyIsReplacedAtOnceHearsItLostIt) {
    for (int i = 0; i < 30; ++i) {
        pasteboard.write(textItem(QString("ours %1").arg(i)));
        // Refused while the helper's event time is older than our ownership: it tries again.
        ASSERT_TRUE(waitUntil([&] {
            return target.ask(QString("copy theirs %1").arg(i)) == "ok" &&
                   waitUntil([&] { return !pasteboard.ownsContents(); }, 200);
        }));
        pasteboard.write(textItem(QString("ours again %1").arg(i)));
        EXPECT_TRUE(waitUntil([&] { return target.ask("owns") == "owns 0"; }, 3000))
            << "copy " << i;
        EXPECT_EQ(target.ask("clipboard").section('|', 1), QString("ours again %1").arg(i));
    }
}

// Another program's copy counts as a change only once it can be read: a capture reads the
// clipboard the moment it changed, and the copy must be there, not nothing.
TEST_F(X11SelectionOwnerTest, AnotherProgramsCopyIsReadableTheMomentItCounts) {
    for (int i = 0; i < 20; ++i) {
        const QString ours = QString("ours %1").arg(i);
        const QString theirs = QString("theirs %1").arg(i);
        pasteboard.write(textItem(ours));
        ASSERT_EQ(manager.ask("clipboard").section('|', 1), ours);
        std::optional<QString> readAtChange;
        const auto connection = QObject::connect(&pasteboard, &Pasteboard::changed, [&] {
            if (!readAtChange)
                readAtChange = pasteboard.string().value_or(QString());
        });
        // The helper's copy is refused while its event time is older than our ownership.
        const bool changed = waitUntil([&] {
            return manager.ask("copy " + theirs) == "ok" &&
                   waitUntil([&] { return readAtChange.has_value(); }, 200);
        });
        QObject::disconnect(connection);
        ASSERT_TRUE(changed);
        EXPECT_EQ(readAtChange->toStdString(), theirs.toStdString()) << "copy " << i;
        EXPECT_FALSE(pasteboard.ownsContents());
    }
}

TEST_F(X11SelectionOwnerTest, PrimaryIsServedAndItsHolderKnown) {
    pasteboard.writePrimary(textItem("for Shift+Insert"));
    EXPECT_TRUE(pasteboard.ownsPrimary());
    EXPECT_EQ(target.ask("primary"), "primary for Shift+Insert");
    EXPECT_FALSE(pasteboard.primaryIsHeldBy(targetOf(target))) << "ours, not the target's";

    // The target selects text: PRIMARY is its, and so is its content.
    ASSERT_TRUE(waitUntil([&] {
        return target.ask("copyprimary selected") == "ok" &&
               waitUntil([&] { return pasteboard.primaryIsHeldBy(targetOf(target)); }, 200);
    }));
    // The owner's thread hears of the loss on its own connection, a moment after the server says.
    EXPECT_TRUE(waitUntil([&] { return !pasteboard.ownsPrimary(); }));
    EXPECT_FALSE(pasteboard.primaryIsHeldBy(targetOf(manager)));
    // Read as Qt reads it, with this program's last event time, which the helper refuses while it
    // is older than its selection; asked again once time has moved on.
    EXPECT_TRUE(
        waitUntil([&] { return pasteboard.primaryContents().string() == QString("selected"); }));

    pasteboard.writePrimary(textItem("ours again"));
    pasteboard.releasePrimary();
    EXPECT_FALSE(pasteboard.ownsPrimary());
    EXPECT_EQ(target.ask("primary"), "primary ");
}

// The owner connects on its own thread: a write made the moment the pasteboard exists, before
// anything else asked for the connection, waits for it and lands.
TEST(X11Pasteboard, AWriteTheMomentItIsMadeLands) {
    OtherApplication reader(PENWICK_TEXT_FIELD_HELPER, {"--line"});
    X11Pasteboard pasteboard;
    pasteboard.write(textItem("at once"));
    EXPECT_TRUE(pasteboard.ownsContents());
    EXPECT_TRUE(pasteboard.hasPrimary());
    pasteboard.setPasteTarget(targetOf(reader));
    EXPECT_EQ(reader.ask("clipboard").section('|', 1), "at once");
    EXPECT_TRUE(waitUntil([&] { return pasteboard.targetDeliveryCount() >= 1; }));
}

// The XWayland bridge's stand-in: another X client takes each selection in turn; CLIPBOARD left
// to nobody is no new owner.
TEST(X11SelectionWatch, TellsEachNewOwnerOfEitherSelection) {
    X11SelectionWatch watch;
    ASSERT_TRUE(watch.isConnected());
    QList<X11Selection> told;
    QObject::connect(&watch, &X11SelectionWatch::ownerChanged,
                     [&](X11Selection selection) { told.append(selection); });

    xcb_connection_t* bridge = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(bridge));
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(bridge)).data;
    const xcb_window_t window = xcb_generate_id(bridge);
    xcb_create_window(bridge, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t* clipboard =
        xcb_intern_atom_reply(bridge, xcb_intern_atom(bridge, 0, 9, "CLIPBOARD"), nullptr);
    ASSERT_TRUE(clipboard);
    const xcb_atom_t clipboardAtom = clipboard->atom;
    std::free(clipboard);

    xcb_set_selection_owner(bridge, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    xcb_flush(bridge);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    xcb_set_selection_owner(bridge, XCB_WINDOW_NONE, clipboardAtom, XCB_CURRENT_TIME);
    xcb_set_selection_owner(bridge, window, XCB_ATOM_PRIMARY, XCB_CURRENT_TIME);
    xcb_set_selection_owner(bridge, window, clipboardAtom, XCB_CURRENT_TIME);
    xcb_flush(bridge);
    ASSERT_TRUE(waitUntil([&] { return told.size() >= 3; }));
    EXPECT_EQ(told, (QList<X11Selection>{X11Selection::primary, X11Selection::primary,
                                         X11Selection::clipboard}));
    xcb_disconnect(bridge);
}

} // namespace
