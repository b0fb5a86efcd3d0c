// The activation key on a real X server (Xvfb): Caps Lock pressed through XTEST is reported once
// per press, kept from the focused window and its lock put back; the Globe key's stand-in is
// only watched.
#include "platform/input/X11ActivationKeyTap.h"
#include "platform/input/X11KeyboardMap.h"

#include "support/X11TestUtil.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>
#include <vector>

using namespace penwick;
using test::capsLockOn;
using test::waitUntil;
using test::xdotool;

namespace {

using K = ActivationKeyEvent::Kind;

// Collects the tap's events from its thread.
class Events {
public:
    ActivationKeyTap::Handler handler() {
        return [this](const ActivationKeyEvent& e) {
            std::lock_guard lock(m_mutex);
            m_kinds.push_back(e.kind);
        };
    }
    std::vector<K> kinds() const {
        std::lock_guard lock(m_mutex);
        return m_kinds;
    }
    int count(K kind) const {
        int n = 0;
        for (K k : kinds())
            n += k == kind ? 1 : 0;
        return n;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<K> m_kinds;
};

} // namespace

// A stop right after a start, then a new start: each press still counts once (the first run's
// thread is gone), the focused window never sees Caps Lock and the lock stays off.
TEST(X11ActivationKeyTap, CapsLockIsOneTapPerPressHiddenAndUnlockedAcrossRestarts) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    ASSERT_FALSE(capsLockOn());

    Events first;
    X11ActivationKeyTap tap;
    tap.start({true, {}}, first.handler());
    tap.stop();
    EXPECT_FALSE(tap.isRunning());
    Events events;
    tap.start({true, {}}, events.handler());
    ASSERT_TRUE(tap.isRunning());

    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return events.count(K::activationUp) == 1; }));
    EXPECT_EQ(events.count(K::activationDown), 1);
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_TRUE(first.kinds().empty());
    EXPECT_FALSE(capsLockOn());

    ASSERT_EQ(xdotool({"key", "Caps_Lock", "Escape"}), 0);
    ASSERT_TRUE(waitUntil([&] { return events.count(K::escapeDown) == 1; }));
    EXPECT_EQ(events.count(K::activationDown), 2);
    EXPECT_FALSE(capsLockOn());
    tap.stop();
}

// The stand-in key (Control_R here) is watched, not taken: its presses and releases are
// reported, a chord with it shows the other key, and Caps Lock is left to the system.
TEST(X11ActivationKeyTap, TheStandInIsWatchedAndCapsLockLeftAlone) {
    Events events;
    X11ActivationKeyTap tap;
    tap.start({false, QStringLiteral("Control_R")}, events.handler());
    ASSERT_EQ(xdotool({"keydown", "Control_R", "keyup", "Control_R"}), 0);
    ASSERT_TRUE(waitUntil([&] { return events.count(K::activationUp) == 1; }));
    ASSERT_EQ(xdotool({"key", "Control_R+c"}), 0);
    ASSERT_TRUE(waitUntil([&] { return events.count(K::activationUp) == 2; }));
    // xdotool may press helper keys of its own around the chord; what matters is the order.
    std::vector<K> keys;
    for (K kind : events.kinds()) {
        if (kind != K::otherKeyDown || (!keys.empty() && keys.back() == K::activationDown))
            keys.push_back(kind);
    }
    EXPECT_EQ(keys, (std::vector<K>{K::activationDown, K::activationUp, K::activationDown,
                                    K::otherKeyDown, K::activationUp}));
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    EXPECT_TRUE(waitUntil([&] { return capsLockOn(); }));
    xdotool({"key", "Caps_Lock"});
    EXPECT_TRUE(waitUntil([&] { return !capsLockOn(); }));
    tap.stop();
}

// Caps Lock grabbed by another program first: the tap still starts and sees the key, and still
// puts the lock back, instead of the refused grab ending the program.
TEST(X11ActivationKeyTap, ACapsLockHeldByAnotherProgramIsNoFatalError) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    X11KeyboardMap map;
    map.load(other);
    const quint8 caps = map.keycodeFor(0xffe5).value_or(0); // Caps_Lock
    ASSERT_NE(caps, 0);
    ASSERT_EQ(
        xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_ANY, caps,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)),
        nullptr);
    Events events;
    X11ActivationKeyTap tap;
    tap.start({true, {}}, events.handler());
    ASSERT_EQ(xdotool({"key", "Caps_Lock"}), 0);
    ASSERT_TRUE(waitUntil([&] { return events.count(K::activationUp) == 1; }));
    EXPECT_FALSE(capsLockOn());
    tap.stop();
    xcb_disconnect(other);
}
